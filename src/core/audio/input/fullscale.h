// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where sound was clipped on its way in: it reached full scale and stayed there.

#include <cmath>
#include <span>

namespace varnock::audio::input {

/// A sample this near full scale is at it: integer sound stops at 32767 / 32768.
inline constexpr float FullScaleSample = 0.999F;
/// Clipped sound stays at full scale for this many samples in a row or more; a peak of
/// noise, or sound normalised to full scale, touches it for one.
inline constexpr int ClippedRunSamples = 3;

/// Counts the places where the sound was clipped, block by block, and where the first
/// was. A run of samples at full scale that goes on into the next block counts once.
class ClippingCount {
 public:
  /// The next `samples`, the first of them `atSeconds` into the sound.
  void add(std::span<const float> samples, double atSeconds, double rateHz) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
      if (!(std::abs(samples[i]) >= FullScaleSample)) {
        m_run = 0;
        continue;
      }
      if (++m_run != ClippedRunSamples) continue;
      if (m_places == 0) m_firstSeconds = atSeconds + double(i) / rateHz;
      ++m_places;
    }
  }
  long long places() const { return m_places; }
  double firstSeconds() const { return m_firstSeconds; }

 private:
  long long m_places = 0;
  double m_firstSeconds = 0;
  int m_run = 0;  // samples at full scale in a row, so far
};

}  // namespace varnock::audio::input
