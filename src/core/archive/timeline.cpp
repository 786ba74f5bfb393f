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
    // Adding 32 reaches the lower-case letter only from an ASCII capital, which CutLetters must
    // therefore hold.
    table[beacon::CutLetters[i].unicode() + (u'a' - u'A')] = digit;
  }
  return table;
}();

int digitOf(QChar c) { return c.unicode() < 128 ? DigitTable[c.unicode()] : -1; }

// Keeps leading zeros, 7 giving "007"; `code` must lie in 0..999.
QString digitText(int code) {
  const QChar digits[] = {QChar(u'0' + code / 100), QChar(u'0' + code / 10 % 10),
                          QChar(u'0' + code % 10)};
  return QString(digits, 3);
}

}  // namespace

void Timeline::addReading(quint32 record, quint32 source) {
  // A few sources at most hear the same records: the run to go on is among the last.
  constexpr std::size_t RunsLookedAt = 8;
  for (std::size_t back = 0; back < std::min(RunsLookedAt, sources.size()); ++back) {
    SourceRun &run = sources[sources.size() - 1 - back];
    if (run.source != source) continue;
    // Extending comes first so that the next test accepts both a new record and a repeated one.
    // With first 10 and count 3, record 13 makes the count 4 and returns, record 12 returns with
    // nothing changed, and record 15 leaves a gap and needs a new run.
    if (run.end() == record) ++run.count;
    if (run.end() >= record + 1 && run.first <= record) return;
  }
  sources.push_back({record, 1, source});
}

// Each call pushes exactly one entry, whatever the characters, so that an index into `codes`
// remains the record's place.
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
  // Equal texts share one entry, so `others` grows with the distinct codes, not with the records.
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
  // `at` is at most 64534 here, so the sum stops at 65534, one short of UnreadableCode.
  codes.push_back(quint16(FirstOtherCode + at));
}

QString ChannelCodes::text(std::size_t i) const {
  const quint16 code = codes.at(i);
  // Tested before FirstOtherCode, since 0xFFFF is also above 1000 and would index far past
  // `others`.
  if (code == UnreadableCode) return QStringLiteral("???");
  if (code >= FirstOtherCode) return others.at(code - FirstOtherCode);
  return digitText(code);
}

// Pushing order is what makes a code its own index: 0..999 first, then others[0] at 1000,
// others[1] at 1001. Codes added to `others` afterwards have no entry, and at() gives none for
// them.
CodeNumbers::CodeNumbers(int channel, const ChannelCodes &codes) {
  m_numbers.reserve(ChannelCodes::FirstOtherCode + std::size_t(codes.others.size()));
  for (int code = 0; code < ChannelCodes::FirstOtherCode; ++code) {
    m_numbers.push_back(DecodeField(channel, digitText(code), u'.').number);
  }
  for (const QString &other : codes.others) {
    m_numbers.push_back(DecodeField(channel, other, u'.').number);
  }
}

std::vector<float> CodeLevels(int channel, const ChannelCodes &codes) {
  const CodeNumbers numbers(channel, codes);
  std::vector<float> levels(ChannelCodes::FirstOtherCode + std::size_t(codes.others.size()));
  for (std::size_t code = 0; code < levels.size(); ++code) {
    const std::optional<double> number = numbers.at(quint16(code));
    levels[code] = number ? float(*number) : std::numeric_limits<float>::quiet_NaN();
  }
  return levels;
}

std::vector<float> ChartValues(int channel, const ChannelCodes &codes) {
  const std::vector<float> levels = CodeLevels(channel, codes);
  std::vector<float> values(codes.codes.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const quint16 code = codes.codes[i];
    // The bounds test is what turns UnreadableCode into NaN, as `levels` has no entry for it.
    values[i] = code < levels.size() ? levels[code] : std::numeric_limits<float>::quiet_NaN();
  }
  return values;
}

FieldDecoding DecodeCodeAt(int channel, const ChannelCodes &codes, std::size_t i,
                           QChar decimalSeparator) {
  return DecodeField(channel, codes.text(i), decimalSeparator);
}

}  // namespace varnock::archive
