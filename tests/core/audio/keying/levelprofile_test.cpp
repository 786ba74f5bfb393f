// SPDX-License-Identifier: GPL-3.0-or-later
// A level profile read between its points and beyond them.
#include "audio/keying/levelprofile.h"
#include "rownames.h"

#include <gtest/gtest.h>

using varnock::audio::keying::LevelAt;
using varnock::audio::keying::LevelProfile;

namespace {

struct LevelAtCase {
  const char *name;
  // Points as {chunk, level}, in ascending order of chunk.
  LevelProfile profile;
  double chunk;
  // The level expected at `chunk`.
  double level;
};

class LevelAtPoint : public ::testing::TestWithParam<LevelAtCase> {};

TEST_P(LevelAtPoint, LiesOnTheLineBetweenPointsAndIsHeldBeyondThem) {
  const LevelAtCase &c = GetParam();
  EXPECT_DOUBLE_EQ(LevelAt(c.profile, c.chunk), c.level);
}

// The points are unevenly spaced and the level both climbs and falls, so a reading that assumed
// equal steps or a rising line would fail.
const LevelProfile Rising{{100, 1}, {200, 3}, {400, 2}};

// Between points the level goes by the share of the distance covered: chunk 125 is 25/100 of the
// way from 1 to 3, so 1 + 0.25 · 2 = 1.5. A lone point has no line to follow, and its level holds
// on both sides.
INSTANTIATE_TEST_SUITE_P(LevelProfile, LevelAtPoint,
                         ::testing::Values(LevelAtCase{"on a point", Rising, 200, 3},
                                           LevelAtCase{"a quarter of the way up", Rising, 125, 1.5},
                                           LevelAtCase{"half way down", Rising, 300, 2.5},
                                           LevelAtCase{"before the first point", Rising, 0, 1},
                                           LevelAtCase{"after the last point", Rising, 1000, 2},
                                           LevelAtCase{"a single point anywhere",
                                                       LevelProfile{{50, 7}}, -20, 7}),
                         varnock::testing::ByCaseName());

}  // namespace
