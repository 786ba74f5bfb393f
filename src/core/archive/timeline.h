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

struct Timeline {
  std::vector<qint64> timesMs;  ///< in time order, records at one time in the order stored
  /// Each reading of the records: the record's index in timesMs, the source's id.
  std::vector<std::pair<quint32, quint32>> readings;
  QHash<int, ChannelCodes> channels;  ///< by channel, as asked for
};

/// Channel `channel`'s value in each record, for drawing: the number its value box would
/// show, NaN where the code decodes to no number.
std::vector<float> ChartValues(int channel, const ChannelCodes &codes);

/// Channel `channel` of record i decoded exactly as the window's value box decodes it.
FieldDecoding DecodeCodeAt(int channel, const ChannelCodes &codes, std::size_t i,
                           QChar decimalSeparator);

}  // namespace varnock::archive
