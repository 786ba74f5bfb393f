// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/input/recordingname.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace varnock::audio::input {

namespace {

/// A date and time from its digits; nothing where they are no real date or time.
std::optional<QDateTime> DateTimeOf(int year, int month, int day, int hour, int minute, int second,
                                    int millisecond, Qt::TimeSpec spec) {
  const QDate date(year, month, day);
  const QTime time(hour, minute, second);
  // A second of 60 is refused by QTime. A millisecond count of 1000 is let through because
  // ReadSatDump rounds a fraction and can arrive there: .9996 gives lround(999.6) = 1000.
  if (!date.isValid() || !time.isValid() || millisecond < 0 || millisecond > 1000)
    return std::nullopt;
  // Added to the finished time rather than given to QTime, so that 1000 carries over: 18:02:45
  // becomes 18:02:46, across midnight too if need be.
  return QDateTime(date, time, spec).addMSecs(millisecond);
}

/// "20230806" and "151838" as a time.
std::optional<QDateTime> CompactDateTime(const QString &date, const QString &time,
                                         Qt::TimeSpec spec) {
  // Counts on exactly eight and six digits, which the callers' patterns guarantee: "20230806"
  // splits into 2023, 08 and 06, "151838" into 15, 18 and 38.
  return DateTimeOf(date.left(4).toInt(), date.mid(4, 2).toInt(), date.right(2).toInt(),
                    time.left(2).toInt(), time.mid(2, 2).toInt(), time.right(2).toInt(), 0, spec);
}

/// A positive frequency or rate, in `unit`s; nothing for zero or what is no number.
std::optional<double> PositiveNumber(const QString &digits, double unit = 1) {
  bool ok = false;
  const double value = digits.toDouble(&ok) * unit;
  // Written as !(value > 0) so that NaN fails as well. The finite check comes after the unit is
  // applied, as the product may overflow where the digits alone did not.
  if (!ok || !(value > 0) || !std::isfinite(value)) return std::nullopt;
  return value;
}

/// What SatDump's file endings hold.
void SatDumpFormat(const QString &ending, RecordingNameFacts &facts) {
  // An ending not listed here, such as wav, leaves both the sample format and the unsupported
  // reason unset.
  const QString lower = ending.toLower();
  if (lower == u"s8") facts.sampleFormat = QStringLiteral("ci8");
  if (lower == u"u8") facts.sampleFormat = QStringLiteral("cu8");
  if (lower == u"s16") facts.sampleFormat = QStringLiteral("ci16_le");
  if (lower == u"f32") facts.sampleFormat = QStringLiteral("cf32_le");
  if (lower == u"ziq") {
    facts.unsupported = QStringLiteral(
        "it is SatDump's compressed .ziq; record baseband as .s16 or .f32, "
        "or convert it with SatDump");
  }
}

// The head alone decides that the name is Gqrx's. Where the rest fits neither pattern, the writer
// and start time still stand and only the frequencies stay unset.
bool ReadGqrx(const QString &name, RecordingNameFacts &facts) {
  // gqrx_20230806_151838..., in UTC, whatever follows.
  static const QRegularExpression Head(QStringLiteral("^gqrx_(\\d{8})_(\\d{6})([_.].*)$"));
  // ..._428000000_200000_fc.raw: I/Q at its hardware's centre.
  static const QRegularExpression Iq(QStringLiteral("^_(\\d+)_(\\d+)_fc\\.raw$"));
  // ..._435790000.wav: audio, named after the frequency listened to.
  static const QRegularExpression Audio(QStringLiteral("^_(\\d+)\\.wav$"));
  const auto head = Head.match(name);
  // Nothing may be written to the facts before this test: ReadRecordingName hands the same object
  // to the next reader when this one declines.
  if (!head.hasMatch()) return false;
  facts.writer = QStringLiteral("Gqrx");
  facts.startUtc = CompactDateTime(head.captured(1), head.captured(2), Qt::UTC);
  // The rest keeps its leading separator, which is why both patterns below begin with an
  // underscore.
  const QString rest = head.captured(3);
  if (const auto m = Iq.match(rest); m.hasMatch()) {
    facts.iq = true;
    facts.centreHz = PositiveNumber(m.captured(1));
    facts.rateHz = PositiveNumber(m.captured(2));
    facts.sampleFormat = QStringLiteral("cf32_le");
  } else if (const auto m = Audio.match(rest); m.hasMatch()) {
    facts.tunedHz = PositiveNumber(m.captured(1));
  }
  return true;
}

bool ReadSatDump(const QString &name, RecordingNameFacts &facts) {
  // 2023-08-05_18-02-45-534..., in UTC. The milliseconds are optional; for a while
  // SatDump wrote the Unix time there instead (-1691258565.534000), whose fraction is
  // the milliseconds.
  static const QRegularExpression Head(QStringLiteral(
      "^(\\d{4})-(\\d{2})-(\\d{2})_(\\d{2})-(\\d{2})-(\\d{2})(?:-(\\d{3})|-\\d+\\.(\\d+))?"
      "([_.].*)$"));
  // ..._16000000SPS_2284000000Hz.s16: its baseband.
  static const QRegularExpression Baseband(QStringLiteral("^_(\\d+)SPS_(\\d+)Hz\\.(\\w+)$"));
  const auto head = Head.match(name);
  if (!head.hasMatch()) return false;
  facts.writer = QStringLiteral("SatDump");
  int millisecond = 0;
  // Groups 7 and 8 are alternatives of one optional part, so at most one of them is captured; with
  // neither, the milliseconds stay 0.
  if (head.hasCaptured(7)) millisecond = head.captured(7).toInt();
  if (head.hasCaptured(8))
    millisecond = int(std::lround(1000 * (QStringLiteral("0.") + head.captured(8)).toDouble()));
  // The calendar fields give the time to the second, and only the fraction of a Unix time is used:
  // -1691258565.534000 captures "534000", read as 0.534, which makes 534 ms.
  facts.startUtc =
      DateTimeOf(head.captured(1).toInt(), head.captured(2).toInt(), head.captured(3).toInt(),
                 head.captured(4).toInt(), head.captured(5).toInt(), head.captured(6).toInt(),
                 millisecond, Qt::UTC);
  const auto m = Baseband.match(head.captured(9));
  // A SatDump name without the rate and frequency part is still recognised, with its writer and
  // start time alone.
  if (!m.hasMatch()) return true;
  facts.rateHz = PositiveNumber(m.captured(1));
  facts.centreHz = PositiveNumber(m.captured(2));
  // Everything SatDump records so is baseband, its WAVs too.
  facts.iq = true;
  SatDumpFormat(m.captured(3), facts);
  return true;
}

bool ReadSdrConsole(const QString &name, RecordingNameFacts &facts) {
  // 17-Apr-2018 161252.000 28.420MHz.wav, in UTC.
  static const QRegularExpression Head(
      QStringLiteral("^(\\d{2})-([A-Za-z]{3})-(\\d{4}) (\\d{2})(\\d{2})(\\d{2})(?:\\.(\\d{3}))?"
                     "([ .].*)$"));
  static const QRegularExpression Band(QStringLiteral("^ (\\d+(?:\\.\\d+)?)MHz\\.wav$"));
  const auto head = Head.match(name);
  if (!head.hasMatch()) return false;
  static const QStringList Months = {
      QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("apr"),
      QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("aug"),
      QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
  facts.writer = QStringLiteral("SDR Console");
  const qsizetype month = Months.indexOf(head.captured(2).toLower());
  // Three letters that are no English month leave the start unset, but the name still counts as
  // SDR Console's.
  if (month >= 0) {
    facts.startUtc = DateTimeOf(head.captured(3).toInt(), int(month) + 1, head.captured(1).toInt(),
                                head.captured(4).toInt(), head.captured(5).toInt(),
                                head.captured(6).toInt(), head.captured(7).toInt(), Qt::UTC);
  }
  if (const auto m = Band.match(head.captured(8)); m.hasMatch()) {
    facts.iq = true;
    // The name gives megahertz: 28.420 becomes 28420000 Hz.
    facts.centreHz = PositiveNumber(m.captured(1), 1e6);
  }
  return true;
}

// Takes only the writer and the start from the name. The pattern is open at its end, so whatever
// follows the separator after the seconds is accepted.
bool ReadSatnogs(const QString &name, RecordingNameFacts &facts) {
  // satnogs_1234567_2024-05-01T12-00-00.ogg: the observation's number, then its start in
  // UTC.
  static const QRegularExpression Head(
      QStringLiteral("^satnogs_\\d+_(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2})-(\\d{2})-(\\d{2})[_.]"));
  const auto head = Head.match(name);
  if (!head.hasMatch()) return false;
  facts.writer = QStringLiteral("SatNOGS");
  facts.startUtc = DateTimeOf(head.captured(1).toInt(), head.captured(2).toInt(),
                              head.captured(3).toInt(), head.captured(4).toInt(),
                              head.captured(5).toInt(), head.captured(6).toInt(), 0, Qt::UTC);
  return true;
}

bool ReadSdrSharpOrHdsdr(const QString &name, RecordingNameFacts &facts) {
  // SDRSharp_20140517_123456Z_435790000Hz_IQ.wav and HDSDR_20140517_123456Z_435790kHz_RF.wav:
  // only the names with the Z of UTC; without it the time is the computer's.
  static const QRegularExpression Pattern(QStringLiteral(
      "^(SDRSharp|HDSDR)_(\\d{8})_(\\d{6})(Z?)_(\\d+(?:\\.\\d+)?)(Hz|kHz)_(IQ|AF|RF)\\.wav$"));
  const auto m = Pattern.match(name);
  if (!m.hasMatch()) return false;
  facts.writer = m.captured(1) == u"HDSDR" ? QStringLiteral("HDSDR") : QStringLiteral("SDR#");
  const auto time = CompactDateTime(m.captured(2), m.captured(3), Qt::UTC);
  if (m.captured(4) == u"Z") {
    facts.startUtc = time;
  } else if (time) {
    // The same clock reading is relabelled as local time, not converted: 12:34:56 stays 12:34:56.
    // It goes in a field of its own, so startUtc is set only where the name has the Z.
    facts.startUnzoned = QDateTime(time->date(), time->time(), Qt::LocalTime);
  }
  const auto frequency = PositiveNumber(m.captured(5), m.captured(6) == u"kHz" ? 1e3 : 1);
  // IQ and RF both count as I/Q, AF as audio. This must be set before the next statement, which
  // uses it to choose whether the frequency is the centre or the one tuned to.
  facts.iq = m.captured(7) != u"AF";
  (facts.iq ? facts.centreHz : facts.tunedHz) = frequency;
  return true;
}

}  // namespace

// The readers are tried in turn until one accepts. Their patterns are anchored at the start and
// open differently, so no name fits two; a directory left in front of the name would keep all of
// them from matching.
RecordingNameFacts ReadRecordingName(const QString &fileName) {
  RecordingNameFacts facts;
  if (ReadGqrx(fileName, facts) || ReadSatDump(fileName, facts) ||
      ReadSdrConsole(fileName, facts) || ReadSatnogs(fileName, facts) ||
      ReadSdrSharpOrHdsdr(fileName, facts))
    return facts;
  return {};
}

}  // namespace varnock::audio::input
