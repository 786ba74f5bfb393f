// SPDX-License-Identifier: GPL-3.0-or-later
// The plain reader: characters and word gaps from the keying's runs.
#include "audio/keying/plainreader.h"
#include "mixeddown.h"

#include <gtest/gtest.h>

#include <vector>

using namespace varnock;

namespace {

/// The runs of `text` as keyed at 15 WPM, the silence before it left out, with every
/// run `stretch` times as long as keyed.
std::vector<audio::keying::KeyingRun> runsOf(const QString &text, synth::Spacing spacing,
                                             double stretch = 1) {
  const synth::Pass pass = varnock::testing::KeyedText(text, 15, spacing);
  std::vector<audio::keying::KeyingRun> runs;
  for (std::size_t e = 0; e < pass.elements.size(); ++e) {
    const synth::Element &element = pass.elements[e];
    runs.push_back(
        {true, stretch * (element.endSeconds - element.startSeconds), element.endSeconds});
    if (e + 1 < pass.elements.size()) {
      const double next = pass.elements[e + 1].startSeconds;
      runs.push_back({false, stretch * (next - element.endSeconds), next});
    }
  }
  return runs;
}

QString read(audio::keying::PlainReader &reader, const std::vector<audio::keying::KeyingRun> &runs,
             double wordGapUnits) {
  QString heard;
  for (const audio::keying::KeyingRun &run : runs) {
    for (const auto &h : reader.add(run, 0.08, wordGapUnits)) heard += h.character;
  }
  return heard;
}

TEST(PlainReader, ReadsTheBeaconsSpacing) {
  audio::keying::PlainReader reader;
  EXPECT_EQ(read(reader, runsOf(QStringLiteral("BJ1SA XW XW"), synth::Spacing::Wide), 9),
            QStringLiteral("BJ1SA XW X"));
  // The last character and the word end when the silence after them is long enough.
  QString rest;
  for (const auto &h : reader.look({false, 0.2, 60.0}, 0.08, 9)) rest += h.character;
  EXPECT_EQ(rest, QStringLiteral("W"));
  for (const auto &h : reader.look({false, 0.7, 60.5}, 0.08, 9)) rest += h.character;
  EXPECT_EQ(rest, QStringLiteral("W "));
  EXPECT_TRUE(reader.look({false, 5, 64.8}, 0.08, 9).empty());  // said once
}

TEST(PlainReader, ReadsStandardSpacing) {
  audio::keying::PlainReader reader;
  EXPECT_EQ(read(reader, runsOf(QStringLiteral("CQ DE TEST 73"), synth::Spacing::Standard), 7),
            QStringLiteral("CQ DE TEST 7"));
}

// A dah counts from two units, a character's end from two units of silence and a word's
// from one unit short of its gap: keying a tenth too fast or a third too slow still reads.
TEST(PlainReader, ToleratesTimingOff) {
  for (const double stretch : {0.9, 1.3}) {
    audio::keying::PlainReader reader;
    EXPECT_EQ(read(reader, runsOf(QStringLiteral("AUV EBD NT4"), synth::Spacing::Wide, stretch), 9),
              QStringLiteral("AUV EBD NT"))
        << stretch;
  }
}

TEST(PlainReader, MarksAPatternThatIsNoCharacter) {
  audio::keying::PlainReader reader;
  std::vector<audio::keying::KeyingRun> runs;
  double t = 0;
  for (int e = 0; e < 8; ++e) {  // eight dahs: no character has them
    runs.push_back({true, 0.24, t += 0.24});
    runs.push_back({false, e < 7 ? 0.08 : 0.4, t += e < 7 ? 0.08 : 0.4});
  }
  EXPECT_EQ(read(reader, runs, 9), QStringLiteral("*"));
}

}  // namespace
