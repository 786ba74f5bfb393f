// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a record heard in sound has that one typed or pasted has not: when it was heard.

#include <QChar>
#include <QDateTime>
#include <QString>

#include <optional>

namespace varnock {

struct FromSound {
  /// From the start of the recording (or of listening) to the frame's first element.
  double seconds = 0;
  std::optional<QDateTime> utc;  ///< the same instant, where the start is known
  double confidence = 0;         ///< that every group it holds (not "???") is right, 0..1
  /// The beacon's tone, Hz: two beacons in the band are told apart by it.
  std::optional<double> pitchHz;
};

/// When a record was heard, for a person: "43.5 s" from the start, and the UTC time where
/// it is known, "43.5 s (2014-10-17 20:14:43 UTC)". The seconds are written with
/// `decimalSeparator`.
QString HeardTimeText(const FromSound &sound, QChar decimalSeparator);

}  // namespace varnock
