// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the bench's tables write shares and SNRs.

#include "tally.h"

#include <QString>

#include <cmath>

namespace varnock::bench {

inline QString Percent(double share, int decimals = 1) {
  return QStringLiteral("%1 %").arg(100 * share, 0, 'f', decimals);
}

inline QString SignedDb(double snr) {
  return QStringLiteral("%1%2 dB").arg(snr > 0 ? QStringLiteral("+") : QString()).arg(snr);
}

/// The limit's share as a percentage, or "-" where it does not apply.
inline QString LimitText(const Tally &tally) {
  const double share = tally.limitShare();
  return std::isnan(share) ? QStringLiteral("-")
                           : QStringLiteral("%1%").arg(100 * share, 0, 'f', 1);
}

}  // namespace varnock::bench
