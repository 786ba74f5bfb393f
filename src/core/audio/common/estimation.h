// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The estimators several stages share: a straight line through weighted points, the
// peak between the bins of a spectrum, and the Bessel term of a tone of unknown phase.

namespace varnock::audio {

/// The sums of a weighted least-squares straight line y = a + b·x, added point by point.
/// The solutions are written out where they are used, from these sums, each stage in its
/// own form: the forms differ in the last bits, and each stage's figures rest on its own.
struct LineSums {
  double weight = 0;  ///< Σw
  double x = 0;       ///< Σw·x
  double y = 0;       ///< Σw·y
  double xx = 0;      ///< Σw·x²
  double xy = 0;      ///< Σw·x·y

  void add(double px, double py, double w = 1) {
    weight += w;
    x += w * px;
    y += w * py;
    xx += w * px * px;
    xy += w * px * py;
  }
  /// Draws the slope towards `slope` as `strength` more points at x = ±1 would: a prior
  /// for a line through few or uneven points.
  void leanTowards(double slope, double strength) {
    xx += strength;
    xy += strength * slope;
  }
  /// Σw · Σw·x² − (Σw·x)²: zero when the points do not spread along x.
  double spread() const { return weight * xx - x * x; }
  /// The fitted slope (needs spread() > 0).
  double slope() const { return (weight * xy - x * y) / spread(); }
  /// The fitted value at x = 0 for a given slope: the weighted mean moved along it.
  double valueAtZero(double withSlope) const { return (y - withSlope * x) / weight; }
  /// The fitted value at x = 0, from the normal equations as they stand (needs
  /// spread() > 0).
  double intercept() const { return (y * xx - x * xy) / spread(); }
};

/// Where a peak lies between bins, from the logarithms of the bin at the peak and of
/// its two neighbours: the top of the parabola through them, in bins from the centre,
/// −0.5 to 0.5 (0 when the three do not curve downwards).
double ParabolicPeakOffset(double logLeft, double logCentre, double logRight);

/// log I0(x), the modified Bessel function of order zero, for x ≥ 0, to three decimals:
/// the likelihood of a tone of unknown phase in a coherent sum.
float LogBesselI0(float x);

}  // namespace varnock::audio
