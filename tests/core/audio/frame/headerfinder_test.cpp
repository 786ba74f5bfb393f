// SPDX-License-Identifier: GPL-3.0-or-later
// The header finder: searching once the speed is known, with both gap choices, and
// again through the sound kept when the speed moves.
#include "audio/frame/headerfinder.h"
#include "mixeddown.h"

#include <gtest/gtest.h>

using namespace varnock;
using varnock::testing::MixedDown;

namespace {

const QString Frame = QStringLiteral("BJ1SA XW XW AUV EBD NT4 6AU VEB DNT XW XW");

class Finder : public ::testing::Test {
 protected:
  Finder()
      : pass(varnock::testing::KeyedText(Frame, 15, synth::Spacing::Wide, 4)),
        signal(MixedDown(pass.elements, {})) {}
  synth::Pass pass;
  audio::track::MixedSignal signal;
  audio::frame::HeaderFinder finder;
};

TEST_F(Finder, SearchesNothingBeforeTheSpeedIsKnown) {
  EXPECT_TRUE(finder.advance(signal, std::nullopt).empty());
  EXPECT_FALSE(finder.firstChunkNeeded().has_value());
}

// At the beacon's speed the header is found where it was keyed, with the gaps it was
// keyed with; the search with standard gaps, which does not fit it as well, may find it
// too (the frame reader reads the better of the two).
TEST_F(Finder, FindsTheHeaderAtTheSpeedGiven) {
  const std::vector<audio::frame::HeaderDetection> found = finder.advance(signal, 0.080);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].charGapUnits, 5);
  EXPECT_EQ(found[0].wordGapUnits, 9);
  EXPECT_NEAR(found[0].startChunk, 2000, 5);
  EXPECT_DOUBLE_EQ(found[0].unitChunks, 40);
  for (const auto &other : found) EXPECT_LE(other.score, found[0].score);
  ASSERT_TRUE(finder.firstChunkNeeded().has_value());
  EXPECT_GT(*finder.firstChunkNeeded(), signal.available() - 200);
  EXPECT_TRUE(finder.advance(signal, 0.080).empty());  // nothing new
}

// A speed further than 3 % from the searches' searches all the sound kept again; one
// within 3 % goes on with the searches there are.
TEST_F(Finder, SearchesAgainWhenTheSpeedMoves) {
  finder.advance(signal, 0.090);  // a speed 12 % off
  const std::vector<audio::frame::HeaderDetection> again = finder.advance(signal, 0.080);
  ASSERT_FALSE(again.empty());
  EXPECT_NEAR(again[0].startChunk, 2000, 5);
  EXPECT_DOUBLE_EQ(again[0].unitChunks, 40);
  EXPECT_TRUE(finder.advance(signal, 0.0815).empty());
}

}  // namespace
