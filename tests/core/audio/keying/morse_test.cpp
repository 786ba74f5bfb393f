// SPDX-License-Identifier: GPL-3.0-or-later
// Morse characters and their patterns, both ways.
#include "audio/keying/morse.h"

#include <gtest/gtest.h>

using namespace varnock;

namespace {

TEST(Morse, PatternsAndCharactersGoBothWays) {
  for (QChar c : QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
    const auto pattern = audio::keying::PatternOf(c);
    ASSERT_TRUE(pattern.has_value()) << c.toLatin1();
    // Coming back to the same character also shows that no two of these 36 share a pattern.
    EXPECT_EQ(audio::keying::CharacterOf(*pattern), c);
  }
  // Lower case is accepted and gives the capital's pattern.
  EXPECT_EQ(audio::keying::PatternOf(u'b')->toString(), QStringLiteral("-..."));
  EXPECT_EQ(audio::keying::PatternOf(u'6')->toString(), QStringLiteral("-...."));
  EXPECT_FALSE(audio::keying::PatternOf(u'#').has_value());
  // Six elements with every bit set: a pattern can be formed and still have no character.
  EXPECT_FALSE(audio::keying::CharacterOf({0b111111, 6}).has_value());
}

}  // namespace
