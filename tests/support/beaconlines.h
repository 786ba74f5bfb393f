// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Beacon lines for tests, in the shape the receiver prints them.

#include <QString>
#include <QStringList>

namespace varnock::testing {

/// "BJ1SA XW XW " + the thirteen codes + " XW XW".
inline QString BeaconLine(const QStringList &codes) {
  return QStringLiteral("BJ1SA XW XW ") + codes.join(u' ') + QStringLiteral(" XW XW");
}

/// Five good lines; record r (1-based) has temperature code "AU" + cut digit r, so its
/// transponder temperature is 20 + r degrees.
inline QStringList FiveGoodLines() {
  const QStringList cutDigit = {"A", "U", "V", "4", "E"};
  QStringList lines;
  for (int r = 0; r < 5; ++r) {
    lines << BeaconLine({"TTT", "TTA", "AU" + cutDigit[r], "AUV", "EEE", "AUE", "TAT", "NNN", "AAA",
                         "TTE", "AUV", "ETT", "T4" + cutDigit[r]});
  }
  return lines;
}

}  // namespace varnock::testing
