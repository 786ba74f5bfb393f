// SPDX-License-Identifier: GPL-3.0-or-later
// The mixed-down signal as the keying's readers look back on it: sums over any stretch,
// the track's point for any chunk, and what is let go of.
#include "audio/track/mixedsignal.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

using namespace varnock;

namespace {

audio::track::TrackPoint pointOf(long long block) {
  audio::track::TrackPoint point;
  point.block = block;
  point.centreSample = audio::BlockCentreSample(block);
  point.tone = true;
  point.frequencyHz = 1000 + double(block);
  return point;
}

TEST(MixedSignal, SumsAnyStretchOfChunks) {
  audio::track::MixedSignal signal;
  const std::vector<std::complex<double>> chunks{{1, 0}, {0, 2}, {3, 0}, {0, -4}};
  signal.addChunks(chunks);
  signal.addChunks(std::vector<std::complex<double>>{{5, 5}});
  EXPECT_EQ(signal.firstKept(), 0);
  EXPECT_EQ(signal.available(), 5);
  EXPECT_EQ(signal.sum(0, 5), std::complex<double>(9, 3));
  EXPECT_EQ(signal.sum(1, 3), std::complex<double>(3, 2));
  EXPECT_EQ(signal.sum(2, 2), std::complex<double>(0, 0));
}

// Block b stands for the samples within 400 of its centre, 800·b + 40: chunk m (samples
// 16m to 16m + 15) is told by the block its centre falls in.
TEST(MixedSignal, TellsEachChunkItsBlocksPoint) {
  audio::track::MixedSignal signal;
  for (long long b = 0; b < 10; ++b) signal.addTrackPoint(pointOf(b));
  signal.addChunks(std::vector<std::complex<double>>(400));
  EXPECT_EQ(signal.trackAt(0).block, 0);      // centre at sample 8
  EXPECT_EQ(signal.trackAt(26).block, 0);     // 424: the last of block 0
  EXPECT_EQ(signal.trackAt(27).block, 1);     // 440: the first of block 1
  EXPECT_EQ(signal.trackAt(76).block, 1);     // 1224
  EXPECT_EQ(signal.trackAt(77).block, 2);     // 1240
  EXPECT_EQ(signal.trackAt(10000).block, 9);  // beyond the track: its last point
}

TEST(MixedSignal, SaysThereIsNoToneBeforeAnyPoint) {
  audio::track::MixedSignal signal;
  signal.addChunks(std::vector<std::complex<double>>(50, {1, 0}));
  EXPECT_FALSE(signal.trackAt(20).tone);
}

// Where a retune moved the tone the track says there was none, right up to the retune's
// edges, and the retune is told to any stretch that reaches into it; once its chunks are
// let go of, it is forgotten with them.
TEST(MixedSignal, TellsWhereARetuneMovedTheTone) {
  audio::track::MixedSignal signal(1);
  for (long long b = 0; b < 10; ++b) signal.addTrackPoint(pointOf(b));
  signal.addChunks(std::vector<std::complex<double>>(400));
  signal.markRetune(100, 130);
  EXPECT_TRUE(signal.trackAt(99).tone);
  EXPECT_FALSE(signal.trackAt(100).tone);
  EXPECT_FALSE(signal.trackAt(129).tone);
  EXPECT_TRUE(signal.trackAt(130).tone);
  EXPECT_TRUE(signal.retunedWithin(90, 101));
  EXPECT_TRUE(signal.retunedWithin(129, 200));
  EXPECT_FALSE(signal.retunedWithin(90, 100));
  EXPECT_FALSE(signal.retunedWithin(130, 200));
  signal.discardBefore(130);
  EXPECT_FALSE(signal.retunedWithin(0, 400));
}

// What is let go of is gone; the points the kept chunks lie in stay.
TEST(MixedSignal, ForgetsTheOldChunksAndTheirPoints) {
  audio::track::MixedSignal signal(1);
  for (long long b = 0; b < 100; ++b) signal.addTrackPoint(pointOf(b));
  std::vector<std::complex<double>> chunks(5000);
  for (std::size_t m = 0; m < chunks.size(); ++m) chunks[m] = {double(m), 0};
  signal.addChunks(chunks);
  signal.discardBefore(1000);  // sample 16000, in block 20 (centre 16040)
  EXPECT_EQ(signal.firstKept(), 1000);
  EXPECT_EQ(signal.available(), 5000);
  EXPECT_EQ(signal.sum(1000, 1003), std::complex<double>(1000 + 1001 + 1002, 0));
  EXPECT_EQ(signal.trackAt(1000).block, 20);
  EXPECT_EQ(signal.trackAt(0).block, 19);  // before what is kept: the oldest point kept
  signal.discardBefore(500);               // asking for less changes nothing
  EXPECT_EQ(signal.firstKept(), 1000);
}

}  // namespace
