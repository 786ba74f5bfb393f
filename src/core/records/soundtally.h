// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What decoding sound gave, in words for a person: how far it has got, and at the end
// how many frames became records and how many did not.

#include <QString>

namespace varnock {

/// "2:05", or "1:02:05" past an hour.
QString ClockText(double seconds);

/// How far the decoding of a recording has got: "4:22 of 21:09 (20 %), 3 records"; the
/// length and share left out while the length is not known (`totalSeconds` below 0).
QString ProgressText(double seconds, double totalSeconds, qint64 records);

/// The frames heard in a stretch of sound, by what became of them.
struct SoundTally {
  qint64 records = 0;     ///< frames that became records
  qint64 withGaps = 0;    ///< of them, those with unreadable groups
  qint64 nearMisses = 0;  ///< frames that did not become records
  double seconds = 0;     ///< of sound heard
};

/// "3 records (1 with gaps) and 2 near misses in 21:09 of sound".
QString TallyText(const SoundTally &tally);

/// Sound clipped on its way in, in words: "its sound is clipped in 340 places, first at
/// 12.3 s".
QString ClippedText(long long places, double firstSeconds);

}  // namespace varnock
