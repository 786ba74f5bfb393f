// SPDX-License-Identifier: GPL-3.0-or-later
// The beacon's frame as the grammar's character slots.
#include "audio/keying/beaconslots.h"

#include <gtest/gtest.h>

using namespace varnock;
using Gap = varnock::audio::keying::CharSlot::GapAfter;

namespace {

// Spells slots [from, to) so that one string comparison checks characters and gaps together. A
// slot with exactly one candidate gives its character, any other a '#'. A word gap adds a space,
// no gap a dot, and a character gap nothing.
QString textOf(const std::vector<audio::keying::CharSlot> &slots, std::size_t from,
               std::size_t to) {
  QString text;
  for (std::size_t s = from; s < to; ++s) {
    text += slots[s].candidates.size() == 1
                ? *audio::keying::CharacterOf(slots[s].candidates.front())
                : QChar(u'#');
    if (slots[s].gapAfter == Gap::Word) text += u' ';
    if (slots[s].gapAfter == Gap::None) text += u'.';
  }
  return text;
}

TEST(BeaconSlots, AreTheHeaderAlone) {
  const std::vector<audio::keying::CharSlot> header = audio::keying::BeaconSlots(true);
  EXPECT_EQ(textOf(header, 0, header.size()), QStringLiteral("BJ1SA XW XW."));
}

// The header, thirteen groups of three open to the alphabet (and, at a price, to any
// other pattern), the trailer.
TEST(BeaconSlots, AreTheWholeFrame) {
  const std::vector<audio::keying::CharSlot> frame = audio::keying::BeaconSlots(false);
  ASSERT_EQ(frame.size(), std::size_t(audio::keying::FrameSlots));
  EXPECT_EQ(textOf(frame, 0, 12), QStringLiteral("BJ1SA XW XW ### "));
  // The header fills 5 + 2 + 2 = 9 slots and thirteen groups 39 more, so the last group starts at
  // 9 + 12 · 3 = 45 and the trailer at 48.
  EXPECT_EQ(textOf(frame, 45, 52), QStringLiteral("### XW XW."));
  EXPECT_EQ(audio::keying::GroupSlot(0), 9);
  EXPECT_EQ(audio::keying::GroupSlot(12), 45);
  const audio::keying::CharSlot &group = frame[std::size_t(audio::keying::GroupSlot(4) + 1)];
  EXPECT_EQ(group.candidates.size(), 10u);
  EXPECT_TRUE(group.wildcard);
  // Ten candidates share the probability evenly: each has the natural log of 1/10, about -2.303.
  EXPECT_NEAR(group.candidatePrior, -std::log(10.0f), 1e-6);
}

TEST(BeaconSlots, CountUnitsFromFirstElementToLast) {
  EXPECT_EQ(audio::keying::PatternUnits(*audio::keying::PatternOf(u'E')), 1);
  EXPECT_EQ(audio::keying::PatternUnits(*audio::keying::PatternOf(u'T')), 3);
  // Gaps inside the character count one unit each, the gap after it none: 3 + 1 + 1 + 1 keyed and
  // 3 between make 9.
  EXPECT_EQ(audio::keying::PatternUnits(*audio::keying::PatternOf(u'B')), 9);
  EXPECT_EQ(audio::keying::PatternUnits(*audio::keying::PatternOf(u'1')), 17);
}

}  // namespace
