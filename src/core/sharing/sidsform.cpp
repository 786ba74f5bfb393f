// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/sidsform.h"

#include <QDateTime>
#include <QUrl>

#include <cmath>

namespace varnock::sharing {

namespace {

/// An unsigned decimal with its hemisphere; a value that rounds to zero is north or east.
QString withHemisphere(double degrees, int decimals, QChar positive, QChar negative) {
  // Rounding comes first and the sign is judged on the rounded text: -0.000001 at 5 decimals gives
  // "0.00000", which counts as zero and gets the positive letter, while -12.5 gives "12.50000"
  // with the negative one.
  const QString magnitude = QString::number(std::abs(degrees), 'f', decimals);
  const bool zero = magnitude.toDouble() == 0;
  return magnitude + (degrees < 0 && !zero ? negative : positive);
}

/// To a tenth, with no "-0.0"; an azimuth that rounds to 360 is north, 0.
QString tenths(double value, double wrapsAt = 0) {
  double rounded = std::round(value * 10) / 10;
  // Wrapping has to follow rounding: 359.97 becomes 360.0 only then, and goes out as "0.0". One
  // turn at most is taken off, and the default of 0 turns wrapping off, as the elevation needs.
  if (wrapsAt > 0 && rounded >= wrapsAt) rounded -= wrapsAt;
  if (rounded == 0) rounded = 0;  // -0 too
  return QString::number(rounded, 'f', 1);
}

}  // namespace

QString SidsLongitude(double degrees) { return withHemisphere(degrees, 5, u'E', u'W'); }
QString SidsLatitude(double degrees) { return withHemisphere(degrees, 5, u'N', u'S'); }

std::optional<FormFields> SidsFields(const archive::ShareEntry &entry, const QString &software) {
  if (!entry.utcMs) return std::nullopt;
  // The Z in the timestamp below is literal text, so the time itself must be in UTC.
  const QDateTime utc = QDateTime::fromMSecsSinceEpoch(*entry.utcMs, Qt::UTC);
  FormFields fields = {
      {QStringLiteral("noradID"), QString::number(entry.stamp.noradId)},
      {QStringLiteral("source"), entry.stamp.callsign},
      {QStringLiteral("timestamp"), utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))},
      {QStringLiteral("frame"), QString::fromLatin1(entry.line.toLatin1().toHex().toUpper())},
      {QStringLiteral("locator"), QStringLiteral("longLat")},
      {QStringLiteral("longitude"), SidsLongitude(entry.stamp.longitudeDeg)},
      {QStringLiteral("latitude"), SidsLatitude(entry.stamp.latitudeDeg)},
  };
  const archive::Geometry &where = entry.geometry;
  // A direction needs both angles; with one missing, neither field is sent.
  if (where.azimuthDeg && where.elevationDeg) {
    fields.append({QStringLiteral("azimuth"), tenths(*where.azimuthDeg, 360)});
    fields.append({QStringLiteral("elevation"), tenths(*where.elevationDeg)});
  }
  if (where.dopplerHz && entry.stamp.downlinkHz) {
    // The Doppler shift is signed and simply added: 145900000 Hz with -2150.4 Hz gives
    // 145897849.6, sent as 145897850. Without a nominal downlink the shift alone gives no
    // frequency, and the field is left out.
    fields.append({QStringLiteral("fDown"),
                   QString::number(std::llround(*entry.stamp.downlinkHz + *where.dopplerHz))});
  }
  fields.append({QStringLiteral("version"), software});
  return fields;
}

QByteArray FormBody(const FormFields &fields) {
  // Pairs keep the order of the list, with '&' between them and none at the end. A '/' in a value
  // goes out as %2F and a blank as %20.
  QByteArray body;
  for (const auto &[name, value] : fields) {
    if (!body.isEmpty()) body += '&';
    // Every byte but the unreserved ones escaped: '+' and '&' never mean anything else.
    body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
  }
  return body;
}

}  // namespace varnock::sharing
