// SPDX-License-Identifier: GPL-3.0-or-later
// Each group's reading and confidence, for known keying: sure where it is plain, unsure
// where a character is lost, never readable where a pattern is outside the alphabet.
#include "audio/frame/groupconfidence.h"
#include "readframe.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>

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
  for (const double snrDb : {-12.0, -13.0, -14.0}) {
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
    if (snrDb < -12) {
      EXPECT_GT(unreadable, 0) << snrDb;
    }
    leastSure = least;
  }
}

// A character outside the alphabet stands as heard, and so does a pattern that is no
// character at all; neither group is readable however plain it is, since the beacon sends
// nothing but its alphabet and anything else is keying lost, split or added: the reading
// with the timing held, from the alphabet alone, gives neither any chance.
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
  EXPECT_EQ(oddCharacter.confidence, 0);
  EXPECT_FALSE(oddCharacter.readable);
  const audio::frame::GroupReading noCharacter = frame.group(8);
  EXPECT_EQ(noCharacter.text, QStringLiteral("E?D"));
  EXPECT_EQ(noCharacter.confidence, 0);
  EXPECT_FALSE(noCharacter.readable);
}

// Beside an odd group (keying broken, a character outside the alphabet, or read
// otherwise with the timing held) a group must be surer to stay readable.
TEST(GroupConfidence, DemandsMoreBesideOddGroups) {
  struct Case {
    const char *name;
    std::vector<double> confidences;
    std::vector<bool> odd;
    std::vector<bool> readable;
  };
  const Case cases[] = {
      {"none odd", {0.9995, 0.99995, 0.9992}, {false, false, false}, {true, true, true}},
      {"the last odd", {0.9995, 0.99995, 0.9992}, {false, false, true}, {true, true, true}},
      {"the middle odd", {0.9995, 0.99995, 0.9992}, {false, true, false}, {false, true, false}},
      {"the first odd", {0.9995, 0.99985, 0.99995}, {true, false, false}, {true, false, true}},
  };
  for (const Case &c : cases) {
    std::vector<audio::frame::GroupReading> groups;
    for (double confidence : c.confidences) {
      groups.push_back({QStringLiteral("AUV"), confidence, confidence >= 0.999});
    }
    std::vector<bool> odd = c.odd;
    std::unique_ptr<bool[]> flags(new bool[odd.size()]);
    for (std::size_t i = 0; i < odd.size(); ++i) flags[i] = odd[i];
    audio::frame::DemandMoreBesideOddGroups(groups, std::span<const bool>(flags.get(), odd.size()));
    std::vector<bool> readable;
    for (const audio::frame::GroupReading &group : groups) readable.push_back(group.readable);
    EXPECT_EQ(readable, c.readable) << c.name;
  }
}

// A record's readable groups may be wrong, all told, at most once in RecordDoubt: where
// their doubts add up to more, the least sure go first, however many are each sure
// enough.
TEST(GroupConfidence, KeepsARecordsDoubtWithinBounds) {
  struct Case {
    const char *name;
    std::vector<double> confidences;
    std::vector<bool> readable;
  };
  const Case cases[] = {
      {"all very sure", std::vector<double>(13, 0.99999), std::vector<bool>(13, true)},
      {"one at 0.998 among very sure ones",
       {0.99999, 0.998, 0.99999, 0.99999},
       {true, true, true, true}},
      {"four near 0.999: the least sure goes",
       {0.999, 0.9991, 0.9992, 0.9993, 0.99999},
       {false, true, true, true, true}},
      {"an unreadable one adds nothing", {0.5, 0.998, 0.99999}, {false, true, true}},
  };
  for (const Case &c : cases) {
    std::vector<audio::frame::GroupReading> groups;
    for (double confidence : c.confidences) {
      groups.push_back({QStringLiteral("AUV"), confidence, confidence >= 0.99});
    }
    audio::frame::KeepDoubtWithinRecord(groups);
    std::vector<bool> readable;
    for (const audio::frame::GroupReading &group : groups) readable.push_back(group.readable);
    EXPECT_EQ(readable, c.readable) << c.name;
  }
}

}  // namespace
