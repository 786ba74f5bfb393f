// SPDX-License-Identifier: GPL-3.0-or-later
// When two readings are one frame, and the line of a frame several sources read.
#include "archive/sameframe.h"

#include "archivetesting.h"
#include "rownames.h"

#include <gtest/gtest.h>

using namespace varnock;
using namespace varnock::archive;
using varnock::testing::FrameLine;
using varnock::testing::WithGaps;

namespace {

struct CompatibleCase {
  const char *name;
  QString a;
  QString b;
  bool compatible;
};

const QString Frame = FrameLine(23);
QString otherMarker() {
  QString line = Frame;
  line[8] = u'X';  // "XX" where "XW" was read
  return line;
}

const CompatibleCase CompatibleCases[] = {
    {"the same line", Frame, Frame, true},
    {"gaps in one", Frame, WithGaps(Frame, {2, 3}), true},
    {"gaps in both, different groups", WithGaps(Frame, {0, 1}), WithGaps(Frame, {11, 12}), true},
    {"every group unreadable", WithGaps(Frame, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), Frame,
     true},
    {"one group read differently", Frame, FrameLine(24), false},
    {"a differing group unread in neither", WithGaps(FrameLine(24), {4}), Frame, false},
    {"the differing groups unread in one", WithGaps(FrameLine(24), {2, 4}), Frame, true},
    {"another marker", otherMarker(), Frame, false},
    {"a line cut short", Frame.left(51), Frame.left(51), false},
};

class Compatible : public ::testing::TestWithParam<CompatibleCase> {};

TEST_P(Compatible, BothWays) {
  const CompatibleCase &c = GetParam();
  EXPECT_EQ(CompatibleLines(c.a, c.b), c.compatible);
  EXPECT_EQ(CompatibleLines(c.b, c.a), c.compatible);
}

INSTANTIATE_TEST_SUITE_P(Lines, Compatible, ::testing::ValuesIn(CompatibleCases),
                         varnock::testing::ByCaseName());

}  // namespace

TEST(MergedLine, EachGroupFromAReadingThatReadIt) {
  // The best reading first; a group none read stays as the best one has it.
  EXPECT_EQ(MergedLine({WithGaps(Frame, {1, 5}), WithGaps(Frame, {5, 9})}), WithGaps(Frame, {5}));
  EXPECT_EQ(MergedLine({WithGaps(Frame, {0}), Frame}), Frame);
  EXPECT_EQ(MergedLine({Frame}), Frame);
  EXPECT_EQ(UnreadableGroups(WithGaps(Frame, {0, 12})), 2);
  QString partly = Frame;
  partly.replace(9 + 3 * 4, 3, QStringLiteral("4?6"));  // a listener's half-read group
  EXPECT_TRUE(GroupUnreadable(partly, 4));
  EXPECT_EQ(MergedLine({partly, WithGaps(Frame, {7})}), Frame);
}
