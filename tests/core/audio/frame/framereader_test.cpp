// SPDX-License-Identifier: GPL-3.0-or-later
// The frame reader: each frame read once, whichever headers were found for it.
#include "audio/frame/framereader.h"
#include "mixeddown.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace varnock;
using varnock::testing::MixedDown;

namespace {

const QString Frame =
    QStringLiteral("BJ1SA XW XW AUV EBD NT4 6AU VEB DNT 46A UVE BDN T46 AUV EBD NT4 XW XW");

audio::frame::HeaderDetection headerAt(double startChunk, float score, double charGap = 5,
                                       double wordGap = 9) {
  audio::frame::HeaderDetection header;
  header.startChunk = startChunk;
  header.unitChunks = 40;
  header.charGapUnits = charGap;
  header.wordGapUnits = wordGap;
  header.score = score;
  return header;
}

class Reader : public ::testing::Test {
 protected:
  synth::Pass pass = varnock::testing::KeyedText(Frame + u' ' + Frame, 15, synth::Spacing::Wide, 1);
  audio::track::MixedSignal signal = MixedDown(pass.elements, {});
  audio::frame::FrameReader reader{0.995};
  /// Where the second frame's header starts, in chunks.
  double secondStart() const {
    const std::size_t elements = pass.elements.size() / 2;
    return audio::ChunksOfSeconds(pass.elements[elements].startSeconds);
  }
};

TEST_F(Reader, ReadsEachFrameFromItsHeader) {
  EXPECT_TRUE(std::isinf(reader.firstChunkNeeded()));
  reader.takeHeader(headerAt(500, 900));
  reader.takeHeader(headerAt(secondStart(), 900));
  EXPECT_NEAR(reader.firstChunkNeeded(), 500 - 2 * 40.0 / 6, 1e-9);
  const std::vector<audio::frame::HeardFrame> frames = reader.advance(signal, false);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_NEAR(frames[0].startSeconds, 1, 0.004);
  EXPECT_NEAR(audio::ChunksOfSeconds(frames[1].startSeconds), secondStart(), 2);
  EXPECT_EQ(frames[0].line(), frames[1].line());
  EXPECT_TRUE(std::isinf(reader.firstChunkNeeded()));
}

// Found with both gap choices, or again at a new speed: one frame.
TEST_F(Reader, ReadsAFrameFoundTwiceOnce) {
  reader.takeHeader(headerAt(501, 900));
  reader.takeHeader(headerAt(499, 700, 3, 7));  // within four units, scoring worse
  const std::vector<audio::frame::HeardFrame> frames = reader.advance(signal, false);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_NEAR(frames[0].charGapUnits, 5, 0.1);
}

// Of two headers for one frame, the one that scores better is read: the frame read with
// the wrong gaps first would not be the frame.
TEST_F(Reader, ReadsTheBetterOfTwoHeaders) {
  reader.takeHeader(headerAt(499, 700, 3, 7));
  reader.takeHeader(headerAt(501, 900));
  const std::vector<audio::frame::HeardFrame> frames = reader.advance(signal, false);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_NEAR(frames[0].charGapUnits, 5, 0.1);
  EXPECT_TRUE(frames[0].complete());
}

// A header found again inside a frame already read is a ghost of it.
TEST_F(Reader, IgnoresAGhostInsideAFrameRead) {
  reader.takeHeader(headerAt(500, 900));
  ASSERT_EQ(reader.advance(signal, false).size(), 1u);
  reader.takeHeader(headerAt(500 + 20 * 40, 900));
  reader.takeHeader(headerAt(500 - 3 * 40, 900));
  EXPECT_TRUE(std::isinf(reader.firstChunkNeeded()));
  // Once the frame is forgotten, a header there is read again.
  reader.forgetBefore((long long)secondStart());
  reader.takeHeader(headerAt(500, 900));
  EXPECT_EQ(reader.advance(signal, false).size(), 1u);
}

}  // namespace
