// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/input/damagereport.h"

#include <QStringList>

namespace varnock::audio::input {

namespace {

// For positions and lengths, where a tenth of a second is close enough.
QString Seconds(double seconds) { return QString::number(seconds, 'f', 1); }

}  // namespace

// For example, 0.4 gives "0.4", but 0.03 gives "0.03" where one decimal would give "0.0".
QString LostSeconds(double seconds) {
  return QString::number(seconds, 'f', seconds < 0.05 ? 2 : 1);
}

QString DescribeDamage(const ReadDamage &damage) {
  QStringList said;
  const QString &name = damage.name;
  // Shown only for a read error or a cut, so the rate must be set by then: 480000 frames at 48000
  // Hz give "10.0".
  const double readSeconds = double(damage.framesRead) / damage.rateHz;
  if (!damage.readError.isEmpty())
    said << QStringLiteral("cannot read %1 after %2 s: %3")
                .arg(name, Seconds(readSeconds), damage.readError);
  if (!damage.damaged.empty()) {
    // A place may have lost no measurable sound: it still counts as a place, and the amount is
    // left out when the sum is 0.
    double lostSeconds = 0;
    for (const LostSound &place : damage.damaged) lostSeconds += place.seconds;
    const QString amount =
        lostSeconds > 0 ? QStringLiteral(": %1 s of sound lost").arg(LostSeconds(lostSeconds))
                        : QString();
    if (damage.damaged.size() == 1) {
      said << QStringLiteral("%1 is damaged at %2 s%3")
                  .arg(name, Seconds(damage.damaged.front().atSeconds), amount);
    } else {
      // Losses of 0.2, 0.3 and 0.4 s read "damaged in 3 places, first at 13.3 s: 0.9 s of sound
      // lost in all"; without an amount, "in all" would have nothing to refer to.
      said << QStringLiteral("%1 is damaged in %2 places, first at %3 s%4%5")
                  .arg(name)
                  .arg(damage.damaged.size())
                  .arg(Seconds(damage.damaged.front().atSeconds), amount,
                       lostSeconds > 0 ? QStringLiteral(" in all") : QString());
    }
  }
  if (damage.cut) {
    // The stated length is given only when it exceeds what was read, which also rules out the -1
    // for unknown: 480000 of 960000 frames at 48000 Hz read "after 10.0 s of its 20.0 s".
    said << (damage.framesStated > damage.framesRead
                 ? QStringLiteral("%1 is cut short after %2 s of its %3 s")
                       .arg(name, Seconds(readSeconds),
                            Seconds(double(damage.framesStated) / damage.rateHz))
                 : QStringLiteral("%1 is cut short after %2 s").arg(name, Seconds(readSeconds)));
  }
  // The time of the first such sample means something only when the count is above 0.
  if (damage.notNumbers > 0)
    said << QStringLiteral("%1 holds %2 %3 not a number, first at %4 s, read as silence")
                .arg(name)
                .arg(damage.notNumbers)
                .arg(damage.notNumbers == 1 ? QStringLiteral("sample that is")
                                            : QStringLiteral("samples that are"),
                     Seconds(damage.firstNotNumberSeconds));
  return said.join(QStringLiteral("; "));
}

}  // namespace varnock::audio::input
