// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A stretch of the archive as a chart needs it: every record's time, its sources, and the
// codes of the channels asked for, a million records in a few megabytes. Values are
// decoded from the codes on the way out, through the channel table as it is now.

#include "decoding/decodefield.h"

#include <QChar>
#include <QHash>
#include <QStringList>

#include <utility>
#include <vector>

namespace varnock::archive {

/// One channel's code in each record: 0..999 a code of three digits (cut-number letters
/// read as their digits), FirstOtherCode + i the code others[i], UnreadableCode a code
/// holding "?", which decodes to nothing.
struct ChannelCodes {
  static constexpr quint16 FirstOtherCode = 1000;
  static constexpr quint16 UnreadableCode = 0xFFFF;

  std::vector<quint16> codes;
  QStringList others;

  /// Appends the code of three characters at `code`.
  void append(const QChar *code);
  /// The code of record i as its line holds it ("AUV", "???").
  QString text(std::size_t i) const;
};

/// Records `first` to `first + count - 1` (places in a timeline) heard by one source.
struct SourceRun {
  quint32 first = 0;
  quint32 count = 0;
  quint32 source = 0;  ///< its id
  quint32 end() const { return first + count; }
  friend bool operator==(const SourceRun &, const SourceRun &) = default;
};

struct Timeline {
  std::vector<qint64> timesMs;  ///< in time order, records at one time in the order stored
  /// Who heard which records, as runs of records one source heard one after the other, in
  /// the order of their first record: a year of one receiver is a few hundred runs, not a
  /// million readings.
  std::vector<SourceRun> sources;
  QHash<int, ChannelCodes> channels;  ///< by channel, as asked for

  /// Notes that record `record` (the last so far, or one before it) was heard by `source`.
  void addReading(quint32 record, quint32 source);
};

/// Channel `channel`'s number for each code the records hold, as its value box shows it,
/// decoded once a code through the channel table as it is now.
class CodeNumbers {
 public:
  CodeNumbers(int channel, const ChannelCodes &codes);
  /// The number of a record's code; none where it decodes to no number.
  std::optional<double> at(quint16 code) const {
    return code < m_numbers.size() ? m_numbers[code] : std::nullopt;
  }

 private:
  std::vector<std::optional<double>> m_numbers;  // by code: the digits, then the others
};

/// What each code the records hold is worth, for drawing, by code as ChannelCodes numbers
/// them (the digits, then the others): the number its value box would show, NaN where it
/// decodes to none. UnreadableCode lies past the end.
std::vector<float> CodeLevels(int channel, const ChannelCodes &codes);

/// Channel `channel`'s value in each record, for drawing, NaN where there is none.
std::vector<float> ChartValues(int channel, const ChannelCodes &codes);

/// Channel `channel` of record i decoded exactly as the window's value box decodes it.
FieldDecoding DecodeCodeAt(int channel, const ChannelCodes &codes, std::size_t i,
                           QChar decimalSeparator);

}  // namespace varnock::archive
