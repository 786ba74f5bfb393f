// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/timeline.h"

#include "beaconframe.h"

#include <array>
#include <cmath>
#include <limits>

namespace varnock::archive {

namespace {

/// The digit each character stands for in a code, -1 for any other: the digits, and the
/// cut-number letters in either case.
constexpr std::array<qint8, 128> DigitTable = [] {
  std::array<qint8, 128> table{};
  table.fill(-1);
  for (int d = 0; d < 10; ++d) table[std::size_t('0' + d)] = qint8(d);
  for (qsizetype i = 0; i < beacon::CutLetters.size(); ++i) {
    const auto digit = qint8(beacon::CutDigits[i].unicode() - u'0');
    table[beacon::CutLetters[i].unicode()] = digit;
    table[beacon::CutLetters[i].unicode() + (u'a' - u'A')] = digit;
  }
  return table;
}();

int digitOf(QChar c) { return c.unicode() < 128 ? DigitTable[c.unicode()] : -1; }

QString digitText(int code) {
  const QChar digits[] = {QChar(u'0' + code / 100), QChar(u'0' + code / 10 % 10),
                          QChar(u'0' + code % 10)};
  return QString(digits, 3);
}

}  // namespace

void ChannelCodes::append(const QChar *code) {
  const int a = digitOf(code[0]), b = digitOf(code[1]), c = digitOf(code[2]);
  if (a >= 0 && b >= 0 && c >= 0) {
    codes.push_back(quint16(100 * a + 10 * b + c));
    return;
  }
  const QStringView text(code, beacon::GroupLength);
  if (text.contains(UnreadableCharacter)) {
    codes.push_back(UnreadableCode);
    return;
  }
  qsizetype at = others.indexOf(text);
  if (at < 0) {
    // Past the room for other codes a code is shown as not read, never as another's.
    if (others.size() >= qsizetype(UnreadableCode - FirstOtherCode)) {
      codes.push_back(UnreadableCode);
      return;
    }
    at = others.size();
    others.append(text.toString());
  }
  codes.push_back(quint16(FirstOtherCode + at));
}

QString ChannelCodes::text(std::size_t i) const {
  const quint16 code = codes.at(i);
  if (code == UnreadableCode) return QStringLiteral("???");
  if (code >= FirstOtherCode) return others.at(code - FirstOtherCode);
  return digitText(code);
}

std::vector<float> ChartValues(int channel, const ChannelCodes &codes) {
  // Every code of three digits decoded once, through the channel table as it is now.
  std::array<float, ChannelCodes::FirstOtherCode> digits;
  for (int code = 0; code < ChannelCodes::FirstOtherCode; ++code) {
    const std::optional<double> number = DecodeField(channel, digitText(code), u'.').number;
    digits[std::size_t(code)] = number ? float(*number) : std::numeric_limits<float>::quiet_NaN();
  }
  std::vector<float> others;
  for (const QString &other : codes.others) {
    const std::optional<double> number = DecodeField(channel, other, u'.').number;
    others.push_back(number ? float(*number) : std::numeric_limits<float>::quiet_NaN());
  }
  std::vector<float> values(codes.codes.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const quint16 code = codes.codes[i];
    values[i] = code < ChannelCodes::FirstOtherCode ? digits[code]
                : code == ChannelCodes::UnreadableCode
                    ? std::numeric_limits<float>::quiet_NaN()
                    : others[code - ChannelCodes::FirstOtherCode];
  }
  return values;
}

FieldDecoding DecodeCodeAt(int channel, const ChannelCodes &codes, std::size_t i,
                           QChar decimalSeparator) {
  return DecodeField(channel, codes.text(i), decimalSeparator);
}

}  // namespace varnock::archive
