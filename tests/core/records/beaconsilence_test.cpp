// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/beaconsilence.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using varnock::BeaconSilence;
using varnock::BeaconSilenceText;

namespace {

using Spans = std::vector<std::pair<double, double>>;

struct SilenceCase {
  const char *name;
  Spans heard;  ///< what the decoder told, in its order
  double end;   ///< where the sound ends
  Spans silent;
};

class BeaconSilenceTest : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(BeaconSilenceTest, TellsEachSpanLongerThanAFrame) {
  const SilenceCase &c = GetParam();
  Spans told;
  BeaconSilence silence([&told](double from, double to) { told.emplace_back(from, to); });
  for (const auto &[from, to] : c.heard) silence.heard(from, to);
  silence.finish(c.end);
  EXPECT_EQ(told, c.silent);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, BeaconSilenceTest,
    ::testing::Values(
        SilenceCase{"frames one after another", {{2, 58}, {59, 115}, {116, 171}}, 175, {}},
        SilenceCase{"five frames lost in the middle",
                    {{2, 60}, {120, 178}, {180, 236}, {520, 578}},
                    580,
                    {{236, 520}}},
        // One frame lost whole leaves a span as long as that frame: said only once it is
        // longer than any frame, so the gap between two frames read is never taken for one.
        SilenceCase{"one short frame lost", {{2, 60}, {110, 170}}, 172, {}},
        SilenceCase{"nothing at the start and the end", {{90, 150}}, 300, {{0, 90}, {150, 300}}},
        SilenceCase{"nothing at all", {}, 600, {{0, 600}}},
        // A second ear tells a frame that began before the last one told had ended.
        SilenceCase{"two ears, told out of order", {{2, 60}, {100, 158}, {40, 98}}, 160, {}},
        SilenceCase{"a near miss is heard too", {{2, 60}, {61, 90}, {150, 208}}, 210, {}}),
    varnock::testing::ByCaseName());

TEST(BeaconSilenceText, SaysTheSpanInSecondsAndInUtcWhereKnown) {
  EXPECT_EQ(BeaconSilenceText(236.4, 519.2), QStringLiteral("no beacon heard from 236 s to 520 s"));
  const QDateTime start(QDate(2024, 5, 1), QTime(12, 0, 0), Qt::UTC);
  EXPECT_EQ(BeaconSilenceText(236.4, 519.2, start),
            QStringLiteral("no beacon heard from 236 s to 520 s "
                           "(2024-05-01 12:03:56 to 12:08:40 UTC)"));
  const QDateTime lateStart(QDate(2024, 5, 1), QTime(23, 58, 0), Qt::UTC);
  EXPECT_EQ(BeaconSilenceText(60, 200, lateStart),
            QStringLiteral("no beacon heard from 60 s to 200 s "
                           "(2024-05-01 23:59:00 to 2024-05-02 00:01:20 UTC)"));
}

}  // namespace
