// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/soundtally.h"

#include <algorithm>
#include <cmath>

namespace varnock {

namespace {
// Only exactly 1 takes the singular, so zero reads "0 records".
QString counted(qint64 count, const QString &one, const QString &many) {
  return count == 1 ? QStringLiteral("1 ") + one : QStringLiteral("%1 %2").arg(count).arg(many);
}
}  // namespace

QString ClockText(double seconds) {
  // Negative times become 0 and fractions are cut off, so 59.9 reads "0:59".
  const auto whole = qint64(std::max(0.0, seconds));
  const QString secondsText = QStringLiteral("%1").arg(whole % 60, 2, 10, QChar(u'0'));
  // Minutes are padded to two digits only after an hour: 125 gives "2:05" and 3725 gives
  // "1:02:05".
  if (whole < 3600) return QStringLiteral("%1:%2").arg(whole / 60).arg(secondsText);
  return QStringLiteral("%1:%2:%3")
      .arg(whole / 3600)
      .arg((whole / 60) % 60, 2, 10, QChar(u'0'))
      .arg(secondsText);
}

QString ProgressText(double seconds, double totalSeconds, qint64 records) {
  QString text = ClockText(seconds);
  // A total of 0 is left out as well, which keeps the division below from dividing by zero.
  if (totalSeconds > 0) {
    // The share is cut, not rounded: 262 of 1269 seconds is 20.6 and shows as 20. The cap holds it
    // at 100 when `seconds` runs past the total.
    const int percent = int(std::min(100.0, 100 * seconds / totalSeconds));
    text += QStringLiteral(" of %1 (%2 %)").arg(ClockText(totalSeconds)).arg(percent);
  }
  return text + QStringLiteral(", ") +
         counted(records, QStringLiteral("record"), QStringLiteral("records"));
}

QString TallyText(const SoundTally &tally) {
  QString text = counted(tally.records, QStringLiteral("record"), QStringLiteral("records"));
  // These are part of the records already counted, not added to them.
  if (tally.withGaps > 0) text += QStringLiteral(" (%1 with gaps)").arg(tally.withGaps);
  text += QStringLiteral(" and ") +
          counted(tally.nearMisses, QStringLiteral("near miss"), QStringLiteral("near misses"));
  return text + QStringLiteral(" in %1 of sound").arg(ClockText(tally.seconds));
}

QString ClippedText(long long places, double firstSeconds) {
  // QString::number() writes a full stop whatever the locale.
  if (places == 1) {
    return QStringLiteral("its sound is clipped at %1 s")
        .arg(QString::number(firstSeconds, 'f', 1));
  }
  return QStringLiteral("its sound is clipped in %1 places, first at %2 s")
      .arg(places)
      .arg(QString::number(firstSeconds, 'f', 1));
}

}  // namespace varnock
