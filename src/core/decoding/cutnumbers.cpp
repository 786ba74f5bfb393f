// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/cutnumbers.h"

#include "beaconframe.h"

namespace varnock {

namespace {

QChar digitForCutLetter(QChar upper) {
  const qsizetype at = beacon::CutLetters.indexOf(upper);
  return at < 0 ? upper : beacon::CutDigits[at];
}

/// The normalised form of every ASCII character, worked out once: codes are almost
/// always ASCII and this runs for every field of every line.
struct AsciiTable {
  char16_t normalized[128];
  constexpr AsciiTable() : normalized() {
    for (char16_t c = 0; c < 128; ++c) {
      const char16_t upper = (c >= u'a' && c <= u'z') ? char16_t(c - 0x20) : c;
      normalized[c] = upper;
      for (qsizetype i = 0; i < beacon::CutLetters.size(); ++i) {
        if (upper == beacon::CutLetters[i].unicode())
          normalized[c] = beacon::CutDigits[i].unicode();
      }
    }
  }
};
constexpr AsciiTable Ascii;

}  // namespace

void NormalizeCutNumbers(QStringView text, QChar *out) {
  // The replacements map letters to digits and never produce a letter, so one pass
  // gives the same result as replacing letter by letter in table order.
  for (QChar c : text) {
    *out++ = c.unicode() < 128 ? QChar(Ascii.normalized[c.unicode()])
                               : digitForCutLetter(UpperCaseKeepingLength(c));
  }
}

QString NormalizeCutNumbers(QStringView text) {
  QString result(text.size(), Qt::Uninitialized);
  NormalizeCutNumbers(text, result.data());
  return result;
}

}  // namespace varnock
