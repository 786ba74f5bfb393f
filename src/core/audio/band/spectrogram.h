// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Short-time power spectra of the decoder's 8 kHz stream (FFTW).

#include "audio/common/decodertime.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

namespace varnock::audio {
class FftwRealPlan;
}

namespace varnock::audio::band {

/// Power spectra of 100 ms Hann windows, one every 10 ms hop, 10 Hz to a bin
/// (0..4,000 Hz). The window of hop h ends where the hop does, at sample 80·(h+1).
class Spectrogram {
 public:
  static constexpr int WindowSamples = SpectrumWindowSamples;
  static constexpr int Bins = WindowSamples / 2 + 1;
  static constexpr double BinHz = double(DecoderRateHz) / WindowSamples;

  Spectrogram();
  ~Spectrogram();
  Spectrogram(const Spectrogram &) = delete;
  Spectrogram &operator=(const Spectrogram &) = delete;

  /// Takes the next samples (8 kHz, −1..1); for every completed hop, `frame` gets its
  /// power spectrum (|X|², Bins values) and the index of the hop (from 0).
  template <typename OnFrame>
  void feed(std::span<const float> samples, OnFrame &&frame) {
    for (float sample : samples) {
      m_history[m_filled % WindowSamples] = sample;
      ++m_filled;
      if (m_filled % HopSamples == 0) {
        transform();
        frame(std::span<const float>(m_power), m_hop++);
      }
    }
  }

  /// Σ w[n] and Σ w[n]² of the window: a tone of amplitude A in bin k shows as
  /// (A/2 · Σw)² and white noise of variance v as v · Σw².
  double windowSum() const { return m_windowSum; }
  double windowEnergy() const { return m_windowEnergy; }

  /// A power spectrum in dB against a full-scale sine (a bin with no power at all at
  /// about −246 dB).
  void toDbFullScale(std::span<const float> power, std::vector<float> &powerDb) const;

 private:
  void transform();

  std::unique_ptr<FftwRealPlan> m_plan;
  std::array<float, WindowSamples> m_window{};
  std::array<float, WindowSamples> m_history{};
  std::vector<float> m_power = std::vector<float>(Bins);
  long long m_filled = 0;
  long long m_hop = 0;
  double m_windowSum = 0;
  double m_windowEnergy = 0;
};

}  // namespace varnock::audio::band
