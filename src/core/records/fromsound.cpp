// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/fromsound.h"

namespace varnock {

QString HeardTimeText(const FromSound &sound, QChar decimalSeparator) {
  // Tenths of a second: a frame's start is known to a few hundredths.
  QString text = QString::number(sound.seconds, 'f', 1);
  text.replace(u'.', decimalSeparator);
  text += QStringLiteral(" s");
  if (sound.utc) {
    // To the nearest second, as the tenths beside it are rounded too.
    const QDateTime rounded = sound.utc->toUTC().addMSecs(500);
    text +=
        QStringLiteral(" (%1 UTC)").arg(rounded.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  }
  return text;
}

QString UtcClockText(const QDateTime &utc) {
  return utc.toUTC().addMSecs(500).toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" UTC");
}

}  // namespace varnock
