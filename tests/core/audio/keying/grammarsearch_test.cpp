// SPDX-License-Identifier: GPL-3.0-or-later
// The search over the keying for its best fit to a grammar: known keying traced back to
// its characters and where they start.
#include "audio/keying/grammarsearch.h"
#include "keyedsteps.h"

#include <gtest/gtest.h>

using namespace varnock;
using varnock::audio::keying::CharSlot;
using varnock::audio::keying::GrammarSearch;

namespace {

/// Slots for `words`, each character one of `alphabet` (or the word's own where empty).
std::vector<CharSlot> slotsFor(const QStringList &words, const QString &alphabet = {}) {
  std::vector<CharSlot> slots;
  for (qsizetype w = 0; w < words.size(); ++w) {
    for (qsizetype c = 0; c < words[w].size(); ++c) {
      CharSlot slot;
      for (QChar candidate : alphabet.isEmpty() ? QString(words[w][c]) : alphabet) {
        slot.candidates.push_back(*audio::keying::PatternOf(candidate));
      }
      const bool lastOfWord = c + 1 == words[w].size();
      slot.gapAfter = !lastOfWord            ? CharSlot::GapAfter::Char
                      : w + 1 < words.size() ? CharSlot::GapAfter::Word
                                             : CharSlot::GapAfter::None;
      slots.push_back(slot);
    }
  }
  return slots;
}

struct Searched {
  std::vector<GrammarSearch::TracedChar> chars;
  float score = GrammarSearch::Impossible;
};

/// Searches the plain scores of `keyed` and traces back from the best end of the last
/// slot.
Searched search(const audio::keying::KeyingGrammar &grammar, const GrammarSearch::Options &options,
                const std::vector<bool> &keyed) {
  GrammarSearch search(grammar, options);
  const auto scores = varnock::testing::PlainScores(keyed, grammar.longestKeyDown());
  int bestEnd = -1;
  float best = GrammarSearch::Impossible;
  for (const std::vector<float> &step : scores) {
    search.advance(step);
    const float score = search.slotEnd(grammar.slotCount() - 1, search.step()).score;
    if (score > best) {
      best = score;
      bestEnd = search.step();
    }
  }
  if (bestEnd < 0 || !options.keepHistory) return {{}, best};
  return {search.trace(bestEnd), best};
}

QString textOf(const std::vector<GrammarSearch::TracedChar> &chars) {
  QString text;
  for (const auto &c : chars) text += audio::keying::CharacterOf(c.pattern).value_or(u'?');
  return text;
}

// "BJ1SA XW XW" keyed at 15 WPM from 1 s, on six steps a unit: the first element at step
// 75, each character where the keying put it.
TEST(GrammarSearch, TracesTheCharactersWhereTheyWereKeyed) {
  const std::vector<bool> keyed = varnock::testing::KeyedSteps(QStringLiteral("BJ1SA XW XW"), 6);
  const std::vector<CharSlot> slots =
      slotsFor({QStringLiteral("BJ1SA"), QStringLiteral("XW"), QStringLiteral("XW")});
  const audio::keying::KeyingGrammar grammar(slots, {});
  const Searched found =
      search(grammar, {.firstStart = 70, .lastStart = 80, .keepHistory = true}, keyed);
  ASSERT_EQ(found.chars.size(), slots.size());
  EXPECT_EQ(textOf(found.chars), QStringLiteral("BJ1SAXWXW"));
  int step = 75;
  for (std::size_t c = 0; c < found.chars.size(); ++c) {
    EXPECT_EQ(found.chars[c].startStep, step) << c;
    const audio::keying::MorsePattern pattern = found.chars[c].pattern;
    int units = pattern.length - 1;
    for (int e = 0; e < pattern.length; ++e) units += pattern.isDah(e) ? 3 : 1;
    step += 6 * (units + (c == 4 || c == 6 ? 9 : 5));
  }
  // Every keyed step covered, nothing else, no timing off: the score is the keyed steps.
  EXPECT_EQ(found.score, float(std::count(keyed.begin(), keyed.end(), true)));
}

// The same keying read against an alphabet: each character the one keyed.
TEST(GrammarSearch, ChoosesTheCharactersTheKeyingSays) {
  const std::vector<bool> keyed = varnock::testing::KeyedSteps(QStringLiteral("AUV EBD NT4"), 6);
  const std::vector<CharSlot> slots =
      slotsFor({QStringLiteral("AAA"), QStringLiteral("AAA"), QStringLiteral("AAA")},
               QStringLiteral("AUVEBDNT46"));
  const audio::keying::KeyingGrammar grammar(slots, {});
  const Searched found =
      search(grammar, {.firstStart = 0, .lastStart = 200, .keepHistory = true}, keyed);
  EXPECT_EQ(textOf(found.chars), QStringLiteral("AUVEBDNT4"));
}

// A search that may start anywhere finds a header wherever it is; one whose start is
// fixed elsewhere does not fit it.
TEST(GrammarSearch, StartsWhereItIsAllowedTo) {
  const std::vector<bool> keyed = varnock::testing::KeyedSteps(QStringLiteral("XW"), 4);
  const audio::keying::KeyingGrammar grammar(slotsFor({QStringLiteral("XW")}), {.stepsPerUnit = 4});
  const float anywhere = search(grammar, {.anyStart = true}, keyed).score;
  EXPECT_EQ(anywhere, float(std::count(keyed.begin(), keyed.end(), true)));
  EXPECT_LT(search(grammar, {.firstStart = 0, .lastStart = 10}, keyed).score, anywhere - 20);
}

// Elements keyed a step long or short cost the timing's price, half a point a step.
TEST(GrammarSearch, PricesTimingOff) {
  std::vector<bool> keyed = varnock::testing::KeyedSteps(QStringLiteral("T"), 6);
  const auto first = std::find(keyed.begin(), keyed.end(), true);
  *(first + 18) = true;  // the dah a step long: 19 steps
  const audio::keying::KeyingGrammar grammar(slotsFor({QStringLiteral("T")}), {});
  const Searched found = search(grammar, {.anyStart = true, .keepHistory = true}, keyed);
  EXPECT_EQ(found.score, 19.0f - 0.5f);
}

}  // namespace
