// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/decodefield.h"

#include "decoding/cutnumbers.h"
#include "decoding/numbers.h"

#include <QVarLengthArray>

#include <algorithm>
#include <span>

namespace varnock {

namespace {

AppendedField undecoded(ShortText &out) {
  out.append(UndecodedText);
  return {};
}

bool equalsAscii(QStringView text, std::string_view ascii) {
  return std::equal(text.begin(), text.end(), ascii.begin(), ascii.end(),
                    [](QChar c, char a) { return c.unicode() == char16_t(a); });
}

AppendedField lookUpStatus(std::span<const StatusEntry> table, QStringView code, ShortText &out) {
  for (const StatusEntry &entry : table) {
    if (equalsAscii(code, entry.code)) {
      out.append(QLatin1StringView(entry.text.data(), qsizetype(entry.text.size())));
      return {true, std::nullopt};
    }
  }
  return undecoded(out);
}

// Whether the code decodes and what its text shows are judged separately: X12 decodes
// but shows "?", and the one-character code 0 shows -0 but does not decode.
AppendedField decodeTemperature(QStringView code, QChar separator, ShortText &out) {
  const double n = LeadingNumber(code);
  const bool decodes = code.size() == 3 && n >= 0 && n <= 199;
  if (code.startsWith(u'0')) {
    out.append(u'-');
    return {decodes, -AppendNumberText(out, n, separator)};
  }
  if (code.startsWith(u'1')) {
    return {decodes, AppendNumberText(out, LeadingNumber(code.mid(1, 2)), separator)};
  }
  out.append(UndecodedText);
  return {decodes, std::nullopt};
}

double convert(Conversion conversion, double n) {
  switch (conversion) {
    case Conversion::DivideBy100: return n / 100;
    case Conversion::TimesThree: return n * 3;
    case Conversion::Identity: break;
  }
  return n;
}

AppendedField decodeLinear(QStringView code, Conversion conversion, QChar separator,
                           ShortText &out) {
  if (code.size() != 3) return undecoded(out);
  const double n = LeadingNumber(code);
  if (!(n >= 0 && n <= 999)) return undecoded(out);
  return {true, AppendNumberText(out, convert(conversion, n), separator)};
}

}  // namespace

AppendedField AppendDecodedField(ChannelIndex channel, QStringView fieldText,
                                 QChar decimalSeparator, ShortText &out) {
  if (channel < 0 || channel >= ChannelCount) return undecoded(out);
  // "?" is what a listener, and the sound decoder, write for a character they could not
  // read: a code holding one was not received, and reading "???" as 0 or "4?6" as 4
  // would show a value that was never sent.
  if (fieldText.contains(UnreadableCharacter)) return undecoded(out);
  const Channel &row = Channels[std::size_t(channel)];
  // Codes are three characters; normalising them on the stack saves an allocation each.
  QVarLengthArray<QChar, 16> normalized(fieldText.size());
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
  const AppendedField decoded = AppendDecodedField(channel, fieldText, decimalSeparator, text);
  return {decoded.decodes, text.toString(), decoded.number};
}

}  // namespace varnock
