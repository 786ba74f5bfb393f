// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/iq/auxichunk.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>

namespace varnock::audio::iq {

namespace {

// Turns an 'auxi' payload into the recording's start time, centre frequency and, from XML, sample
// rate. ReadAuxi picks the form by the first bytes: UTF-16 text goes to ReadXml, anything else is
// read as fixed binary fields through Word16 and Word32. Those two check no bounds, so the size
// test in ReadAuxi has to come first. A value that is absent or implausible is left unset rather
// than failing the whole.
constexpr qsizetype SystemTimeBytes = 16;

quint32 Word32(const QByteArray &bytes, qsizetype at) {
  const auto *b = reinterpret_cast<const uchar *>(bytes.constData() + at);
  return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

int Word16(const QByteArray &bytes, qsizetype at) {
  const auto *b = reinterpret_cast<const uchar *>(bytes.constData() + at);
  return int(b[0]) | int(b[1]) << 8;
}

/// A SYSTEMTIME: year, month, day of the week, day, hour, minute, second, milliseconds.
std::optional<QDateTime> SystemTime(const QByteArray &bytes, qsizetype at) {
  // The word at offset 4, the day of the week, is passed over.
  const QDate date(Word16(bytes, at), Word16(bytes, at + 2), Word16(bytes, at + 6));
  const QTime time(Word16(bytes, at + 8), Word16(bytes, at + 10), Word16(bytes, at + 12),
                   Word16(bytes, at + 14));
  // Before 1980 no SDR recorded; an all-zero field is a writer that left it empty.
  if (!date.isValid() || !time.isValid() || date.year() < 1980) return std::nullopt;
  return QDateTime(date, time, Qt::UTC);
}

std::optional<double> Positive(const QString &text) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  // Written as !(value > 0) so that NaN is refused along with zero and negatives.
  if (!ok || !(value > 0) || !std::isfinite(value)) return std::nullopt;
  return value;
}

/// SDR Console's UTC attribute: "17-04-2018 14:12:52", perhaps with milliseconds.
std::optional<QDateTime> ConsoleTime(const QString &text) {
  static const QRegularExpression Pattern(QStringLiteral(
      "^(\\d{1,2})-(\\d{1,2})-(\\d{4}) (\\d{1,2}):(\\d\\d):(\\d\\d)(?:\\.(\\d{1,3}))?$"));
  const auto m = Pattern.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
  // The fraction is padded on the right: ".5" becomes "500" milliseconds, and no fraction becomes
  // "000".
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                   m.captured(7).leftJustified(3, u'0').toInt());
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  return QDateTime(date, time, Qt::UTC);
}

AuxiFacts ReadXml(const QByteArray &payload) {
  AuxiFacts facts;
  QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(payload.constData()),
                                    payload.size() / 2);
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  // Text after the first zero character is padding that the XML reader would take for an error.
  const qsizetype end = text.indexOf(QChar(0));
  if (end >= 0) text.truncate(end);
  QXmlStreamReader xml(text);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Definition") continue;
    const QXmlStreamAttributes attributes = xml.attributes();
    facts.form = QStringLiteral("SDR Console XML");
    facts.centreHz = Positive(attributes.value(QStringLiteral("RadioCenterFreq")).toString());
    facts.rateHz = Positive(attributes.value(QStringLiteral("SampleRate")).toString());
    // Seconds since 1970 are surest; the text beside them says the same to the second.
    if (const auto seconds = Positive(attributes.value(QStringLiteral("UTCSeconds")).toString())) {
      facts.startUtc =
          QDateTime::fromMSecsSinceEpoch(qint64(std::llround(*seconds * 1000)), Qt::UTC);
    } else {
      facts.startUtc = ConsoleTime(attributes.value(QStringLiteral("UTC")).toString());
    }
    // Only the first Definition element counts; without one, the facts stay empty, form included.
    break;
  }
  return facts;
}

}  // namespace

AuxiFacts ReadAuxi(const QByteArray &payload) {
  // UTF-16 text begins with a byte-order mark or with '<' and a zero byte.
  if (payload.startsWith("\xFF\xFE") || payload.startsWith(QByteArray("<\0", 2)))
    return ReadXml(payload);
  AuxiFacts facts;
  // Two times of 16 bytes and a 4-byte frequency: 36 bytes at least.
  if (payload.size() < 2 * SystemTimeBytes + 4) return facts;
  facts.form = QStringLiteral("binary");
  facts.startUtc = SystemTime(payload, 0);
  // The frequency stands at byte 32, after the start time and a second time that is not read.
  const quint32 centre = Word32(payload, 2 * SystemTimeBytes);
  if (centre > 0) facts.centreHz = double(centre);
  return facts;
}

}  // namespace varnock::audio::iq
