// SPDX-License-Identifier: GPL-3.0-or-later
// The shared estimators against known answers: a line through known points, the top of a
// known parabola, the Bessel term.
#include "audio/common/estimation.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace varnock;

namespace {

TEST(LineSums, FitsTheLineThroughItsPoints) {
  audio::LineSums line;
  for (double x : {-3.0, -1.0, 0.5, 2.0, 7.0}) line.add(x, 12.5 - 0.75 * x, 1 + x * x);
  EXPECT_GT(line.spread(), 0);
  EXPECT_NEAR(line.slope(), -0.75, 1e-12);
  EXPECT_NEAR(line.intercept(), 12.5, 1e-12);
  EXPECT_NEAR(line.valueAtZero(line.slope()), 12.5, 1e-12);
}

// Scattered points: the weighted least-squares answer, worked out by hand.
TEST(LineSums, WeighsItsPoints) {
  audio::LineSums line;
  line.add(0, 0, 1);
  line.add(1, 1, 1);
  line.add(2, 0, 2);
  // Σw 4, Σwx 5, Σwy 1, Σwx² 9, Σwxy 1: slope (4 − 5) / (36 − 25), value (1 + 5/11) / 4.
  EXPECT_NEAR(line.slope(), -1.0 / 11, 1e-15);
  EXPECT_NEAR(line.intercept(), 4.0 / 11, 1e-15);
  EXPECT_NEAR(line.valueAtZero(0), 0.25, 1e-15);
}

// Leaning towards a slope: two points on a steep line, drawn half way to level by a lean
// as strong as they are.
TEST(LineSums, LeansTowardsAGivenSlope) {
  audio::LineSums line;
  line.add(-1, -10);
  line.add(1, 10);
  line.leanTowards(0, 2);
  EXPECT_NEAR(line.slope(), 5, 1e-12);
  EXPECT_NEAR(line.intercept(), 0, 1e-12);
  audio::LineSums alone;
  alone.add(3, 7);
  EXPECT_EQ(alone.spread(), 0);  // one point: no slope to be had
}

TEST(ParabolicPeakOffset, FindsTheTopOfAParabola) {
  for (double top : {-0.5, -0.3, 0.0, 0.1, 0.45}) {
    const auto at = [top](double x) { return 5 - 2 * (x - top) * (x - top); };
    EXPECT_NEAR(audio::ParabolicPeakOffset(at(-1), at(0), at(1)), top, 1e-12) << top;
  }
  // Further than half a bin is the neighbour's peak; no curve down is no peak.
  EXPECT_EQ(audio::ParabolicPeakOffset(0, 1, 1.9), 0.5);
  EXPECT_EQ(audio::ParabolicPeakOffset(1, 1, 1), 0.0);
  EXPECT_EQ(audio::ParabolicPeakOffset(1, 0, 1), 0.0);
}

TEST(LogBesselI0, FollowsTheFunction) {
  for (double x : {0.0, 0.1, 1.0, 3.0, 3.74, 3.76, 5.0, 20.0, 100.0, 700.0}) {
    EXPECT_NEAR(audio::LogBesselI0(float(x)), std::log(std::cyl_bessel_i(0.0, x)),
                1e-3 * std::max(1.0, x))
        << x;
  }
}

}  // namespace
