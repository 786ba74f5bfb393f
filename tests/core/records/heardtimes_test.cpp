// SPDX-License-Identifier: GPL-3.0-or-later
// Records heard in sound find their times again at every parse; typed ones have none.
#include "records/heardtimes.h"
#include "records/fromsound.h"

#include <gtest/gtest.h>

using namespace varnock;

namespace {
const QString LineA = QStringLiteral("BJ1SAXWXWAAAUUUVVVEEEBBBDDDNNNTTT444666AAAUUUVVVXWXW");
const QString LineB = QStringLiteral("BJ1SAXWXWTTTNNNDDDBBBEEEVVVUUUAAA666444TTTNNNDDDXWXW");

FromSound at(double seconds, std::optional<QDateTime> utc = std::nullopt) {
  FromSound sound;
  sound.seconds = seconds;
  sound.utc = utc;
  sound.confidence = 1.0;
  return sound;
}
}  // namespace

TEST(HeardTimes, EachOccurrenceTakesTheNextTimeAndEveryParseStartsAgain) {
  HeardTimes times;
  times.remember(LineA, at(10));
  times.remember(LineB, at(70));
  times.remember(LineA, at(130));  // the beacon sent the same values again

  for (int parse = 0; parse < 2; ++parse) {
    times.restart();
    EXPECT_EQ(times.next(LineA)->seconds, 10);
    EXPECT_EQ(times.next(LineB)->seconds, 70);
    EXPECT_EQ(times.next(LineA)->seconds, 130);
    // A third copy was pasted by hand: it was never heard.
    EXPECT_FALSE(times.next(LineA));
    EXPECT_FALSE(times.next(LineB));
  }
  EXPECT_FALSE(times.next(QStringLiteral("BJ1SAXWXW")));
}

TEST(HeardTimeText, SecondsInTenthsAndTheUtcTimeToTheSecond) {
  const QDateTime utc(QDate(2014, 10, 17), QTime(20, 14, 42, 600), Qt::UTC);
  EXPECT_EQ(HeardTimeText(at(43.04), u'.'), QStringLiteral("43.0 s"));
  EXPECT_EQ(HeardTimeText(at(43.05 + 1e-9), u','), QStringLiteral("43,1 s"));
  EXPECT_EQ(HeardTimeText(at(43.5, utc), u'.'), QStringLiteral("43.5 s (2014-10-17 20:14:43 UTC)"));
  // A time given in another zone is told in UTC.
  EXPECT_EQ(HeardTimeText(at(0, utc.toOffsetFromUtc(3600)), u'.'),
            QStringLiteral("0.0 s (2014-10-17 20:14:43 UTC)"));
}
