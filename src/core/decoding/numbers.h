// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "decoding/shorttext.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace varnock {

/// The number at the start of a text, 0 when there is none. Blanks, tabs and line feeds
/// are skipped wherever they stand; then an optional sign, digits and an optional full
/// stop with more digits are read until a character cannot continue the number. "&H" and
/// "&O" start a hexadecimal or octal integer. The decimal mark is always the full stop.
/// A number too large for a double gives ±infinity.
double LeadingNumber(QStringView text);

/// The shortest decimal text of a value with at most 15 significant digits: no trailing
/// zeros, a 0 before the separator below 1, a leading minus when negative (never "-0").
QString NumberText(double value, QChar decimalSeparator);

/// NumberText appended to `out`, for callers that decode a great many values. Returns
/// the number the text stands for: the value rounded to the digits written.
double AppendNumberText(ShortText &out, double value, QChar decimalSeparator);

/// Reads back a text that NumberText wrote (with the same separator), such as a value
/// box shows it; "-12" is -12. Nothing for a text that is not a whole number text ("?").
std::optional<double> NumberFromText(QStringView text, QChar decimalSeparator);

}  // namespace varnock
