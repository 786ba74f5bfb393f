// SPDX-License-Identifier: GPL-3.0-or-later
// A channel over a stretch of the archive: decoded from the records' codes when read,
// and the same whether it comes from the day blocks or from the records themselves.
#include "archive/timeline.h"

#include "archive/dayblocks.h"
#include "archive/schema.h"
#include "archivetesting.h"
#include "decoding/channels.h"
#include "decoding/decodefield.h"
#include "records/telemetryline.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace varnock;
using namespace varnock::archive;
using namespace varnock::testing;

namespace {

const qint64 Day1 = Utc(2026, 3, 1, 0, 0);
const Source Radio = Input(QStringLiteral("USB Audio CODEC Analog Stereo"));

/// Codes a decoder never sends but a pasted log may hold, beside ordinary ones.
const QList<QStringList> OddLines = {
    {"TTT", "TTA", "AUV", "AUV", "EEE", "AUE", "TAT", "NNN", "AAA", "TTE", "AUV", "ETT", "T4T"},
    {"AAA", "TAT", "TAV", "4.6", "_4_", "-12", "...", "X12", "???", "4?6", "a.u", "ETT", "NNN"},
    {"111", "ATT", "X12", "999", "TTT", "DDD", "T4T", "N4D", "6B6", "ÄÖÜ", "E6E", "ETT", "B?T"},
};

using TimelineFromArchive = ArchiveInFolder;

std::vector<float> valuesOf(const Timeline &timeline, int channel) {
  return ChartValues(channel, timeline.channels.value(channel));
}

bool sameValues(const std::vector<float> &a, const std::vector<float> &b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
  }
  return true;
}

QList<int> allChannels() {
  QList<int> channels;
  for (int k = 0; k < ChannelCount; ++k) channels << k;
  return channels;
}

TEST_F(TimelineFromArchive, EachCodeDecodesAsTheValueBoxDecodesIt) {
  for (qsizetype i = 0; i < OddLines.size(); ++i) {
    store(Heard(varnock::testing::NormalizedLine(OddLines[i]), Day1 + i * 60'000, Radio, i * 60.0));
  }
  const auto read = m_archive->timeline(Day1, Day1 + 3'600'000, allChannels());
  ASSERT_FALSE(ProblemIn(read));
  const Timeline &timeline = std::get<Timeline>(read);
  ASSERT_EQ(timeline.timesMs.size(), std::size_t(OddLines.size()));
  for (int k = 0; k < ChannelCount; ++k) {
    const std::vector<float> values = valuesOf(timeline, k);
    for (qsizetype i = 0; i < OddLines.size(); ++i) {
      const QString &code = OddLines[i][k];
      const FieldDecoding expected = DecodeField(k, code, u',');
      const FieldDecoding decoded =
          DecodeCodeAt(k, timeline.channels.value(k), std::size_t(i), u',');
      EXPECT_EQ(decoded, expected) << "channel " << k << ", code " << code.toStdString();
      const float drawn = values[std::size_t(i)];
      if (expected.number) {
        EXPECT_EQ(drawn, float(*expected.number))
            << "channel " << k << ", code " << code.toStdString();
      } else {
        EXPECT_TRUE(std::isnan(drawn)) << "channel " << k << ", code " << code.toStdString();
      }
    }
  }
}

TEST_F(TimelineFromArchive, ADayBlockNeverDisagreesWithTheRecords) {
  // Three days, the middle one with a frame two sources heard.
  for (int day = 0; day < 3; ++day) {
    for (int i = 0; i < 4; ++i) {
      store(Heard(FrameLine(day * 10 + i), Day1 + day * DayMilliseconds + i * 60'000, Radio,
                  i * 60.0));
    }
  }
  store(Heard(FrameLine(11), Day1 + DayMilliseconds + 60'000 + 700,
              Recording(QStringLiteral("pass.wav"), "pass"), 60));
  Database &db = m_archive->database();
  EXPECT_EQ(db.queryInteger("SELECT count(*) FROM day_block WHERE stale = 1"), 3);
  const QList<int> channels = {2, 4};
  auto read = [&] {
    return std::get<Timeline>(m_archive->timeline(Day1, Day1 + 3 * DayMilliseconds, channels));
  };
  const Timeline fromRecords = read();
  ASSERT_FALSE(m_archive->rebuildStaleDays());
  EXPECT_EQ(db.queryInteger("SELECT count(*) FROM day_block WHERE stale = 0"), 3);
  const Timeline before = read();
  ASSERT_EQ(before.timesMs.size(), 12u);
  // The receiver heard every record, across the days; the recording one of day 2.
  EXPECT_EQ(before.sources, (std::vector<SourceRun>{{0, 12, 1}, {5, 1, 2}}));
  EXPECT_EQ(before.timesMs, fromRecords.timesMs);
  EXPECT_EQ(before.sources, fromRecords.sources);
  EXPECT_TRUE(sameValues(valuesOf(before, 4), valuesOf(fromRecords, 4)));

  // Another program changes a record's line behind the archive's back: its day turns
  // stale, and is read from the records until its block is built again.
  const QString changed = FrameLine(99);
  Statement update = db.prepare("UPDATE record SET line = ?1 WHERE utc_ms = ?2");
  update.bindText(1, changed).bindInt(2, Day1 + DayMilliseconds + 2 * 60'000).run();
  EXPECT_EQ(db.queryInteger("SELECT count(*) FROM day_block WHERE stale = 1"), 1);
  const Timeline stale = read();
  std::vector<float> expected = valuesOf(before, 4);
  expected[6] = float(*DecodeField(4, TelemetryFieldCode(changed, 4), u'.').number);
  EXPECT_TRUE(sameValues(valuesOf(stale, 4), expected));
  EXPECT_EQ(stale.timesMs, before.timesMs);
  EXPECT_EQ(stale.sources, before.sources);

  ASSERT_FALSE(m_archive->rebuildStaleDays());
  EXPECT_EQ(db.queryInteger("SELECT count(*) FROM day_block WHERE stale = 0"), 3);
  const Timeline rebuilt = read();
  EXPECT_TRUE(sameValues(valuesOf(rebuilt, 4), expected));
  EXPECT_TRUE(sameValues(valuesOf(rebuilt, 2), valuesOf(stale, 2)));

  // A block cut short, as a damaged disk might leave it, is not used.
  ASSERT_TRUE(db.exec("UPDATE day_codes SET codes = x'0000' WHERE channel = 4"));
  EXPECT_TRUE(sameValues(valuesOf(read(), 4), expected));
}

TEST_F(TimelineFromArchive, TheRangeCutsWithinADay) {
  for (int i = 0; i < 10; ++i) store(Heard(FrameLine(i), Day1 + i * 60'000, Radio, i * 60.0));
  const auto read = m_archive->timeline(Day1 + 2 * 60'000, Day1 + 5 * 60'000, {2});
  const Timeline &timeline = std::get<Timeline>(read);
  EXPECT_EQ(timeline.timesMs,
            std::vector<qint64>({Day1 + 120'000, Day1 + 180'000, Day1 + 240'000, Day1 + 300'000}));
  EXPECT_EQ(timeline.channels.value(2).codes.size(), 4u);
  EXPECT_EQ(timeline.sources, (std::vector<SourceRun>{{0, 4, 1}}));
}

}  // namespace
