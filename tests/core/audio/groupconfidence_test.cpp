// SPDX-License-Identifier: GPL-3.0-or-later
// Each group's reading and confidence, for known keying: sure where it is plain, unsure
// where a character is lost, never readable where a pattern is no character.
#include "audio/groupconfidence.h"
#include "audio/beaconslots.h"
#include "audio/keyingscorer.h"
#include "keyedsignal.h"

#include <gtest/gtest.h>

using namespace varnock;
using varnock::testing::KeyedSignal;
using varnock::testing::KeyedSignalSettings;

namespace {

const QStringList Groups{QStringLiteral("AUV"), QStringLiteral("EBD"), QStringLiteral("NT4"),
                         QStringLiteral("6AU"), QStringLiteral("VEB"), QStringLiteral("DNT"),
                         QStringLiteral("46A"), QStringLiteral("UVE"), QStringLiteral("BDN"),
                         QStringLiteral("T46"), QStringLiteral("AUV"), QStringLiteral("EBD"),
                         QStringLiteral("NT4")};

QString frameText(const QStringList &groups) {
  return QStringLiteral("BJ1SA XW XW ") + groups.join(u' ') + QStringLiteral(" XW XW");
}

/// A frame read on the grid it was keyed on (15 WPM, six steps a unit, from 1 s), as a
/// frame decoder reads it the second time: the characters traced, and every step's
/// key-down scores.
struct ReadFrame {
  std::vector<audio::CharSlot> slots = audio::BeaconSlots(false);
  audio::RunTiming timing;
  std::vector<audio::GrammarSearch::TracedChar> chars;
  std::vector<std::vector<float>> scores;

  ReadFrame(const std::vector<synth::Element> &elements, double snrDb) {
    KeyedSignalSettings settings;
    settings.noiseVariance = 3.2 * 0.125 * 0.125 / std::pow(10, snrDb / 10);
    settings.seed = 12;
    const audio::MixedSignal signal = KeyedSignal(elements, settings);
    const audio::KeyingGrammar grammar(slots, timing);
    const audio::KeyingScorer scorer(500 - 2 * 40.0 / 6, 40.0 / 6, 6);
    audio::GrammarSearch search(grammar, {.lastStart = 4, .keepHistory = true});
    std::vector<float> keyDown(std::size_t(grammar.longestKeyDown() + 1));
    int bestEnd = -1;
    float best = audio::GrammarSearch::Impossible;
    for (int step = 0; scorer.available(signal, step); ++step) {
      scorer.scoreRunsEndingAt(signal, step, keyDown);
      search.advance(keyDown);
      scores.push_back(keyDown);
      if (search.slotEnd(audio::FrameSlots - 1, step).score > best) {
        best = search.slotEnd(audio::FrameSlots - 1, step).score;
        bestEnd = step;
      }
    }
    if (bestEnd >= 0) chars = search.trace(bestEnd);
  }

  audio::GroupReading group(int g) const {
    return audio::ReadGroup(g, slots, chars, timing, scores, 0.995);
  }
};

TEST(GroupConfidence, IsSureOfEveryPlainGroup) {
  const ReadFrame frame(varnock::testing::KeyedText(frameText(Groups), 15).elements, -3);
  ASSERT_EQ(frame.chars.size(), std::size_t(audio::FrameSlots));
  for (int g = 0; g < 13; ++g) {
    const audio::GroupReading reading = frame.group(g);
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
    ASSERT_EQ(frame.chars.size(), std::size_t(audio::FrameSlots)) << snrDb;
    double least = 1;
    int unreadable = 0;
    for (int g = 0; g < 13; ++g) {
      const audio::GroupReading reading = frame.group(g);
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

// A character outside the alphabet stands as heard; a pattern that is no character at all
// makes its group unreadable however plain it is.
TEST(GroupConfidence, ReadsOddPatternsAsHeard) {
  QStringList groups = Groups;
  groups[2] = QStringLiteral("AXV");
  groups[8] = QStringLiteral("E5D");
  synth::Pass pass = varnock::testing::KeyedText(frameText(groups), 15);
  // A sixth dit after the 5's five, a unit after them; everything later a step of two
  // units on.
  std::size_t fifthDit = 32;
  for (int g = 0; g < 8; ++g) {
    for (QChar c : groups[g]) fifthDit += std::size_t(audio::PatternOf(c)->length);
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
  ASSERT_EQ(frame.chars.size(), std::size_t(audio::FrameSlots));
  EXPECT_EQ(frame.group(2).text, QStringLiteral("AXV"));
  EXPECT_GT(frame.group(2).confidence, 0.99);
  const audio::GroupReading noCharacter = frame.group(8);
  EXPECT_EQ(noCharacter.text, QStringLiteral("E?D"));
  EXPECT_GT(noCharacter.confidence, 0.99);
  EXPECT_FALSE(noCharacter.readable);
}

}  // namespace
