// SPDX-License-Identifier: GPL-3.0-or-later
// The chart in words, as a screen reader reads it beside the chart.
#include "records/chartsummary.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <limits>

using namespace varnock;

namespace {

// A record without a value, which is not the same as a value of 0: that one still counts as a
// value.
constexpr std::optional<double> Gap = std::nullopt;

// One row of the table: a channel, its values from record 1 on, and the exact sentence expected.
// The separator stands last with a default, so only rows with a decimal comma spell it out.
struct Case {
  const char *name;
  ChannelIndex channel;
  QList<std::optional<double>> values;
  const char16_t *summary;
  char16_t separator = u'.';
};

// Makes values for records 1 to count, numbered from 1 as the summary numbers them, with a gap at
// each record listed. The values run through 20 to 26 by the remainder of 7, so an extreme comes
// back every seven records: 100 records without gaps hold 20 at 7, 14, 21 and on to 98, fourteen
// times.
QList<std::optional<double>> temperatures(int count, QList<int> gaps = {}) {
  QList<std::optional<double>> values;
  for (int record = 1; record <= count; ++record) {
    values << (gaps.contains(record) ? Gap : std::optional<double>(20 + record % 7));
  }
  return values;
}

// The last row shows how long lists are counted. Its ten gaps form eight runs; the first four are
// named, and "6 more" counts the records left (10, 12, 14, 16, 17 and 18), not the four runs. The
// lowest value is left with 13 records, since the gap at 14 takes one of the fourteen: four are
// named and 9 more remain.
const Case Cases[] = {
    {"no records", 2, {}, u"Transponder Temperature: no records."},
    {"one record",
     3,
     {123.0},
     u"Beacon RF Output Power over 1 record: 123 mW in record 1; "
     u"every record has a value."},
    {"rising",
     2,
     {21.0, 22.0, 23.0, 24.0, 25.0},
     u"Transponder Temperature over 5 records: lowest 21 C in record 1, highest 25 C in "
     u"record 5; every record has a value."},
    {"the same value throughout",
     5,
     {125.0, 125.0, 125.0},
     u"Receiver Power Supply Curr over 3 records: 125 mA in records 1 to 3; every record has a "
     u"value."},
    {"extremes held by several records",
     2,
     {-13.0, 20.0, -13.0, 20.0, -13.0, 5.0},
     u"Transponder Temperature over 6 records: lowest -13 C in records 1, 3 and 5, highest 20 C "
     u"in records 2 and 4; every record has a value."},
    {"gaps alone and in a run",
     4,
     {5.55, Gap, 5.5, Gap, Gap, Gap, 6.0},
     u"Beacon Power Supply Volts over 7 records: lowest 5.5 V in record 3, highest 6 V in "
     u"record 7; no value in records 2 and 4 to 6."},
    {"no record has a value",
     7,
     {Gap, Gap},
     u"Transponder RF Output Power over 2 records: "
     u"no record has a value."},
    {"values that are not finite are gaps",
     8,
     {std::numeric_limits<double>::infinity(), 40.0, std::numeric_limits<double>::quiet_NaN()},
     u"Transponder PA Curr over 3 records: 40 mA in record 2; no value in records 1 and 3."},
    {"comma separator",
     12,
     {0.4, 0.43},
     u"FM Dig S/F Transponder Volts over 2 records: lowest 0,4 V in record 1, highest 0,43 V in "
     u"record 2; every record has a value.",
     u','},
    {"no blank kept at the end of a caption",
     9,
     {0.0},
     u"Linear Transponder Up Conv over 1 record: 0 mA in record 1; every record has a value."},
    {"five runs are all named", 2, temperatures(10, {1, 3, 5, 7, 9}),
     u"Transponder Temperature over 10 records: lowest 21 C in record 8, highest 26 C in record 6; "
     u"no value in records 1, 3, 5, 7 and 9."},
    {"a long list is cut short", 2, temperatures(100, {2, 4, 6, 8, 10, 12, 14, 16, 17, 18}),
     u"Transponder Temperature over 100 records: lowest 20 C in records 7, 21, 28, 35 and 9 "
     u"more, highest 26 C in records 13, 20, 27, 34 and 9 more; no value in records 2, 4, 6, 8 "
     u"and 6 more."},
};

class ChartSummaryCase : public ::testing::TestWithParam<Case> {};

TEST_P(ChartSummaryCase, SaysWhatTheChartShows) {
  const Case &c = GetParam();
  // The whole sentence is compared, so a changed caption, unit, number format or plural fails here
  // too.
  EXPECT_EQ(ChartSummary(c.channel, c.values, QChar(c.separator)), QString::fromUtf16(c.summary));
}

INSTANTIATE_TEST_SUITE_P(Charts, ChartSummaryCase, ::testing::ValuesIn(Cases),
                         varnock::testing::ByCaseName());

}  // namespace

namespace {

// Like Case, but the summary places records by their time instead of their number.
struct TimeCase {
  const char *name;
  ChannelIndex channel;
  QList<std::optional<double>> values;  // a minute apart from 2026-01-04 10:20 UTC
  const char16_t *summary;
  char16_t separator = u'.';
};

// Over time, a repeated extreme is told by its first time and a count: 7.5 V at minutes 0, 3 and 5
// reads as 10:20 and 2 more times. Gaps are counted, not listed.
const TimeCase TimeCases[] = {
    {"no records", 4, {}, u"Beacon Power Supply Volts: no records in this range."},
    {"one record",
     4,
     {7.56},
     u"Beacon Power Supply Volts over 1 record from 2026-01-04 10:20 UTC to 2026-01-04 10:20 "
     u"UTC: always 7.56 V; every record has a value."},
    {"the lowest heard again, a gap",
     4,
     {7.5, 7.6, Gap, 7.5, 7.7, 7.5},
     u"Beacon Power Supply Volts over 6 records from 2026-01-04 10:20 UTC to 2026-01-04 10:25 "
     u"UTC: lowest 7.5 V at 2026-01-04 10:20 UTC and 2 more times, highest 7.7 V at "
     u"2026-01-04 10:24 UTC; no value in 1 record."},
    {"twice the highest, a comma",
     2,
     {-3.5, 12.25, 12.25},
     u"Transponder Temperature over 3 records from 2026-01-04 10:20 UTC to 2026-01-04 10:22 UTC: "
     u"lowest -3,5 C at 2026-01-04 10:20 UTC, highest 12,25 C at 2026-01-04 10:21 UTC and once "
     u"more; every record has a value.",
     u','},
    {"no value at all",
     5,
     {Gap, Gap},
     u"Receiver Power Supply Curr over 2 records from 2026-01-04 10:20 UTC to 2026-01-04 10:21 "
     u"UTC: no record has a value."},
};

class TimeChartSummaryCase : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeChartSummaryCase, ReadsAsTheMainChartsSummaryOverTime) {
  const TimeCase &c = GetParam();
  const qint64 start = QDateTime(QDate(2026, 1, 4), QTime(10, 20), Qt::UTC).toMSecsSinceEpoch();
  std::vector<qint64> times;
  // One time for each value, 60,000 ms apart, so index 4 is 10:24. The two lists must be equally
  // long, because the lambda below finds a value by the index of its time.
  for (qsizetype i = 0; i < c.values.size(); ++i) times.push_back(start + i * 60'000);
  EXPECT_EQ(TimeChartSummary(
                c.channel, times, [&](std::size_t i) { return c.values[qsizetype(i)]; },
                QChar(c.separator)),
            QString::fromUtf16(c.summary));
}

INSTANTIATE_TEST_SUITE_P(Charts, TimeChartSummaryCase, ::testing::ValuesIn(TimeCases),
                         varnock::testing::ByCaseName());

}  // namespace
