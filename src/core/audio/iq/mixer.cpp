// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/iq/mixer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varnock::audio::iq {

namespace {
/// The phasor is set afresh from the phase this often, so that rounding in its
/// repeated products never grows.
constexpr std::size_t PhasorSamples = 64;
}  // namespace

void Mixer::shift(std::span<std::complex<float>> samples, double frequencyHz) {
  const double step = frequencyHz / m_rateHz;  // cycles a sample
  const auto turnRe = float(std::cos(2 * std::numbers::pi * step));
  const auto turnIm = float(std::sin(2 * std::numbers::pi * step));
  for (std::size_t at = 0; at < samples.size(); at += PhasorSamples) {
    const std::size_t count = std::min(PhasorSamples, samples.size() - at);
    auto re = float(std::cos(2 * std::numbers::pi * m_phaseCycles));
    auto im = float(std::sin(2 * std::numbers::pi * m_phaseCycles));
    // Written out: std::complex's product checks for infinities on every sample.
    for (std::size_t n = at; n < at + count; ++n) {
      const float x = samples[n].real(), y = samples[n].imag();
      samples[n] = {x * re - y * im, x * im + y * re};
      const float nextRe = re * turnRe - im * turnIm;
      im = re * turnIm + im * turnRe;
      re = nextRe;
    }
    m_phaseCycles += step * double(count);
    m_phaseCycles -= std::floor(m_phaseCycles);
  }
}

}  // namespace varnock::audio::iq
