// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Beacon lines for the benchmarks: a pass whose values change from line to line.

#include <QString>
#include <QStringList>

namespace varnock::bench {

inline QString beaconLine(int n) {
  static const char cut[] = {'T', 'A', 'U', 'V', '4', 'E', '6', 'B', 'D', 'N'};
  auto code = [](int value) {
    QString text;
    for (int divisor : {100, 10, 1}) text += QLatin1Char(cut[(value / divisor) % 10]);
    return text;
  };
  QStringList codes = {"TTT",
                       "TTA",
                       code(100 + n % 40),
                       code(120 + n % 7),
                       "EEE",
                       "AUE",
                       "TAT",
                       code(300 + n % 50),
                       "AAA",
                       "TTE",
                       "AUV",
                       "ETT",
                       "T4V"};
  return QStringLiteral("BJ1SA XW XW ") + codes.join(u' ') + QStringLiteral(" XW XW");
}

/// `count` beacon lines joined by `separator`.
inline QString beaconLines(int count, const QString &separator, int first = 0) {
  QStringList lines;
  lines.reserve(count);
  for (int n = 0; n < count; ++n) lines << beaconLine(first + n);
  return lines.join(separator);
}

}  // namespace varnock::bench
