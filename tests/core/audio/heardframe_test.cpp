// SPDX-License-Identifier: GPL-3.0-or-later
// A frame as heard: its line, its display text, and whether it is a record.
#include "audio/heardframe.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace varnock;

namespace {

// Gives each group its text with a confidence of 0.999 and marks it readable, so a test spoils
// just the groups it is about. The loop runs over the frame's groups and indexes the list
// unchecked, so the list must hold at least that many entries.
audio::HeardFrame frameOf(const QStringList &groups) {
  audio::HeardFrame frame;
  for (std::size_t g = 0; g < frame.groups.size(); ++g) {
    frame.groups[g] = {groups[qsizetype(g)], 0.999, true};
  }
  return frame;
}

const QStringList Groups{QStringLiteral("AUV"), QStringLiteral("EBD"), QStringLiteral("NT4"),
                         QStringLiteral("6AU"), QStringLiteral("VEB"), QStringLiteral("DNT"),
                         QStringLiteral("46A"), QStringLiteral("UVE"), QStringLiteral("BDN"),
                         QStringLiteral("T46"), QStringLiteral("AUV"), QStringLiteral("EBD"),
                         QStringLiteral("NT4")};

TEST(HeardFrame, IsABeaconLine) {
  const audio::HeardFrame frame = frameOf(Groups);
  EXPECT_TRUE(frame.complete());
  // 52 characters without a space: 9 of opening, 13 groups of 3, and 4 of closing.
  EXPECT_EQ(frame.line(), QStringLiteral("BJ1SAXWXWAUVEBDNT46AUVEBDNT46AUVEBDNT46AUVEBDNT4XWXW"));
  EXPECT_EQ(
      frame.displayText(),
      QStringLiteral("BJ1SA XW XW AUV EBD NT4 6AU VEB DNT 46A UVE BDN T46 AUV EBD NT4 XW XW"));
}

TEST(HeardFrame, BracketsTheGroupsItCouldNotRead) {
  audio::HeardFrame frame = frameOf(Groups);
  frame.groups[1].readable = false;
  // The confidence is 1.0 and still the group is bracketed: the flag decides, not the number.
  frame.groups[12] = {QStringLiteral("N?4"), 1.0, false};
  EXPECT_FALSE(frame.complete());
  EXPECT_EQ(
      frame.displayText(),
      QStringLiteral("BJ1SA XW XW AUV [EBD] NT4 6AU VEB DNT 46A UVE BDN T46 AUV EBD [N?4] XW XW"));
}

}  // namespace
