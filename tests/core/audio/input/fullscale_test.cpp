// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/input/fullscale.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <vector>

using varnock::audio::input::ClippingCount;

namespace {

// Feeds blocks of samples to a ClippingCount, with the start time of each block and a rate of 10
// samples a second, then checks how many clipped places it counts and the time it gives for the
// first.
struct ClipCase {
  const char *name;
  std::vector<std::vector<float>> blocks;  ///< of 10 samples a second
  long long places;
  // The third full-scale sample of the first run, not the run's start: with flat tops from index
  // 1, the expected 0.3 s is index 3.
  double firstSeconds;
};

class ClippingCountTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClippingCountTest, CountsRunsAtFullScaleNotSinglePeaks) {
  const ClipCase &c = GetParam();
  ClippingCount clipping;
  double at = 0;
  for (const std::vector<float> &block : c.blocks) {
    clipping.add(block, at, 10);
    at += double(block.size()) / 10;
  }
  EXPECT_EQ(clipping.places(), c.places);
  // Without a place there is no first time to compare.
  if (c.places > 0) {
    EXPECT_DOUBLE_EQ(clipping.firstSeconds(), c.firstSeconds);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sound, ClippingCountTest,
    ::testing::Values(
        ClipCase{"below full scale", {{0.5F, 0.998F, 0.998F, 0.998F, -0.9F}}, 0, 0},
        ClipCase{"a single peak at full scale", {{0.2F, 1.0F, 0.3F, -0.99997F, 0.1F}}, 0, 0},
        ClipCase{"flat tops, twice",
                 {{0.2F, 1.0F, 1.0F, 1.0F, 1.0F, 0.1F, -1.0F, -1.0F, -1.0F, 0.0F}},
                 2,
                 0.3},
        ClipCase{"a run across two blocks counts once",
                 {{0.0F, 1.0F, 1.0F}, {1.0F, 1.0F, 0.0F}},
                 1,
                 0.3},
        ClipCase{"beyond full scale, in a float file", {{1.7F, 2.0F, 1.2F, 0.0F}}, 1, 0.2}),
    varnock::testing::ByCaseName());

}  // namespace
