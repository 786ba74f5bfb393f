// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

namespace varnock {

/// Upper-cases one UTF-16 unit the way the beacon texts need it: a character whose
/// upper case is longer than one unit (ß) stays as it is, so lengths never change.
inline QChar UpperCaseKeepingLength(QChar c) {
  if (c.unicode() < 0x80) {
    return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 0x20) : c;
  }
  // The one-to-one mapping leaves ß and surrogates alone.
  return c.toUpper();
}

/// The beacon's cut numbers back to digits: upper case, then A→1 U→2 V→3 E→5 B→7 D→8
/// N→9 T→0. Every other character passes through; the result has the input's length.
QString NormalizeCutNumbers(QStringView text);

/// The same, written into `out` (which must hold text.size() characters).
void NormalizeCutNumbers(QStringView text, QChar *out);

}  // namespace varnock
