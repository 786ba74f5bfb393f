// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/band/spectrogram.h"

#include "audio/common/fftwrealplan.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varnock::audio::band {

Spectrogram::Spectrogram() : m_plan(std::make_unique<FftwRealPlan>(WindowSamples)) {
  for (int n = 0; n < WindowSamples; ++n) {
    // The half-sample offset makes the window symmetric: n = 0 and n = 799 get the same small,
    // nonzero weight.
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (n + 0.5) / WindowSamples);
    m_window[std::size_t(n)] = float(w);
    m_windowSum += w;
    m_windowEnergy += w * w;
  }
}

// Defined here because the header only forward-declares FftwRealPlan, and unique_ptr needs the
// complete type to delete it.
Spectrogram::~Spectrogram() = default;

void Spectrogram::transform() {
  // The oldest sample sits just after the newest in the ring.
  const long long first = m_filled - WindowSamples;
  for (int n = 0; n < WindowSamples; ++n) {
    const long long at = first + n;
    // Until the ring has filled once, early positions are negative and read as silence: at the
    // first hop m_filled is 80, so 720 zeros precede the 80 samples.
    const float sample = at < 0 ? 0.0f : m_history[std::size_t(at % WindowSamples)];
    m_plan->input[n] = sample * m_window[std::size_t(n)];
  }
  m_plan->execute();
  for (int k = 0; k < Bins; ++k) {
    const float re = m_plan->output[k][0];
    const float im = m_plan->output[k][1];
    m_power[std::size_t(k)] = re * re + im * im;
  }
}

void Spectrogram::toDbFullScale(std::span<const float> power, std::vector<float> &powerDb) const {
  const double fullScale = std::pow(m_windowSum / 2, 2);
  powerDb.resize(power.size());
  for (std::size_t k = 0; k < power.size(); ++k) {
    // The floor keeps the logarithm finite: the window sums to 400, so fullScale is 40,000 and
    // zero power gives −200 − 46 dB.
    powerDb[k] = float(10 * std::log10(std::max(double(power[k]), 1e-20) / fullScale));
  }
}

}  // namespace varnock::audio::band
