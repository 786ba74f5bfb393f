// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/cutnumbers.h"

namespace varnock {

namespace {
QChar digitForCutLetter(QChar upper) {
  switch (upper.unicode()) {
    case u'A': return u'1';
    case u'U': return u'2';
    case u'V': return u'3';
    case u'E': return u'5';
    case u'B': return u'7';
    case u'D': return u'8';
    case u'N': return u'9';
    case u'T': return u'0';
    default: return upper;
  }
}
}  // namespace

QString NormalizeCutNumbers(QStringView text) {
  // The replacements map letters to digits and never produce a letter, so one pass
  // gives the same result as replacing letter by letter in table order.
  QString result(text.size(), Qt::Uninitialized);
  QChar *out = result.data();
  for (QChar c : text) {
    *out++ = digitForCutLetter(UpperCaseKeepingLength(c));
  }
  return result;
}

}  // namespace varnock
