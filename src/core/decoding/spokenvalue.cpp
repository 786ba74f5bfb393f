// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/spokenvalue.h"

#include "decoding/decodefield.h"

namespace varnock {

QString SpokenValue(ChannelIndex channel, QStringView shown, bool decodes) {
  if (shown.isEmpty()) return QString();
  if (shown == UndecodedText) {
    // The temperature code X12 decodes yet shows "?", hence "no value".
    return decodes ? QStringLiteral("no value") : QStringLiteral("not decoded");
  }
  QString text = shown.toString();
  const QString unit = ChannelUnit(channel);
  if (!unit.isEmpty()) text += u' ' + unit;
  // The one-character temperature code 0 shows -0 without decoding, and is read as "-0 C, not
  // decoded".
  if (!decodes) text += QStringLiteral(", not decoded");
  return text;
}

}  // namespace varnock
