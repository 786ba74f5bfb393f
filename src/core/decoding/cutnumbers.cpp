// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/cutnumbers.h"

#include <utility>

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

/// The normalised form of every ASCII character, worked out once: codes are almost
/// always ASCII and this runs for every field of every line.
struct AsciiTable {
  char16_t normalized[128];
  constexpr AsciiTable() : normalized() {
    for (char16_t c = 0; c < 128; ++c) {
      const char16_t upper = (c >= u'a' && c <= u'z') ? char16_t(c - 0x20) : c;
      normalized[c] = upper;
      for (auto [letter, digit] : {std::pair{u'A', u'1'},
                                   {u'U', u'2'},
                                   {u'V', u'3'},
                                   {u'E', u'5'},
                                   {u'B', u'7'},
                                   {u'D', u'8'},
                                   {u'N', u'9'},
                                   {u'T', u'0'}}) {
        if (upper == letter) normalized[c] = digit;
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
