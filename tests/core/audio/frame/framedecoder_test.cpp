// SPDX-License-Identifier: GPL-3.0-or-later
// The frame decoder: one frame read from its header on, its groups, its time and its
// timing.
#include "audio/frame/framedecoder.h"
#include "mixeddown.h"
#include "rownames.h"

#include <gtest/gtest.h>

using namespace varnock;
using varnock::testing::ByCaseName;
using varnock::testing::MixedDown;
using varnock::testing::MixedDownSettings;

namespace {

const QString Groups = QStringLiteral("AUV EBD NT4 6AU VEB DNT 46A UVE BDN T46 AUV EBD NT4");
const QString Line = QStringLiteral("BJ1SAXWXWAUVEBDNT46AUVEBDNT46AUVEBDNT46AUVEBDNT4XWXW");

audio::frame::HeaderDetection headerAt(double startChunk, double unitChunks, double charGap,
                                       double wordGap) {
  audio::frame::HeaderDetection header;
  header.startChunk = startChunk;
  header.unitChunks = unitChunks;
  header.charGapUnits = charGap;
  header.wordGapUnits = wordGap;
  header.score = 1000;
  return header;
}

struct FrameCase {
  const char *name;
  double wpm;
  synth::Spacing spacing;
  double snrDb;           ///< above 90: no noise
  double headerOffUnits;  ///< how far off the header's start was found
  double unitOff;         ///< and its unit, as a share
};

const FrameCase FrameCases[] = {
    {"15 WPM", 15, synth::Spacing::Wide, 99, 0, 0},
    {"15 WPM at -6 dB", 15, synth::Spacing::Wide, -6, 0, 0},
    {"header found a step late, unit 2 % off", 15, synth::Spacing::Wide, 0, 0.25, 0.02},
    {"header found early, unit 2 % short", 20, synth::Spacing::Wide, 0, -0.25, -0.02},
    {"22 WPM standard spacing", 22, synth::Spacing::Standard, 0, 0, 0},
};

void PrintTo(const FrameCase &c, std::ostream *out) { *out << c.name; }

class Frames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(Frames, AreReadAsKeyed) {
  const FrameCase &c = GetParam();
  const synth::Pass pass = varnock::testing::KeyedText(
      QStringLiteral("BJ1SA XW XW ") + Groups + QStringLiteral(" XW XW"), c.wpm, c.spacing, 1.5);
  MixedDownSettings settings;
  if (c.snrDb < 90) settings.noiseVariance = 3.2 * 0.125 * 0.125 / std::pow(10, c.snrDb / 10);
  const audio::track::MixedSignal signal = MixedDown(pass.elements, settings);
  const double unitChunks = audio::ChunksOfSeconds(1.2 / c.wpm);
  const bool wide = c.spacing == synth::Spacing::Wide;
  audio::frame::FrameDecoder decoder(
      headerAt(750 + c.headerOffUnits * unitChunks, unitChunks * (1 + c.unitOff), wide ? 5 : 3,
               wide ? 9 : 7),
      0.995);
  EXPECT_DOUBLE_EQ(decoder.firstChunkNeeded(),
                   750 + c.headerOffUnits * unitChunks - 2 * unitChunks * (1 + c.unitOff) / 6);
  ASSERT_TRUE(decoder.advance(signal, false));
  ASSERT_TRUE(decoder.result().has_value());
  const audio::frame::HeardFrame &frame = *decoder.result();
  EXPECT_EQ(frame.line(), Line);
  EXPECT_TRUE(frame.complete());
  EXPECT_GT(frame.confidence, 0.99);
  EXPECT_NEAR(frame.startSeconds, 1.5, 0.004);
  EXPECT_NEAR(frame.endSeconds, pass.elements.back().endSeconds, 0.01);
  EXPECT_NEAR(frame.unitSeconds, 1.2 / c.wpm, 0.0005);
  EXPECT_NEAR(frame.charGapUnits, wide ? 5 : 3, 0.1);
  EXPECT_NEAR(frame.wordGapUnits, wide ? 9 : 7, 0.2);
}

INSTANTIATE_TEST_SUITE_P(FrameDecoder, Frames, ::testing::ValuesIn(FrameCases), ByCaseName());

// Where a retune moved the tone nothing was heard: a group keyed there is not readable
// however well a reading fits around it, and the frame becomes a record with a gap. A
// retune in the word gap between two groups, clear of both, leaves the group after it
// readable, not the one before: the silence read up to a retune says nothing, as the tone
// may have gone before the retune was placed, taking the group's last elements with it.
TEST(FrameDecoder, ReadsNoGroupWhereARetuneMovedTheTone) {
  const synth::Pass pass = varnock::testing::KeyedText(
      QStringLiteral("BJ1SA XW XW ") + Groups + QStringLiteral(" XW XW"), 15, synth::Spacing::Wide,
      1.5);
  const double unit = 0.08;
  // The word gaps, in order: after BJ1SA, after each XW, after each group.
  std::vector<std::pair<double, double>> wordGaps;
  for (std::size_t e = 0; e + 1 < pass.elements.size(); ++e) {
    const double from = pass.elements[e].endSeconds, to = pass.elements[e + 1].startSeconds;
    if (to - from > 7 * unit) wordGaps.emplace_back(from, to);
  }
  ASSERT_EQ(wordGaps.size(), 17u);
  const auto groupStart = [&](int g) { return wordGaps[std::size_t(2 + g)].second; };
  const auto gapMiddle = [&](int g) {
    return (wordGaps[std::size_t(3 + g)].first + wordGaps[std::size_t(3 + g)].second) / 2;
  };
  struct Case {
    const char *name;
    double fromSeconds, toSeconds;
    int unreadable;  // the group
  };
  const Case cases[] = {
      {"over group 4's first element", groupStart(4) + 0.02, groupStart(4) + 0.22, 4},
      {"between groups 6 and 7", gapMiddle(6) - 0.1, gapMiddle(6) + 0.1, 6},
  };
  const QStringList sent = Groups.split(u' ');
  for (const Case &c : cases) {
    audio::track::MixedSignal signal = MixedDown(pass.elements, {});
    signal.markRetune((long long)audio::ChunksOfSeconds(c.fromSeconds),
                      (long long)audio::ChunksOfSeconds(c.toSeconds));
    audio::frame::FrameDecoder decoder(headerAt(750, audio::ChunksOfSeconds(unit), 5, 9), 0.995);
    ASSERT_TRUE(decoder.advance(signal, false)) << c.name;
    ASSERT_TRUE(decoder.result().has_value()) << c.name;
    const audio::frame::HeardFrame &frame = *decoder.result();
    for (int g = 0; g < 13; ++g) {
      const audio::frame::GroupReading &group = frame.groups[std::size_t(g)];
      EXPECT_EQ(group.readable, g != c.unreadable) << c.name << ", group " << g;
      if (group.readable) {
        EXPECT_EQ(group.text, sent[g]) << c.name << ", group " << g;
      }
    }
    EXPECT_TRUE(frame.becomesRecord(false)) << c.name;
  }
}

class CutShort : public ::testing::Test {
 protected:
  synth::Pass pass = varnock::testing::KeyedText(
      QStringLiteral("BJ1SA XW XW ") + Groups + QStringLiteral(" XW XW"), 15, synth::Spacing::Wide,
      1);
  audio::frame::FrameDecoder decoder{headerAt(500, 40, 5, 9), 0.995};
};

// Until the trailer has ended, and a while after, the frame is not done.
TEST_F(CutShort, WaitsForTheEnd) {
  MixedDownSettings settings;
  settings.seconds = pass.elements.back().endSeconds + 0.2;
  EXPECT_FALSE(decoder.advance(MixedDown(pass.elements, settings), false));
  EXPECT_FALSE(decoder.result().has_value());
}

// A stream that ends in the middle of the frame gives no frame: it cannot be squeezed
// into what there is.
TEST_F(CutShort, GivesNothingWhenTheStreamEndsInside) {
  MixedDownSettings settings;
  settings.seconds = pass.elements.back().endSeconds - 5;
  EXPECT_TRUE(decoder.advance(MixedDown(pass.elements, settings), true));
  EXPECT_FALSE(decoder.result().has_value());
}

// A stream that ends soon after the trailer still gives the frame.
TEST_F(CutShort, ReadsAFrameThatEndedJustBeforeTheStream) {
  MixedDownSettings settings;
  settings.seconds = pass.elements.back().endSeconds + 0.3;
  EXPECT_TRUE(decoder.advance(MixedDown(pass.elements, settings), true));
  ASSERT_TRUE(decoder.result().has_value());
  EXPECT_EQ(decoder.result()->line(), Line);
}

}  // namespace
