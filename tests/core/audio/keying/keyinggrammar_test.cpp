// SPDX-License-Identifier: GPL-3.0-or-later
// The keying's grammar: the run lengths it allows, and the states a slot becomes.
#include "audio/keying/keyinggrammar.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace varnock;
using varnock::audio::keying::CharSlot;

namespace {

CharSlot slotOf(std::initializer_list<char16_t> characters, CharSlot::GapAfter gap) {
  CharSlot slot;
  for (char16_t c : characters) slot.candidates.push_back(*audio::keying::PatternOf(QChar(c)));
  slot.gapAfter = gap;
  return slot;
}

TEST(KeyingGrammar, AllowsDitsAndDahsAFewStepsOff) {
  EXPECT_EQ(audio::keying::DitWindow(6).minSteps, 5);
  EXPECT_EQ(audio::keying::DitWindow(6).maxSteps, 7);
  EXPECT_EQ(audio::keying::DahWindow(6).minSteps, 16);
  EXPECT_EQ(audio::keying::DahWindow(6).maxSteps, 20);
  EXPECT_EQ(audio::keying::DitWindow(4).minSteps, 3);
  EXPECT_EQ(audio::keying::DahWindow(4).maxSteps, 14);
  EXPECT_EQ(audio::keying::KeyDownLengths(6), (std::vector<int>{5, 6, 7, 16, 17, 18, 19, 20}));
  EXPECT_EQ(audio::keying::KeyDownLengths(4), (std::vector<int>{3, 4, 5, 10, 11, 12, 13, 14}));
}

// A and U begin alike: they share the states of their first dit and the gap after it.
TEST(KeyingGrammar, SharesTheStatesOfCharactersThatBeginAlike) {
  const std::vector<CharSlot> slots{slotOf({u'A', u'U'}, CharSlot::GapAfter::Char)};
  const audio::keying::KeyingGrammar grammar(slots, {});
  const auto &states = grammar.states();
  ASSERT_EQ(states.size(), 7u);  // . .- .. ..- and two gaps inside, one after
  EXPECT_EQ(std::count_if(states.begin(), states.end(), [](const auto &s) { return s.keyDown; }),
            4);
  const auto &gap = states.back();
  EXPECT_TRUE(gap.completesChar);
  EXPECT_EQ(gap.predecessors.size(), 2u);  // after A's dah or U's
  EXPECT_EQ(gap.nominalSteps, 30);         // five units
  EXPECT_EQ(grammar.longestKeyDown(), 20);
  EXPECT_EQ(grammar.longestRun(), 36);
}

TEST(KeyingGrammar, EndsTheLastCharacterWithItsLastElement) {
  const std::vector<CharSlot> slots{slotOf({u'X'}, CharSlot::GapAfter::Word),
                                    slotOf({u'W'}, CharSlot::GapAfter::None)};
  audio::keying::RunTiming timing;
  timing.wordGapUnits = 7;
  const audio::keying::KeyingGrammar grammar(slots, timing);
  EXPECT_EQ(grammar.slotCount(), 2);
  const auto &states = grammar.states();
  // X: four elements, three gaps inside, a word gap; W: three elements, two gaps.
  ASSERT_EQ(states.size(), 8u + 5u);
  EXPECT_EQ(states[7].nominalSteps, 42);
  EXPECT_TRUE(states.back().keyDown && states.back().completesChar);
  EXPECT_EQ(states.back().slot, 1);
  EXPECT_EQ(states[8].predecessors, std::vector<int>{-1});  // W starts after X's slot
}

// The wildcard stands for any pattern of up to six elements but the candidates.
TEST(KeyingGrammar, LetsAWildcardStandForAnythingElse) {
  CharSlot slot = slotOf({u'E'}, CharSlot::GapAfter::Char);
  slot.wildcard = true;
  const audio::keying::KeyingGrammar grammar(std::vector<CharSlot>{slot}, {});
  EXPECT_FALSE(grammar.wildcardMayBe(0, *audio::keying::PatternOf(u'E')));
  EXPECT_TRUE(grammar.wildcardMayBe(0, *audio::keying::PatternOf(u'T')));
  // E (one state, its gap), and six dits, six dahs, five gaps inside and one after.
  EXPECT_EQ(grammar.states().size(), 2u + 12u + 5u + 1u);
}

}  // namespace
