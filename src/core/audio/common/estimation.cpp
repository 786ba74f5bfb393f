// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/common/estimation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varnock::audio {

double ParabolicPeakOffset(double logLeft, double logCentre, double logRight) {
  const double curvature = logLeft - 2 * logCentre + logRight;
  return curvature < 0 ? std::clamp(0.5 * (logLeft - logRight) / curvature, -0.5, 0.5) : 0.0;
}

float LogBesselI0(float x) {
  if (x < 3.75f) {
    // The power series, enough terms for three decimals of the logarithm.
    const float q = x * x / 4;
    return std::log1p(q * (1 + q / 4 * (1 + q / 9 * (1 + q / 16 * (1 + q / 25)))));
  }
  // The asymptotic series.
  const float inverse = 1 / x;
  return x - 0.5f * std::log(2 * std::numbers::pi_v<float> * x) +
         std::log1p(inverse * (0.125f + inverse * (0.0703125f + inverse * 0.0732421875f)));
}

}  // namespace varnock::audio
