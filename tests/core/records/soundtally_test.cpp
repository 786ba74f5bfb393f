// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/soundtally.h"

#include <gtest/gtest.h>

using namespace varnock;

TEST(SoundTally, ProgressSaysHowFarOfHowLongWithTheRecordsSoFar) {
  // The share is cut, not rounded: 262 of 1269 is 20.6 %, told as 20.
  EXPECT_EQ(ProgressText(262, 1269, 3), QStringLiteral("4:22 of 21:09 (20 %), 3 records"));
  EXPECT_EQ(ProgressText(3725, 7200, 1), QStringLiteral("1:02:05 of 2:00:00 (51 %), 1 record"));
  // A length of -1 leaves out both the total and the share.
  EXPECT_EQ(ProgressText(65, -1, 0), QStringLiteral("1:05, 0 records"));
}

TEST(SoundTally, TheTallyCountsRecordsGapsAndNearMisses) {
  EXPECT_EQ(TallyText({18, 2, 3, 1269}),
            QStringLiteral("18 records (2 with gaps) and 3 near misses in 21:09 of sound"));
  // 59.9 s is cut to 0:59, and a count of no gaps drops the bracket.
  EXPECT_EQ(TallyText({1, 0, 1, 59.9}),
            QStringLiteral("1 record and 1 near miss in 0:59 of sound"));
  EXPECT_EQ(TallyText({0, 0, 0, 600}),
            QStringLiteral("0 records and 0 near misses in 10:00 of sound"));
}
