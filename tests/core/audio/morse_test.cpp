// SPDX-License-Identifier: GPL-3.0-or-later
// Morse characters and their patterns, both ways.
#include "audio/morse.h"

#include <gtest/gtest.h>

using namespace varnock;

namespace {

TEST(Morse, PatternsAndCharactersGoBothWays) {
  for (QChar c : QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
    const auto pattern = audio::PatternOf(c);
    // Must be an ASSERT: the next line dereferences the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(pattern.has_value()) << c.toLatin1();
    EXPECT_EQ(audio::CharacterOf(*pattern), c);
  }
  // Lower case is looked up too; the loop above tries only capitals.
  EXPECT_EQ(audio::PatternOf(u'b')->toString(), QStringLiteral("-..."));
  EXPECT_EQ(audio::PatternOf(u'6')->toString(), QStringLiteral("-...."));
  EXPECT_FALSE(audio::PatternOf(u'#').has_value());
  // Six elements all alike: neither six dits nor six dahs is a letter or digit.
  EXPECT_FALSE(audio::CharacterOf({0b111111, 6}).has_value());
}

}  // namespace
