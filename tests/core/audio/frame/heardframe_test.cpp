// SPDX-License-Identifier: GPL-3.0-or-later
// A frame as heard: its line, its display text, and whether it is a record.
#include "audio/frame/heardframe.h"
#include "audio/frame/groupfit.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

using namespace varnock;

namespace {

audio::frame::HeardFrame frameOf(const QStringList &groups) {
  audio::frame::HeardFrame frame;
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
  const audio::frame::HeardFrame frame = frameOf(Groups);
  EXPECT_TRUE(frame.complete());
  EXPECT_EQ(frame.line(), QStringLiteral("BJ1SAXWXWAUVEBDNT46AUVEBDNT46AUVEBDNT46AUVEBDNT4XWXW"));
  EXPECT_EQ(
      frame.displayText(),
      QStringLiteral("BJ1SA XW XW AUV EBD NT4 6AU VEB DNT 46A UVE BDN T46 AUV EBD NT4 XW XW"));
}

TEST(HeardFrame, BracketsTheGroupsItCouldNotRead) {
  audio::frame::HeardFrame frame = frameOf(Groups);
  frame.groups[1].readable = false;
  frame.groups[12] = {QStringLiteral("N?4"), 1.0, false};
  EXPECT_FALSE(frame.complete());
  EXPECT_EQ(
      frame.displayText(),
      QStringLiteral("BJ1SA XW XW AUV [EBD] NT4 6AU VEB DNT 46A UVE BDN T46 AUV EBD [N?4] XW XW"));
  // In a record each unreadable group is a code that decodes to nothing.
  EXPECT_EQ(frame.line(), QStringLiteral("BJ1SAXWXWAUV???NT46AUVEBDNT46AUVEBDNT46AUVEBD???XWXW"));
}

// A frame becomes a record whole, or with a few gaps where its edges are sure and no
// long run of gaps lets its groups slip; never with gaps when only whole frames are
// wanted. Its confidence is that of the groups it holds. A frame that could not become a
// record even with gaps keeps no group readable.
TEST(HeardFrame, BecomesARecordWithFewGapsAndSureEdges) {
  struct Case {
    const char *name;
    int unreadable;
    bool edgesSure;
    bool wholeFramesOnly;
    int brokenInARow;  // of the gaps, these first ones next to each other, their keying
                       // broken; the others every other group
    bool record;
    bool keepsReadable;
  };
  const Case cases[] = {
      {"whole", 0, false, true, 0, true, true},
      {"one gap", 1, true, false, 0, true, true},
      {"the most gaps", audio::frame::MostGapsInRecord, true, false, 0, true, true},
      {"one gap too many", audio::frame::MostGapsInRecord + 1, true, false, 0, false, false},
      {"edges unsure", 1, false, false, 0, false, false},
      {"whole frames only", 1, true, true, 0, false, true},
      {"the most broken in a row", audio::frame::MostBrokenInARow + 2, true, false,
       audio::frame::MostBrokenInARow, true, true},
      {"one too many broken in a row", audio::frame::MostBrokenInARow + 1, true, false,
       audio::frame::MostBrokenInARow + 1, false, false},
  };
  for (const Case &c : cases) {
    audio::frame::HeardFrame frame = frameOf(Groups);
    frame.edgesSure = c.edgesSure;
    for (int g = 0; g < c.unreadable; ++g) {
      const bool broken = g < c.brokenInARow;
      frame.groups[std::size_t(broken ? 3 + g : (7 + 2 * g) % 13)] = {
          QStringLiteral("T?T"), 0.2, false,
          broken ? 2 * audio::frame::BrokenKeyingShortfall : 0.0};
    }
    EXPECT_EQ(frame.unreadableGroups(), c.unreadable) << c.name;
    EXPECT_EQ(frame.becomesRecord(c.wholeFramesOnly), c.record) << c.name;
    frame.keepReadableOnlyInRecords();
    EXPECT_EQ(frame.unreadableGroups(), c.keepsReadable ? c.unreadable : beacon::GroupCount)
        << c.name;
  }
  audio::frame::HeardFrame frame = frameOf(Groups);
  frame.groups[4] = {QStringLiteral("VE?"), 0.1, false};
  EXPECT_NEAR(frame.recordConfidence(), std::pow(0.999, 12), 1e-12);
}

}  // namespace
