// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Complex samples of a carrier keyed as the synthesiser keyed a pass, at a frequency
// that follows a function of time, in complex white noise: the front end's stages tested
// against a signal whose every element and frequency is known.

#include "beaconsynth.h"

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

namespace varnock::testing {

struct KeyedIqSettings {
  double rateHz = 48000;
  double seconds = 10;
  std::function<double(double seconds)> frequencyHz = [](double) { return 0.0; };
  /// Key-down power over the noise power in 2,500 Hz; none: no noise.
  std::optional<double> snrDb;
  double amplitude = 0.1;
  double riseSeconds = 0.005;
  quint64 seed = 7;
};

/// The keying's envelope at a time: 1 key-down, 0 key-up, raised-cosine edges.
inline double Envelope(const std::vector<synth::Element> &elements, double t, double rise) {
  for (const synth::Element &element : elements) {
    if (t < element.startSeconds - rise / 2 || t > element.endSeconds + rise / 2) continue;
    const auto edge = [&](double from) {
      const double x = std::clamp((t - from) / rise + 0.5, 0.0, 1.0);
      return 0.5 - 0.5 * std::cos(std::numbers::pi * x);
    };
    return std::min(edge(element.startSeconds), 1 - edge(element.endSeconds));
  }
  return 0;
}

/// The keyed carrier; with `keyed` false, a steady one.
inline std::vector<std::complex<float>> KeyedIq(const std::vector<synth::Element> &elements,
                                                const KeyedIqSettings &s, bool keyed = true) {
  const auto frames = std::size_t(s.seconds * s.rateHz);
  std::vector<std::complex<float>> out(frames);
  std::mt19937_64 random(s.seed);
  std::normal_distribution<double> gauss;
  // Noise of total power σ² over the whole band holds σ²·2500/rate in 2,500 Hz.
  const double sigma =
      s.snrDb ? std::sqrt(s.amplitude * s.amplitude / std::pow(10, *s.snrDb / 10) * s.rateHz / 2500)
              : 0;
  double phase = 0;
  for (std::size_t n = 0; n < frames; ++n) {
    const double t = double(n) / s.rateHz;
    const double level = keyed ? Envelope(elements, t, s.riseSeconds) : 1.0;
    std::complex<double> sample =
        s.amplitude * level * std::polar(1.0, 2 * std::numbers::pi * phase);
    if (sigma > 0)
      sample += std::complex<double>(gauss(random), gauss(random)) * (sigma / std::sqrt(2.0));
    out[n] = std::complex<float>(sample);
    phase += s.frequencyHz(t) / s.rateHz;
    phase -= std::floor(phase);
  }
  return out;
}

}  // namespace varnock::testing
