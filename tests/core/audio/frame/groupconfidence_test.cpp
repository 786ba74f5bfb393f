// SPDX-License-Identifier: GPL-3.0-or-later
// Each group's reading and confidence, for known keying: sure where it is plain, unsure
// where a character is lost, never readable where a pattern is outside the alphabet.
#include "audio/frame/groupconfidence.h"
#include "readframe.h"

#include <gtest/gtest.h>

using namespace varnock;
using varnock::testing::ReadFrame;

namespace {

const QStringList &Groups = varnock::testing::PlainGroups;

QString frameText(const QStringList &groups) { return varnock::testing::FrameText(groups); }

TEST(GroupConfidence, IsSureOfEveryPlainGroup) {
  const ReadFrame frame(varnock::testing::KeyedText(frameText(Groups), 15).elements, -3);
  ASSERT_EQ(frame.chars.size(), std::size_t(audio::keying::FrameSlots));
  for (int g = 0; g < 13; ++g) {
    const audio::frame::GroupReading reading = frame.group(g);
    EXPECT_EQ(reading.text, Groups[g]) << g;
    EXPECT_GT(reading.confidence, 0.9999) << g;
    EXPECT_TRUE(reading.readable) << g;
  }
}

// The deeper in the noise, the less sure the least sure group; some groups cannot be read
// with confidence, and those read wrongly are among them.
TEST(GroupConfidence, DoubtsWhatTheNoiseHides) {
  double leastSure = 1;
  for (const double snrDb : {-11.0, -12.0, -13.0}) {
    const ReadFrame frame(varnock::testing::KeyedText(frameText(Groups), 15).elements, snrDb);
    ASSERT_EQ(frame.chars.size(), std::size_t(audio::keying::FrameSlots)) << snrDb;
    double least = 1;
    int unreadable = 0;
    for (int g = 0; g < 13; ++g) {
      const audio::frame::GroupReading reading = frame.group(g);
      least = std::min(least, reading.confidence);
      unreadable += !reading.readable;
      if (reading.text != Groups[g]) {
        EXPECT_FALSE(reading.readable) << snrDb << " dB, group " << g;
      }
    }
    EXPECT_LT(least, leastSure) << snrDb;
    if (snrDb < -11) {
      EXPECT_GT(unreadable, 0) << snrDb;
    }
    leastSure = least;
  }
}

// A character outside the alphabet stands as heard, and so does a pattern that is no
// character at all; neither group is readable however plain it is, since the beacon sends
// nothing but its alphabet and anything else is keying lost, split or added.
TEST(GroupConfidence, ReadsOddPatternsAsHeard) {
  QStringList groups = Groups;
  groups[2] = QStringLiteral("AXV");
  groups[8] = QStringLiteral("E5D");
  synth::Pass pass = varnock::testing::KeyedText(frameText(groups), 15);
  // A sixth dit after the 5's five, a unit after them; everything later a step of two
  // units on.
  std::size_t fifthDit = 32;
  for (int g = 0; g < 8; ++g) {
    for (QChar c : groups[g]) fifthDit += std::size_t(audio::keying::PatternOf(c)->length);
  }
  fifthDit += 1 + 4;  // E, then the 5's fifth dit
  for (std::size_t e = fifthDit + 1; e < pass.elements.size(); ++e) {
    pass.elements[e].startSeconds += 0.16;
    pass.elements[e].endSeconds += 0.16;
  }
  const synth::Element sixth{pass.elements[fifthDit].endSeconds + 0.08,
                             pass.elements[fifthDit].endSeconds + 0.16};
  pass.elements.insert(pass.elements.begin() + std::ptrdiff_t(fifthDit + 1), sixth);

  const ReadFrame frame(pass.elements, 3);
  ASSERT_EQ(frame.chars.size(), std::size_t(audio::keying::FrameSlots));
  const audio::frame::GroupReading oddCharacter = frame.group(2);
  EXPECT_EQ(oddCharacter.text, QStringLiteral("AXV"));
  EXPECT_GT(oddCharacter.confidence, 0.99);
  EXPECT_FALSE(oddCharacter.readable);
  const audio::frame::GroupReading noCharacter = frame.group(8);
  EXPECT_EQ(noCharacter.text, QStringLiteral("E?D"));
  EXPECT_GT(noCharacter.confidence, 0.99);
  EXPECT_FALSE(noCharacter.readable);
}

// Beside an unreadable group, a group must be surer to stay readable; in a frame read
// whole, 0.999 is enough.
TEST(GroupConfidence, DemandsMoreBesideGaps) {
  struct Case {
    const char *name;
    std::vector<double> confidences;  ///< of groups 0, 1, ...; 0: unreadable
    std::vector<bool> readable;
  };
  const Case cases[] = {
      {"whole", {0.9995, 0.99995, 1.0}, {true, true, true}},
      {"a gap", {0.9995, 0.99995, 0.0}, {false, true, false}},
      {"a gap first", {0.0, 0.9999, 0.9998}, {false, true, false}},
  };
  for (const Case &c : cases) {
    std::vector<audio::frame::GroupReading> groups;
    for (double confidence : c.confidences) {
      groups.push_back({QStringLiteral("AUV"), confidence, confidence >= 0.999});
    }
    audio::frame::DemandMoreBesideGaps(groups);
    std::vector<bool> readable;
    for (const audio::frame::GroupReading &group : groups) readable.push_back(group.readable);
    EXPECT_EQ(readable, c.readable) << c.name;
  }
}

}  // namespace
