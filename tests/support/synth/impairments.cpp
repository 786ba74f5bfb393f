// SPDX-License-Identifier: GPL-3.0-or-later
#include "impairments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace varnock::synth {

namespace {

constexpr double Pi = std::numbers::pi;
constexpr int Paths = 16;

double uniform(std::mt19937_64 &random, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random);
}

}  // namespace

MultipathGain::MultipathGain(const MultipathFading &fading, double sampleRateHz, qint64 sampleCount,
                             std::mt19937_64 &random) {
  // Without fading the gain stays empty, and at() must not be called then: it takes 2 from the
  // size. Callers ask empty() first.
  if (!(fading.dopplerSpreadHz > 0) || sampleCount <= 0) return;
  const double turn = uniform(random, 0, 2 * Pi);
  std::array<double, Paths> hz{}, phase{};
  for (int k = 0; k < Paths; ++k) {
    // Each path gets its own sixteenth of the circle, 22.5 degrees, and a random place in it; the
    // shared turn shifts them all alike.
    const double angle = (2 * Pi * (k + uniform(random, 0, 1)) + turn) / Paths;
    hz[k] = fading.dopplerSpreadHz * std::cos(angle);
    phase[k] = uniform(random, 0, 2 * Pi);
  }
  const double k = std::max(fading.ricianK, 0.0);
  // The powers add up to 1: with K = 3 the steady path has 0.75 and each of the 16 scattered paths
  // 1/64.
  const double steady = std::sqrt(k / (k + 1));
  const double scattered = std::sqrt(1 / ((k + 1) * Paths));
  const double steadyPhase = uniform(random, 0, 2 * Pi);
  gridSamples_ = std::max(1.0, 0.005 * sampleRateHz);
  // The 2 extra points give the last sample a right-hand neighbour: 8000 samples at 40 to a cell
  // make 202 points, and sample 7999 lies between points 199 and 200.
  gain_.resize(std::size_t(double(sampleCount) / gridSamples_) + 2);
  for (std::size_t i = 0; i < gain_.size(); ++i) {
    const double t = double(i) * gridSamples_ / sampleRateHz;
    std::complex<double> sum = std::polar(steady, steadyPhase);
    for (int p = 0; p < Paths; ++p) sum += std::polar(scattered, 2 * Pi * hz[p] * t + phase[p]);
    gain_[i] = sum;
  }
}

std::complex<double> MultipathGain::at(qint64 sample) const {
  const double position = std::max(double(sample), 0.0) / gridSamples_;
  const std::size_t i = std::min(std::size_t(position), gain_.size() - 2);
  return gain_[i] + (gain_[i + 1] - gain_[i]) * (position - double(i));
}

void BandPass(std::vector<double> &samples, double centre, double bandwidth) {
  // The centre must lie between 0 and 0.5, and the width above 0. The filter starts from rest on
  // each call.
  const double w0 = 2 * Pi * centre;
  const double alpha = std::sin(w0) / (2 * centre / bandwidth);
  const double a0 = 1 + alpha;
  const double b0 = alpha / a0, a1 = -2 * std::cos(w0) / a0, a2 = (1 - alpha) / a0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (double &sample : samples) {
    const double y = b0 * (sample - x2) - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = sample;
    y2 = y1;
    y1 = y;
    sample = y;
  }
}

}  // namespace varnock::synth
