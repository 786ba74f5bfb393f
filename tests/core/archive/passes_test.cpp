// SPDX-License-Identifier: GPL-3.0-or-later
// Passes: records within a few minutes of each other, with the sources that heard them.
#include "archive/passes.h"

#include "rownames.h"

#include <gtest/gtest.h>

using namespace varnock::archive;

namespace {

// Each case turns minutes into a Timeline, has FindPasses split it, and compares where every pass
// starts, how many records it holds and which sources it lists. A second test builds source runs
// with addReading, one reading at a time. Both rest on runs written as first record, count and
// source id.
constexpr qint64 Minute = 60'000;

struct PassCase {
  const char *name;
  // The limit of ten minutes is inclusive: 1 to 11 stays in one pass, 1 to 12 starts another.
  std::vector<qint64> minutes;  // the records' times
  // A run may span passes, and runs of different sources may overlap.
  std::vector<SourceRun> sources;
  QList<std::pair<std::size_t, std::size_t>> passes;  // first record, count
  // One list for each pass. With runs {0, 4, 3} and {3, 1, 4}, the last pass holds records 2 and
  // 3, so it lists both sources 3 and 4.
  QList<QList<quint32>> heardBy;
};

const PassCase Cases[] = {
    {"none", {}, {}, {}, {}},
    {"one record", {5}, {{0, 1, 7}}, {{0, 1}}, {{7}}},
    {"a gap of ten minutes is within a pass", {0, 1, 11, 12}, {{0, 4, 1}}, {{0, 4}}, {{1}}},
    {"more than ten minutes apart, two passes",
     {0, 1, 12},
     {{0, 3, 1}},
     {{0, 2}, {2, 1}},
     {{1}, {1}}},
    {"a second source in one pass only",
     {0, 1, 2, 100, 101},
     {{0, 5, 1}, {1, 1, 2}},
     {{0, 3}, {3, 2}},
     {{1, 2}, {1}}},
    {"a run of one source across several passes",
     {0, 100, 200, 201},
     {{0, 4, 3}, {3, 1, 4}},
     {{0, 1}, {1, 1}, {2, 2}},
     {{3}, {3}, {3, 4}}},
};

class Passes : public ::testing::TestWithParam<PassCase> {};

TEST_P(Passes, SplitWhereRecordsLieFurtherApart) {
  const PassCase &c = GetParam();
  Timeline timeline;
  for (qint64 minute : c.minutes) timeline.timesMs.push_back(minute * Minute);
  timeline.sources = c.sources;
  const QList<Pass> passes = FindPasses(timeline);
  // Stops here on a wrong count, since the loop indexes the expected lists by the same p.
  ASSERT_EQ(passes.size(), c.passes.size());
  for (qsizetype p = 0; p < passes.size(); ++p) {
    EXPECT_EQ(passes[p].first, c.passes[p].first);
    EXPECT_EQ(passes[p].count, c.passes[p].second);
    EXPECT_EQ(passes[p].firstMs, timeline.timesMs[passes[p].first]);
    EXPECT_EQ(passes[p].lastMs, timeline.timesMs[passes[p].first + passes[p].count - 1]);
    EXPECT_EQ(passes[p].sources, c.heardBy[p]);
  }
}

INSTANTIATE_TEST_SUITE_P(Archive, Passes, ::testing::ValuesIn(Cases),
                         varnock::testing::ByCaseName());

}  // namespace

TEST(TimelineReadings, RunsOfOneSourceGrowAndTwoSourcesKeepTwoRuns) {
  Timeline timeline;
  for (quint32 record = 0; record < 5; ++record) timeline.addReading(record, 1);
  timeline.addReading(4, 2);  // the last record heard twice
  // Source 1 ended at record 4, so its run grows to six records although source 2's run was begun
  // after it.
  timeline.addReading(5, 1);
  timeline.addReading(5, 2);
  timeline.addReading(5, 2);  // the same reading again changes nothing
  // Source 1 last heard record 5, so this starts a new run, {8, 1, 1}, instead of stretching the
  // old one over the gap.
  timeline.addReading(8, 1);  // records 6 and 7 were heard by no one known
  EXPECT_EQ(timeline.sources, (std::vector<SourceRun>{{0, 6, 1}, {4, 2, 2}, {8, 1, 1}}));
}
