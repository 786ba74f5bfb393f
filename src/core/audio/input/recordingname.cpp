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
  if (!date.isValid() || !time.isValid() || millisecond < 0 || millisecond > 1000)
    return std::nullopt;
  return QDateTime(date, time, spec).addMSecs(millisecond);
}

/// "20230806" and "151838" as a time.
std::optional<QDateTime> CompactDateTime(const QString &date, const QString &time,
                                         Qt::TimeSpec spec) {
  return DateTimeOf(date.left(4).toInt(), date.mid(4, 2).toInt(), date.right(2).toInt(),
                    time.left(2).toInt(), time.mid(2, 2).toInt(), time.right(2).toInt(), 0, spec);
}

/// A positive frequency or rate, in `unit`s; nothing for zero or what is no number.
std::optional<double> PositiveNumber(const QString &digits, double unit = 1) {
  bool ok = false;
  const double value = digits.toDouble(&ok) * unit;
  if (!ok || !(value > 0) || !std::isfinite(value)) return std::nullopt;
  return value;
}

/// What SatDump's file endings hold.
void SatDumpFormat(const QString &ending, RecordingNameFacts &facts) {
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

bool ReadGqrx(const QString &name, RecordingNameFacts &facts) {
  // gqrx_20230806_151838_428000000_200000_fc.raw: I/Q at its hardware's centre, in UTC.
  static const QRegularExpression Iq(
      QStringLiteral("^gqrx_(\\d{8})_(\\d{6})_(\\d+)_(\\d+)_fc\\.raw$"));
  // gqrx_20230806_151838_435790000.wav: audio, named after the frequency listened to.
  static const QRegularExpression Audio(QStringLiteral("^gqrx_(\\d{8})_(\\d{6})_(\\d+)\\.wav$"));
  if (const auto m = Iq.match(name); m.hasMatch()) {
    facts.writer = QStringLiteral("Gqrx");
    facts.iq = true;
    facts.startUtc = CompactDateTime(m.captured(1), m.captured(2), Qt::UTC);
    facts.centreHz = PositiveNumber(m.captured(3));
    facts.rateHz = PositiveNumber(m.captured(4));
    facts.sampleFormat = QStringLiteral("cf32_le");
    return true;
  }
  if (const auto m = Audio.match(name); m.hasMatch()) {
    facts.writer = QStringLiteral("Gqrx");
    facts.startUtc = CompactDateTime(m.captured(1), m.captured(2), Qt::UTC);
    facts.tunedHz = PositiveNumber(m.captured(3));
    return true;
  }
  return false;
}

bool ReadSatDump(const QString &name, RecordingNameFacts &facts) {
  // 2023-08-05_18-02-45-534_16000000SPS_2284000000Hz.s16, in UTC. The milliseconds are
  // optional; for a while SatDump wrote the Unix time there instead
  // (-1691258565.534000), whose fraction is the milliseconds.
  static const QRegularExpression Pattern(QStringLiteral(
      "^(\\d{4})-(\\d{2})-(\\d{2})_(\\d{2})-(\\d{2})-(\\d{2})(?:-(\\d{1,4})|-\\d+\\.(\\d+))?"
      "_(\\d+)SPS_(\\d+)Hz\\.(\\w+)$"));
  const auto m = Pattern.match(name);
  if (!m.hasMatch()) return false;
  facts.writer = QStringLiteral("SatDump");
  int millisecond = 0;
  if (m.hasCaptured(7)) millisecond = m.captured(7).toInt();
  if (m.hasCaptured(8))
    millisecond = int(std::lround(1000 * (QStringLiteral("0.") + m.captured(8)).toDouble()));
  facts.startUtc = DateTimeOf(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                              m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                              millisecond, Qt::UTC);
  facts.rateHz = PositiveNumber(m.captured(9));
  facts.centreHz = PositiveNumber(m.captured(10));
  // Everything SatDump records is baseband, its WAVs too.
  facts.iq = true;
  SatDumpFormat(m.captured(11), facts);
  return true;
}

bool ReadSdrConsole(const QString &name, RecordingNameFacts &facts) {
  // 17-Apr-2018 161252.000 28.420MHz.wav: the computer's clock, whatever its zone.
  static const QRegularExpression Pattern(
      QStringLiteral("^(\\d{2})-([A-Za-z]{3})-(\\d{4}) (\\d{2})(\\d{2})(\\d{2})(?:\\.(\\d{3}))? "
                     "(\\d+(?:\\.\\d+)?)MHz\\.wav$"));
  const auto m = Pattern.match(name);
  if (!m.hasMatch()) return false;
  static const QStringList Months = {
      QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("apr"),
      QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("aug"),
      QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
  facts.writer = QStringLiteral("SDR Console");
  const qsizetype month = Months.indexOf(m.captured(2).toLower());
  if (month >= 0) {
    facts.startUnzoned = DateTimeOf(m.captured(3).toInt(), int(month) + 1, m.captured(1).toInt(),
                                    m.captured(4).toInt(), m.captured(5).toInt(),
                                    m.captured(6).toInt(), m.captured(7).toInt(), Qt::LocalTime);
  }
  facts.iq = true;
  facts.centreHz = PositiveNumber(m.captured(8), 1e6);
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
    facts.startUnzoned = QDateTime(time->date(), time->time(), Qt::LocalTime);
  }
  const auto frequency = PositiveNumber(m.captured(5), m.captured(6) == u"kHz" ? 1e3 : 1);
  facts.iq = m.captured(7) != u"AF";
  (facts.iq ? facts.centreHz : facts.tunedHz) = frequency;
  return true;
}

}  // namespace

RecordingNameFacts ReadRecordingName(const QString &fileName) {
  RecordingNameFacts facts;
  if (ReadGqrx(fileName, facts) || ReadSatDump(fileName, facts) ||
      ReadSdrConsole(fileName, facts) || ReadSdrSharpOrHdsdr(fileName, facts))
    return facts;
  return {};
}

}  // namespace varnock::audio::input
