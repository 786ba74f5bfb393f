// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/numbers.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

namespace varnock {

namespace {

bool isSkipped(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int hexDigitValue(char16_t c) {
  if (isDigit(c)) return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

/// Walks a text one significant character at a time, stepping over skipped characters.
class Cursor {
 public:
  explicit Cursor(QStringView text) : m_text(text) { skip(); }
  char16_t peek() const { return m_pos < m_text.size() ? m_text[m_pos].unicode() : u'\0'; }
  bool atEnd() const { return m_pos >= m_text.size(); }
  void advance() {
    ++m_pos;
    skip();
  }

 private:
  void skip() {
    while (m_pos < m_text.size() && isSkipped(m_text[m_pos].unicode())) ++m_pos;
  }
  QStringView m_text;
  qsizetype m_pos = 0;
};

double radixInteger(Cursor &cursor, int radix) {
  double value = 0;
  for (;;) {
    const int digit = hexDigitValue(cursor.peek());
    if (cursor.atEnd() || digit < 0 || digit >= radix) return value;
    value = value * radix + digit;
    cursor.advance();
  }
}

}  // namespace

namespace {

/// The common case, a run of plain digits with nothing to skip, read without a copy.
/// Nothing when the text needs the general reading.
std::optional<double> plainDigits(QStringView text) {
  constexpr qsizetype MaxExactDigits = 15;  // any 15-digit integer is exact in a double
  qsizetype i = 0;
  qint64 value = 0;
  while (i < text.size() && isDigit(text[i].unicode())) {
    if (i == MaxExactDigits) return std::nullopt;
    value = value * 10 + (text[i].unicode() - u'0');
    ++i;
  }
  if (i == 0) return std::nullopt;
  if (i < text.size()) {
    const char16_t next = text[i].unicode();
    if (next == u'.' || isSkipped(next)) return std::nullopt;
  }
  return double(value);
}

}  // namespace

double LeadingNumber(QStringView text) {
  if (const auto value = plainDigits(text)) return *value;
  Cursor cursor(text);
  if (cursor.peek() == u'&') {
    cursor.advance();
    const char16_t kind = cursor.peek();
    if (kind == u'H' || kind == u'h') {
      cursor.advance();
      return radixInteger(cursor, 16);
    }
    if (kind == u'O' || kind == u'o') {
      cursor.advance();
      return radixInteger(cursor, 8);
    }
    return 0;
  }

  std::string digits;
  const bool negative = cursor.peek() == u'-';
  if (negative || cursor.peek() == u'+') cursor.advance();
  bool anyDigit = false;
  bool nonZeroBeforePoint = false;
  while (!cursor.atEnd() && isDigit(cursor.peek())) {
    nonZeroBeforePoint |= cursor.peek() != u'0';
    digits += char(cursor.peek());
    anyDigit = true;
    cursor.advance();
  }
  if (cursor.peek() == u'.' && !cursor.atEnd()) {
    digits += '.';
    cursor.advance();
    while (!cursor.atEnd() && isDigit(cursor.peek())) {
      digits += char(cursor.peek());
      anyDigit = true;
      cursor.advance();
    }
  }
  if (!anyDigit) return 0;

  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    // Without an exponent only a long integer part overflows; a long run of zeros after
    // the point underflows to 0.
    value = nonZeroBeforePoint ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

namespace {

/// Values with at most two decimals below a billion, as the channels give them, written
/// without the general formatter. False, and nothing written, for any other value. The
/// text is the same as %.15g gives: such a value's nearest double rounds back to it at 15
/// digits.
bool appendShortDecimalText(ShortText &out, double value, QChar decimalSeparator) {
  constexpr double Limit = 1e9;
  if (!(value > -Limit && value < Limit)) return false;
  // Rounded by hand: a wrong guess at a tie only sends the value to the general path.
  const double scaled = value * 100;
  const auto hundredths = qint64(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
  if (double(hundredths) / 100 != value) return false;
  char16_t buffer[24];
  char16_t *end = buffer + std::size(buffer);
  char16_t *p = end;
  qint64 magnitude = hundredths < 0 ? -hundredths : hundredths;
  const int cents = int(magnitude % 100);
  magnitude /= 100;
  if (cents != 0) {
    const bool twoDigits = cents % 10 != 0;
    if (twoDigits) *--p = char16_t(u'0' + cents % 10);
    *--p = char16_t(u'0' + cents / 10);
    *--p = decimalSeparator.unicode();
  }
  do {
    *--p = char16_t(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (hundredths < 0) *--p = u'-';
  out.append(QStringView(p, end - p));
  return true;
}

}  // namespace

double AppendNumberText(ShortText &out, double value, QChar decimalSeparator) {
  if (value == 0) value = 0;  // no "-0"
  // The short text is exact: its decimal's nearest double is the value itself.
  if (appendShortDecimalText(out, value, decimalSeparator)) return value;
  char buffer[64];
  // %.15g: fifteen significant digits, trailing zeros and a bare point dropped.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  for (const char *c = buffer; c != result.ptr; ++c) {
    out.append(*c == '.' ? decimalSeparator : QChar(QLatin1Char(*c)));
  }
  double shown = value;
  std::from_chars(buffer, result.ptr, shown);
  return shown;
}

QString NumberText(double value, QChar decimalSeparator) {
  ShortText text;
  AppendNumberText(text, value, decimalSeparator);
  return text.toString();
}

std::optional<double> NumberFromText(QStringView text, QChar decimalSeparator) {
  std::string ascii;
  ascii.reserve(std::size_t(text.size()));
  for (QChar c : text) {
    if (c == decimalSeparator) {
      ascii += '.';
    } else if (c.unicode() < 0x80 && c != u'.') {
      ascii += char(c.unicode());
    } else {
      return std::nullopt;
    }
  }
  double value = 0;
  const char *first = ascii.data();
  const char *last = first + ascii.size();
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || first == last) return std::nullopt;
  return value;
}

}  // namespace varnock
