// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/instants.h"

#include <QRegularExpression>

namespace varnock::cli {

// The pattern demands a zone and the shape; the parse then checks the values, so a month 13 passes
// the first and fails the second. "2014-10-17 22:14+02:00" gives 20:14 UTC.
std::optional<QDateTime> InstantFrom(const QString &text) {
  static const QRegularExpression WithZone(QStringLiteral(
      "^\\d{4}-\\d\\d-\\d\\d[T ]\\d\\d:\\d\\d(:\\d\\d([.,]\\d+)?)?(Z|[+-]\\d\\d(:?\\d\\d)?)$"));
  const QString trimmed = text.trimmed();
  if (!WithZone.match(trimmed).hasMatch()) return std::nullopt;
  const QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
  if (!parsed.isValid()) return std::nullopt;
  return parsed.toUTC();
}

}  // namespace varnock::cli
