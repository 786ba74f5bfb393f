// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/decodefield.h"

#include "decoding/colours.h"
#include "decoding/cutnumbers.h"
#include "decoding/numbers.h"

#include <QVarLengthArray>

#include <algorithm>
#include <span>

namespace varnock {

namespace {

// Turns one field's code into value text and a colour. AppendDecodedField converts cut letters to
// digits, then picks a decoder by the channel's kind; that decoder appends to the caller's text
// and returns the colour. DecodeField wraps this for a single field.
quint32 undecoded(ShortText &out) {
  out.append(UndecodedText);
  return ColorInvalid;
}

// The four-iterator std::equal compares lengths too, so a code that is only the beginning of an
// entry does not match.
bool equalsAscii(QStringView text, std::string_view ascii) {
  return std::equal(text.begin(), text.end(), ascii.begin(), ascii.end(),
                    [](QChar c, char a) { return c.unicode() == char16_t(a); });
}

quint32 lookUpStatus(std::span<const StatusEntry> table, QStringView code, ShortText &out) {
  for (const StatusEntry &entry : table) {
    if (equalsAscii(code, entry.code)) {
      out.append(QLatin1StringView(entry.text.data(), qsizetype(entry.text.size())));
      return ColorValid;
    }
  }
  return undecoded(out);
}

// The colour and the text are judged separately: X12 is a green field showing "?", and
// the one-character code 0 shows -0 on a red field.
quint32 decodeTemperature(QStringView code, QChar separator, ShortText &out) {
  const double n = LeadingNumber(code);
  const quint32 colour = (code.size() == 3 && n >= 0 && n <= 199) ? ColorValid : ColorInvalid;
  if (code.startsWith(u'0')) {
    // The leading 0 stands for minus and adds nothing to n: 025 gives -25.
    out.append(u'-');
    AppendNumberText(out, n, separator);
  } else if (code.startsWith(u'1')) {
    // The leading 1 is the plus sign, not a digit, so it is skipped: 125 gives 25, though n is
    // 125.
    AppendNumberText(out, LeadingNumber(code.mid(1, 2)), separator);
  } else {
    out.append(UndecodedText);
  }
  return colour;
}

// With DivideBy100 a code of 345 gives 3.45; with TimesThree 120 gives 360.
double convert(Conversion conversion, double n) {
  switch (conversion) {
    case Conversion::DivideBy100: return n / 100;
    case Conversion::TimesThree: return n * 3;
    case Conversion::Identity: break;
  }
  return n;
}

quint32 decodeLinear(QStringView code, Conversion conversion, QChar separator, ShortText &out) {
  if (code.size() != 3) return undecoded(out);
  const double n = LeadingNumber(code);
  // Written as a negated range so that a NaN, which fails every comparison, is refused too.
  if (!(n >= 0 && n <= 999)) return undecoded(out);
  AppendNumberText(out, convert(conversion, n), separator);
  return ColorValid;
}

}  // namespace

quint32 AppendDecodedField(ChannelIndex channel, QStringView fieldText, QChar decimalSeparator,
                           ShortText &out) {
  // Must come before the table lookup: a negative channel cast to size_t would index far past the
  // end.
  if (channel < 0 || channel >= ChannelCount) return undecoded(out);
  const Channel &row = Channels[std::size_t(channel)];
  // Codes are three characters; normalising them on the stack saves an allocation each.
  QVarLengthArray<QChar, 16> normalized(fieldText.size());
  // Each character maps to exactly one, so a buffer of the field's own length is enough.
  NormalizeCutNumbers(fieldText, normalized.data());
  const QStringView code(normalized.data(), normalized.size());
  switch (row.kind) {
    case ChannelKind::StatusA: return lookUpStatus(StatusTableA, code, out);
    case ChannelKind::StatusB: return lookUpStatus(StatusTableB, code, out);
    case ChannelKind::Temperature: return decodeTemperature(code, decimalSeparator, out);
    case ChannelKind::Linear: return decodeLinear(code, row.conversion, decimalSeparator, out);
  }
  return undecoded(out);
}

FieldDecoding DecodeField(ChannelIndex channel, QStringView fieldText, QChar decimalSeparator) {
  ShortText text;
  const quint32 colour = AppendDecodedField(channel, fieldText, decimalSeparator, text);
  return {colour, text.toString()};
}

}  // namespace varnock
