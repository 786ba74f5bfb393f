// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/input/recordingstart.h"
#include "rownames.h"

#include <gtest/gtest.h>

using varnock::audio::input::RecordingStartFromName;

namespace {

// One row of the table: a file name and the instant expected from it. A row whose start is left as
// {} holds an invalid QDateTime and so demands that nothing is read.
struct NameCase {
  const char *name;
  QString fileName;
  QDateTime start;  ///< invalid: none
};

class RecordingStartFromNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(RecordingStartFromNameTest, ReadsTheTimeRecordersWriteIntoTheirNames) {
  const NameCase &c = GetParam();
  const std::optional<QDateTime> start = RecordingStartFromName(c.fileName);
  if (!c.start.isValid()) {
    // The message dereferences start, yet it is built only when the expectation fails, which is
    // exactly when start holds a value.
    EXPECT_FALSE(start.has_value()) << start->toString(Qt::ISODateWithMs).toStdString();
    return;
  }
  // Asserts rather than expects, so that the dereferences below are not reached with an empty
  // optional.
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(*start, c.start);
  // QDateTime equality compares instants, so a local time naming the same moment would pass the
  // line above; the time spec needs its own check.
  EXPECT_EQ(start->timeSpec(), Qt::UTC);
}

// Rows with a valid time share this instant, so differing spellings must agree; the milliseconds
// row adds 250 ms to show the fraction is kept.
const QDateTime Noon(QDate(2024, 5, 1), QTime(12, 0, 0), Qt::UTC);

INSTANTIATE_TEST_SUITE_P(
    Recorders, RecordingStartFromNameTest,
    ::testing::Values(
        NameCase{"gqrx", QStringLiteral("gqrx_20240501_120000_145980000.wav"), Noon},
        NameCase{"SDR Console", QStringLiteral("01-May-2024 120000.000 435.790MHz.wav"), Noon},
        NameCase{"SDR Console with milliseconds",
                 QStringLiteral("01-May-2024 120000.250 435.790MHz.wav"), Noon.addMSecs(250)},
        NameCase{"SatDump", QStringLiteral("2024-05-01_12-00-00-000_435790000Hz.wav"), Noon},
        NameCase{"SatDump without milliseconds",
                 QStringLiteral("2024-05-01_12-00-00_48000SPS_435790000Hz.wav"), Noon},
        NameCase{"SatNOGS", QStringLiteral("satnogs_1234567_2024-05-01T12-00-00.ogg"), Noon},
        NameCase{"no time in it", QStringLiteral("pass.wav"), {}},
        NameCase{"an impossible date", QStringLiteral("gqrx_20240231_120000_145980000.wav"), {}},
        NameCase{"an impossible hour", QStringLiteral("2024-05-01_25-00-00_x.wav"), {}},
        NameCase{"no such month", QStringLiteral("01-Foo-2024 120000.000 435.790MHz.wav"), {}},
        NameCase{"digits that are no recorder's", QStringLiteral("20240501_120000.wav"), {}}),
    varnock::testing::ByCaseName());

}  // namespace
