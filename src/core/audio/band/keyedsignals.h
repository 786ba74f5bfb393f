// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Finding every keyed signal in the band, so that the decoder can listen to each: the
// strongest tone is often a carrier or another station, not the beacon.

#include "audio/band/spectrogram.h"

#include <optional>
#include <span>
#include <vector>

namespace varnock::audio::band {

/// A signal keyed on and off somewhere in the band.
struct KeyedSignal {
  double frequencyHz = 0;
  /// How far its loud blocks stand above its quiet ones, against the same for noise.
  double keying = 0;
};

/// Looks over the last few seconds of spectra for signals keyed on and off as Morse is.
/// For each 10 Hz bin it takes the 100 ms blocks' mean power and compares the loud ones
/// with the quiet ones. A keyed tone falls back to the noise between its characters, so
/// its quiet blocks lie at the noise floor and its loud ones far above. A steady carrier
/// or a birdie never falls back and is passed over, however strong; noise alone has the
/// spread of noise.
class KeyedSignals {
 public:
  static constexpr int WindowBlocks = 30;  // 3 s: several characters and their gaps
  static constexpr int ReportBlocks = 10;  // a report every second
  /// Loud over quiet, against noise's, for a bin to count as keyed. Noise alone stays
  /// below 3 in every bin of the band; a beacon at −12 dB in 2,500 Hz stands above 8.
  static constexpr double LeastKeying = 5;
  /// Two keyed signals closer than this are taken for one.
  static constexpr double SeparationHz = 100;

  KeyedSignals();

  /// Takes one hop's power spectrum; every second, once the window is full, the
  /// keyed signals found over the last WindowBlocks blocks, strongest keying first.
  std::optional<std::vector<KeyedSignal>> addHop(std::span<const float> power);

 private:
  std::vector<KeyedSignal> find() const;

  std::vector<float> m_blockSum;  // per bin, over the block's hops so far
  int m_hopsInBlock = 0;
  // Ring of WindowBlocks blocks: per bin from LowestToneBin to HighestToneBin, the
  // block's mean power in the loudest of the bin and its two neighbours.
  std::vector<std::vector<float>> m_blockLoudest;
  long long m_blocks = 0;
};

}  // namespace varnock::audio::band
