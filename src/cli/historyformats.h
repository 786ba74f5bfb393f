// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How varnock-decode --history writes the archive's records: as the decoder writes what
// it finds, with each record's UTC, its sources and what was measured of it.

#include "archive/archiverecord.h"
#include "cli/recordformats.h"

#include <QByteArray>

#include <memory>
#include <optional>

namespace varnock::cli {

class HistoryFormat {
 public:
  virtual ~HistoryFormat() = default;
  virtual QByteArray header() { return {}; }
  /// Appends record `number` (from 1, in the history's order) to `out`.
  virtual void record(qint64 number, const archive::ArchivedRecord &record, QByteArray &out) = 0;
  virtual std::optional<QByteArray> footer(QString &problem) {
    Q_UNUSED(problem);
    return QByteArray();
  }
};

/// `channel` writes that channel alone: the record's UTC and the value, one a line.
std::unique_ptr<HistoryFormat> MakeHistoryFormat(FormatKind kind, QChar localeSeparator,
                                                 std::optional<ChannelIndex> channel,
                                                 qint64 reportRecord);

/// Where and how a reading was heard, for a person: "in pass.wav at 43.250 s, 812.4 Hz,
/// SNR 11.5 dB, 19.8 WPM, confidence 0.9990".
QString ReadingText(const archive::ArchivedReading &reading, QChar decimalSeparator);

}  // namespace varnock::cli
