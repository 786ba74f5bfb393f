// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/decodefield.h"

#include "decoding/colours.h"
#include "decoding/cutnumbers.h"
#include "decoding/numbers.h"

#include <span>

namespace varnock {

namespace {

FieldDecoding undecoded() {
  return {ColorInvalid, UndecodedText.toString()};
}

FieldDecoding lookUpStatus(std::span<const StatusEntry> table, const QString &code) {
  for (const StatusEntry &entry : table) {
    if (code == QLatin1StringView(entry.code.data(), qsizetype(entry.code.size()))) {
      return {ColorValid, QString::fromLatin1(entry.text.data(), qsizetype(entry.text.size()))};
    }
  }
  return undecoded();
}

// The colour and the text are judged separately: X12 is a green field showing "?", and
// the one-character code 0 shows -0 on a red field.
FieldDecoding decodeTemperature(const QString &code, QChar separator) {
  const double n = LeadingNumber(code);
  const quint32 colour = (code.size() == 3 && n >= 0 && n <= 199) ? ColorValid : ColorInvalid;
  if (code.startsWith(u'0')) {
    return {colour, u'-' + NumberText(n, separator)};
  }
  if (code.startsWith(u'1')) {
    return {colour, NumberText(LeadingNumber(QStringView(code).mid(1, 2)), separator)};
  }
  return {colour, UndecodedText.toString()};
}

double convert(Conversion conversion, double n) {
  switch (conversion) {
    case Conversion::DivideBy100: return n / 100;
    case Conversion::TimesThree: return n * 3;
    case Conversion::Identity: break;
  }
  return n;
}

FieldDecoding decodeLinear(const QString &code, Conversion conversion, QChar separator) {
  if (code.size() != 3) return undecoded();
  const double n = LeadingNumber(code);
  if (!(n >= 0 && n <= 999)) return undecoded();
  return {ColorValid, NumberText(convert(conversion, n), separator)};
}

}  // namespace

FieldDecoding DecodeField(ChannelIndex channel, QStringView fieldText, QChar decimalSeparator) {
  if (channel < 0 || channel >= ChannelCount) return undecoded();
  const Channel &spec = Channels[std::size_t(channel)];
  const QString code = NormalizeCutNumbers(fieldText);
  switch (spec.kind) {
    case ChannelKind::StatusA: return lookUpStatus(StatusTableA, code);
    case ChannelKind::StatusB: return lookUpStatus(StatusTableB, code);
    case ChannelKind::Temperature: return decodeTemperature(code, decimalSeparator);
    case ChannelKind::Linear: return decodeLinear(code, spec.conversion, decimalSeparator);
  }
  return undecoded();
}

}  // namespace varnock
