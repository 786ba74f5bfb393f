// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Instants in the orbit code are seconds since 1970-01-01 00:00 UTC, leap seconds not
// counted (as QDateTime counts them). A double holds them to better than a microsecond
// for centuries, which is far finer than anything an element set can predict.

#include <QDateTime>

#include <cmath>

namespace varnock::orbit {

/// Seconds since 1970-01-01 00:00 UTC.
using UtcSeconds = double;

inline constexpr double SecondsPerDay = 86400.0;
/// The Julian date of 1970-01-01 00:00 UTC.
inline constexpr double UnixEpochJulianDate = 2440587.5;

inline UtcSeconds UtcSecondsFrom(const QDateTime &time) {
  return double(time.toMSecsSinceEpoch()) / 1000.0;
}

/// The instant as a UTC QDateTime, rounded to the millisecond.
inline QDateTime DateTimeFrom(UtcSeconds seconds) {
  return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

/// Days since 2000-01-01 12:00 (J2000.0), the argument of sidereal time.
inline double DaysSinceJ2000(UtcSeconds seconds) {
  return seconds / SecondsPerDay + UnixEpochJulianDate - 2451545.0;
}

}  // namespace varnock::orbit
