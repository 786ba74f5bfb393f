// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/framescanner.h"
#include "beaconlines.h"
#include "records/telemetryline.h"

#include <gtest/gtest.h>

using namespace varnock;
using varnock::testing::FiveGoodLines;

namespace {

// What the scanner reported, in order: complete frames laid out as record lines, and the lengths
// of those cut short.
struct Found {
  QStringList frames;
  QList<qsizetype> cutShort;
};

// One scanner takes all the pieces, so a frame may begin in one and end in a later one.
Found scan(const QStringList &pieces) {
  Found found;
  FrameScanner scanner({
      [&found](const QString &frame, qint64) { found.frames << FormatRecordLine(frame); },
      [&found](qsizetype length, qint64) { found.cutShort << length; },
  });
  qint64 line = 1;
  for (const QString &piece : pieces) scanner.feed(piece, line++);
  return found;
}

// The first frame is split between pieces and partly in lower case; the second has no spaces.
// Before it, "bj" and "bj1sB" are false starts, which must neither hide the real call sign nor
// count as cut short.
TEST(FrameScanner, FindsFramesAnywhereInRunningText) {
  const QString first = FiveGoodLines()[0];
  const QString second = FiveGoodLines()[1];
  const Found found = scan({"cq cq de " + first.left(30).toLower(), first.mid(30) + " 5nn bjbj1s",
                            "BBJ1" + second.mid(3).remove(u' ') + "73"});
  EXPECT_EQ(found.frames, QStringList({first, second}));
  EXPECT_TRUE(found.cutShort.isEmpty());
}

TEST(FrameScanner, AFrameThatLostAGroupIsCutShortByTheNextCallSign) {
  const QString lost = QString(FiveGoodLines()[0]).remove(12, 4);
  // The four characters removed are a group of three and its space. Spaces are not counted, so 52
  // less 3 gives 49. The call sign at the end opens a frame that is reported neither way.
  const Found found = scan({lost + " " + FiveGoodLines()[1] + " BJ1SA XW"});
  EXPECT_EQ(found.frames, QStringList({FiveGoodLines()[1]}));
  EXPECT_EQ(found.cutShort, QList<qsizetype>({49}));
}

TEST(FrameScanner, AFrameMayEndInWhatLooksLikeACallSign) {
  // Noise can end a frame in "BJ1S"; the next character decides.
  QString ending = FiveGoodLines()[0];
  ending.replace(ending.size() - 5, 5, QStringLiteral("BJ 1S"));
  EXPECT_EQ(scan({ending + " 5nn"}).frames,
            QStringList({FormatRecordLine(QString(ending).remove(u' '))}));
  // The A completes a call sign, so the frame ends before its "BJ1S": 52 less 4 is 48.
  EXPECT_EQ(scan({ending + "A"}).cutShort, QList<qsizetype>({48}));
}

TEST(NormalizedLine, KeepsOnlyWhatItNeeds) {
  NormalizedLine line;
  line.append(u"bj1");
  line.append(u"sa ");
  EXPECT_TRUE(line.startsWithCallSign());
  line.append(QString(1 << 20, u'x'));
  EXPECT_EQ(line.length(), 5 + (1 << 20));
  // The length goes on counting while the stored text stops one character past a full line, enough
  // to show that it is too long.
  EXPECT_EQ(line.text().size(), TelemetryLineLength + 1);
  EXPECT_FALSE(line.isTelemetry());
  line.clear();
  line.append(u"73 de bj1sa");
  EXPECT_FALSE(line.startsWithCallSign());
  // Once the start cannot be the call sign, the rest is not stored.
  EXPECT_LT(line.text().size(), 5);
}

}  // namespace
