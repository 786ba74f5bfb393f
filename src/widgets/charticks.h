// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where a chart's ticks go: round values, and round times in UTC.

#include <QList>
#include <QString>

namespace varnock {

/// A round distance between value ticks, 1, 2 or 5 times a power of ten, that gives
/// about `ticks` of them over `span`.
double RoundTickInterval(double span, int ticks = 5);

struct TimeTick {
  qint64 ms;  ///< since 1970 UTC
  QString label;
};

/// Ticks at round UTC times (seconds to years) from `fromMs` to `toMs`, at most about
/// `most` of them. A label says the date where the date is not the same as the tick
/// before's, so that a day change is never missed.
QList<TimeTick> TimeTicks(qint64 fromMs, qint64 toMs, int most);

}  // namespace varnock
