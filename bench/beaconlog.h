// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Beacon lines for the benchmarks: a pass whose values change from line to line.

#include "beaconframe.h"

#include <QString>
#include <QStringList>

namespace varnock::bench {

/// Line `n` of a pass: the frame as sent, with three channels that change from line to line.
inline QString BeaconLine(int n) {
  auto code = [](int value) {
    QString text;
    for (int divisor : {100, 10, 1}) {
      const QChar digit(char16_t(u'0' + (value / divisor) % 10));
      const qsizetype cut = beacon::CutDigits.indexOf(digit);
      text += cut >= 0 ? beacon::CutLetters[cut] : digit;  // 4 and 6 are sent as digits
    }
    return text;
  };
  const QStringList codes = {"TTT",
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
  QStringList words{beacon::CallSign.toString()};
  for (int m = 0; m < beacon::HeaderMarkers; ++m) words << beacon::Marker.toString();
  words << codes;
  for (int m = 0; m < beacon::TrailerMarkers; ++m) words << beacon::Marker.toString();
  return words.join(u' ');
}

/// `count` beacon lines joined by `separator`.
inline QString BeaconLines(int count, const QString &separator, int first = 0) {
  QStringList lines;
  lines.reserve(count);
  for (int n = 0; n < count; ++n) lines << BeaconLine(first + n);
  return lines.join(separator);
}

}  // namespace varnock::bench
