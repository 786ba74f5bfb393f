// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Silencing the clicks of a receiver's sound before the tone is looked for.

#include "audio/common/decodertime.h"

#include <deque>
#include <vector>

namespace varnock::audio::band {

/// Silences clicks: stretches whose envelope (the largest sample of the last 1.5 ms)
/// jumps far above the recent level for a few milliseconds at most. A key-down after a
/// long silence also rises far above the level, but stays up: after 4.5 ms of it the
/// level catches up, and nothing of it is silenced. The samples come out 6 ms late, the
/// first 6 ms as silence.
class ClickBlanker {
 public:
  /// How long the samples are held back while it decides: 48 samples, 6 ms at 8 kHz.
  static constexpr int DelaySamples = 48;
  static constexpr double DelaySeconds = SecondsOfSamples(DelaySamples);

  /// Blanks `samples` (8 kHz, −1..1) in place, each replaced by the sample DelaySamples
  /// before it.
  void process(std::vector<float> &samples);

 private:
  struct Sample {
    float value;
    bool loud;
  };
  /// How far the envelope must rise over the level to be loud: 6 times, 15.6 dB.
  static constexpr float Threshold = 6;
  /// The envelope's window: 12 samples, 1.5 ms.
  static constexpr std::size_t EnvelopeSamples = 12;
  /// Loud for longer than this (36 samples, 4.5 ms) is a signal, not a click.
  static constexpr int Sustained = 36;
  /// How many samples a click's loud sample silences: 8, 1 ms.
  static constexpr int BlankSamples = 8;
  /// The level follows the envelope over this many samples: 4000, half a second.
  static constexpr float LevelSamples = 4000;

  std::deque<float> m_window;
  std::deque<Sample> m_delay;
  float m_level = 0;
  int m_loudRun = 0;
  int m_blankFor = 0;
};

}  // namespace varnock::audio::band
