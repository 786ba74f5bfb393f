// SPDX-License-Identifier: GPL-3.0-or-later
// A frame's timing from where its characters start: the unit, the origin and the gaps
// they were keyed with.
#include "audio/frame/frametiming.h"
#include "audio/keying/beaconslots.h"

#include <gtest/gtest.h>

#include <random>

using namespace varnock;

namespace {

const QString Line = QStringLiteral("BJ1SAXWXWAUVEBDNT46AUVEBDNT46AUVEBDNT46AUVEBDNT4XWXW");

struct Keyed {
  std::vector<audio::keying::MorsePattern> patterns;
  std::vector<double> starts;
};

/// The characters of a frame and where they start, keyed from `originChunk` at
/// `unitChunks` with the gaps given, each start moved by up to `jitterChunks`.
Keyed keyFrame(double originChunk, double unitChunks, double charGap, double wordGap,
               double jitterChunks = 0) {
  const std::vector<audio::keying::CharSlot> slots = audio::keying::BeaconSlots(false);
  std::mt19937 random(4);
  std::uniform_real_distribution<double> jitter(-jitterChunks, jitterChunks);
  Keyed keyed;
  double units = 0;
  for (int c = 0; c < audio::keying::FrameSlots; ++c) {
    keyed.patterns.push_back(*audio::keying::PatternOf(Line[c]));
    keyed.starts.push_back(originChunk + units * unitChunks + jitter(random));
    units += audio::keying::PatternUnits(keyed.patterns.back()) +
             (slots[std::size_t(c)].gapAfter == audio::keying::CharSlot::GapAfter::Word ? wordGap
                                                                                        : charGap);
  }
  return keyed;
}

audio::frame::FrameTiming measure(const Keyed &keyed, double charGuess, double wordGuess) {
  const std::vector<audio::keying::CharSlot> slots = audio::keying::BeaconSlots(false);
  return audio::frame::MeasureFrameTiming(keyed.patterns, keyed.starts, slots, charGuess,
                                          wordGuess);
}

TEST(FrameTiming, MeasuresTheKeyedTiming) {
  const audio::frame::FrameTiming timing = measure(keyFrame(1234.5, 40, 5, 9), 5, 9);
  EXPECT_NEAR(timing.unitChunks, 40, 1e-9);
  EXPECT_NEAR(timing.originChunk, 1234.5, 1e-6);
  EXPECT_NEAR(timing.charGapUnits, 5, 1e-9);
  EXPECT_NEAR(timing.wordGapUnits, 9, 1e-9);
}

TEST(FrameTiming, MeasuresStandardGapsAndAnOddSpeed) {
  const audio::frame::FrameTiming timing = measure(keyFrame(-20, 27.3, 3, 7), 3, 7);
  EXPECT_NEAR(timing.unitChunks, 27.3, 1e-9);
  EXPECT_NEAR(timing.charGapUnits, 3, 1e-9);
  EXPECT_NEAR(timing.wordGapUnits, 7, 1e-9);
}

// Starts read to the nearest step, a sixth of a unit, still give the unit to a fraction
// of a chunk: the line runs through all 52 of them.
TEST(FrameTiming, AveragesOutWhereTheStartsWereRead) {
  const audio::frame::FrameTiming timing = measure(keyFrame(5000, 40, 5, 9, 40.0 / 12), 5, 9);
  EXPECT_NEAR(timing.unitChunks, 40, 0.05);
  EXPECT_NEAR(timing.originChunk, 5000, 2);
  EXPECT_NEAR(timing.charGapUnits, 5, 0.1);
  EXPECT_NEAR(timing.wordGapUnits, 9, 0.2);
}

}  // namespace
