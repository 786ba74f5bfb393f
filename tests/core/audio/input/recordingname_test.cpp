// SPDX-License-Identifier: GPL-3.0-or-later
// What recorders' file names say: the time (UTC only where the recorder writes UTC), the
// frequency, the rate and the sample format; nothing from names that only look so.
#include "audio/input/recordingname.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <optional>

using varnock::audio::input::ReadRecordingName;
using varnock::testing::ByCaseName;

namespace {

// Runs file names through ReadRecordingName and compares the facts it returns with tables. The
// first suite checks a whole set of facts for a name, the second the UTC start alone, against a
// QDateTime. A null, zero or invalid value in a table means that the fact must be absent, not that
// it goes unchecked. OrNone and Iso bring table values and results into forms that compare
// directly.
struct NameCase {
  const char *name;
  const char *fileName;
  // Empty where the name follows no known recorder's pattern.
  const char *writer;
  const char *startUtc;      ///< ISO 8601 with milliseconds; nullptr: none
  const char *startUnzoned;  ///< the same, for a time of no zone
  bool iq;
  double centreHz;  ///< 0: none
  // A name that marks sound gives its frequency here, one that marks I/Q gives it as centreHz:
  // 435790000 in a sound name is expected as a tuned 435.79e6 with no centre.
  double tunedHz;
  double rateHz;
  // Follows from the suffix where that settles it, as .s16 gives ci16_le and .u8 gives cu8; empty
  // for the WAV rows.
  const char *sampleFormat;
  // Last and false by default, so that rows leave it out; the one row that sets it still expects
  // its writer, start, centre and rate.
  bool unsupported = false;
};

class RecordingNameCase : public ::testing::TestWithParam<NameCase> {};

// Zero stands for an absent number, and a literal zero in a name must be absent too: the row with
// "_0_250000_fc" expects no centre frequency, not one of 0 Hz.
std::optional<double> OrNone(double value) {
  return value > 0 ? std::optional<double>(value) : std::nullopt;
}

// An absent time gives a null QString, which compares equal to the empty text that the test makes
// from a null table entry.
QString Iso(const std::optional<QDateTime> &time) {
  return time ? time->toString(Qt::ISODateWithMs) : QString();
}

TEST_P(RecordingNameCase, SaysWhatTheNameHolds) {
  const NameCase &c = GetParam();
  const auto facts = ReadRecordingName(QString::fromUtf8(c.fileName));
  EXPECT_EQ(facts.writer, QString::fromUtf8(c.writer));
  EXPECT_EQ(Iso(facts.startUtc), QString::fromUtf8(c.startUtc ? c.startUtc : ""));
  if (facts.startUtc) {
    EXPECT_EQ(facts.startUtc->timeSpec(), Qt::UTC);
  }
  // The pattern prints no zone, as the name gave none: 123456 without a Z must arrive here as
  // 12:34:56 and leave startUtc empty.
  EXPECT_EQ(facts.startUnzoned
                ? facts.startUnzoned->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
                : QString(),
            QString::fromUtf8(c.startUnzoned ? c.startUnzoned : ""));
  EXPECT_EQ(facts.iq, c.iq);
  // Compared exactly, so the unit in the name must not leave a rounding error: 435.800MHz,
  // 435800kHz and 435800000Hz all have to give 435.8e6.
  EXPECT_EQ(facts.centreHz, OrNone(c.centreHz));
  EXPECT_EQ(facts.tunedHz, OrNone(c.tunedHz));
  EXPECT_EQ(facts.rateHz, OrNone(c.rateHz));
  EXPECT_EQ(facts.sampleFormat, QString::fromUtf8(c.sampleFormat));
  // The table fixes only whether a reason is given, not its wording.
  EXPECT_EQ(!facts.unsupported.isEmpty(), c.unsupported);
}

// In the row with a Unix time, 1691258565.534 s is 18:02:45.534 on the same day, so clock and
// count agree and the count adds the milliseconds. The row with month 13 loses its start alone;
// writer, centre and rate are still expected.
INSTANTIATE_TEST_SUITE_P(
    Names, RecordingNameCase,
    ::testing::Values(
        NameCase{"gqrx I/Q", "gqrx_20230806_151838_435800000_250000_fc.raw", "Gqrx",
                 "2023-08-06T15:18:38.000Z", nullptr, true, 435.8e6, 0, 250000, "cf32_le"},
        NameCase{"gqrx audio", "gqrx_20230806_151838_435790000.wav", "Gqrx",
                 "2023-08-06T15:18:38.000Z", nullptr, false, 0, 435.79e6, 0, ""},
        NameCase{"gqrx with a date that is none", "gqrx_20231306_151838_435800000_250000_fc.raw",
                 "Gqrx", nullptr, nullptr, true, 435.8e6, 0, 250000, "cf32_le"},
        NameCase{"SatDump 16-bit with milliseconds",
                 "2023-08-05_18-02-45-534_250000SPS_435800000Hz.s16", "SatDump",
                 "2023-08-05T18:02:45.534Z", nullptr, true, 435.8e6, 0, 250000, "ci16_le"},
        NameCase{"SatDump with the Unix time",
                 "2023-08-05_18-02-45-1691258565.534000_2400000SPS_435800000Hz.f32", "SatDump",
                 "2023-08-05T18:02:45.534Z", nullptr, true, 435.8e6, 0, 2.4e6, "cf32_le"},
        NameCase{"SatDump without milliseconds", "2023-08-05_08-02-00_1000000SPS_435790000Hz.u8",
                 "SatDump", "2023-08-05T08:02:00.000Z", nullptr, true, 435.79e6, 0, 1e6, "cu8"},
        NameCase{"SatDump WAV", "2023-08-05_08-02-00_96000SPS_435790000Hz.wav", "SatDump",
                 "2023-08-05T08:02:00.000Z", nullptr, true, 435.79e6, 0, 96000, ""},
        NameCase{"SatDump compressed", "2023-08-05_08-02-00_96000SPS_435790000Hz.ziq", "SatDump",
                 "2023-08-05T08:02:00.000Z", nullptr, true, 435.79e6, 0, 96000, "", true},
        NameCase{"SDR Console", "17-Apr-2018 161252.000 435.800MHz.wav", "SDR Console",
                 "2018-04-17T16:12:52.000Z", nullptr, true, 435.8e6, 0, 0, ""},
        NameCase{"SatNOGS", "satnogs_1234567_2024-05-01T12-00-00.ogg", "SatNOGS",
                 "2024-05-01T12:00:00.000Z", nullptr, false, 0, 0, 0, ""},
        NameCase{"SDR# in UTC", "SDRSharp_20140517_123456Z_435800000Hz_IQ.wav", "SDR#",
                 "2014-05-17T12:34:56.000Z", nullptr, true, 435.8e6, 0, 0, ""},
        NameCase{"SDR# audio in local time", "SDRSharp_20140517_123456_435790000Hz_AF.wav", "SDR#",
                 nullptr, "2014-05-17T12:34:56.000", false, 0, 435.79e6, 0, ""},
        NameCase{"HDSDR in UTC", "HDSDR_20140517_123456Z_435800kHz_RF.wav", "HDSDR",
                 "2014-05-17T12:34:56.000Z", nullptr, true, 435.8e6, 0, 0, ""},
        NameCase{"a pass named by hand", "pass-2014-10-17.wav", "", nullptr, nullptr, false, 0, 0,
                 0, ""},
        NameCase{"a frequency of zero", "gqrx_20230806_151838_0_250000_fc.raw", "Gqrx",
                 "2023-08-06T15:18:38.000Z", nullptr, true, 0, 0, 250000, "cf32_le"}),
    ByCaseName());

/// The start alone, as a sound recording takes it from its name: from the head of the
/// name, whatever follows.
struct StartCase {
  const char *name;
  QString fileName;
  QDateTime start;  ///< invalid: none
};

class RecordingStartFromName : public ::testing::TestWithParam<StartCase> {};

TEST_P(RecordingStartFromName, ReadsTheTimeRecordersWriteIntoTheirNames) {
  const StartCase &c = GetParam();
  const std::optional<QDateTime> start = ReadRecordingName(c.fileName).startUtc;
  if (!c.start.isValid()) {
    // The message is built only when the check fails, which is when start holds a value, so the
    // dereference is valid.
    EXPECT_FALSE(start.has_value()) << start->toString(Qt::ISODateWithMs).toStdString();
    return;
  }
  ASSERT_TRUE(start.has_value());
  // QDateTime compares instants, so a local time for the same moment would pass here; the check of
  // the time spec below rules that out.
  EXPECT_EQ(*start, c.start);
  EXPECT_EQ(start->timeSpec(), Qt::UTC);
}

const QDateTime Noon(QDate(2024, 5, 1), QTime(12, 0, 0), Qt::UTC);

// Impossible dates must give no start instead of rolling over: 31 February 2024 would otherwise
// become 2 March. The last row holds a valid date and time, but in no recorder's pattern.
INSTANTIATE_TEST_SUITE_P(
    Recorders, RecordingStartFromName,
    ::testing::Values(
        StartCase{"gqrx", QStringLiteral("gqrx_20240501_120000_145980000.wav"), Noon},
        StartCase{"SDR Console", QStringLiteral("01-May-2024 120000.000 435.790MHz.wav"), Noon},
        StartCase{"SDR Console with milliseconds",
                  QStringLiteral("01-May-2024 120000.250 435.790MHz.wav"), Noon.addMSecs(250)},
        StartCase{"SatDump", QStringLiteral("2024-05-01_12-00-00-000_435790000Hz.wav"), Noon},
        StartCase{"SatDump without milliseconds",
                  QStringLiteral("2024-05-01_12-00-00_48000SPS_435790000Hz.wav"), Noon},
        StartCase{"SatNOGS", QStringLiteral("satnogs_1234567_2024-05-01T12-00-00.ogg"), Noon},
        StartCase{"no time in it", QStringLiteral("pass.wav"), {}},
        StartCase{"an impossible date", QStringLiteral("gqrx_20240231_120000_145980000.wav"), {}},
        StartCase{"an impossible hour", QStringLiteral("2024-05-01_25-00-00_x.wav"), {}},
        StartCase{"no such month", QStringLiteral("01-Foo-2024 120000.000 435.790MHz.wav"), {}},
        StartCase{"digits that are no recorder's", QStringLiteral("20240501_120000.wav"), {}}),
    ByCaseName());

}  // namespace
