// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How varnock-decode writes the records it finds. Every format decodes a record's codes
// exactly as the window's data panel does.

#include "cli/orbitsource.h"
#include "decoding/channels.h"
#include "records/fromsound.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace varnock::cli {

enum class FormatKind { Text, Csv, Json, Report };

class RecordFormat {
 public:
  virtual ~RecordFormat() = default;
  /// Bytes before the first record.
  virtual QByteArray header() { return {}; }
  /// Appends one record to `out`, given its number (from 1), the input it came from (as
  /// named on the command line, "-" for standard input), its normalised 52-character
  /// line and, for a record heard in a recording, when it was heard.
  virtual void record(qint64 number, const QString &file, const QString &normalizedLine,
                      const std::optional<FromSound> &sound, QByteArray &out) = 0;
  /// Bytes after the last record; nothing when the output cannot be completed, with the
  /// reason in `problem`.
  virtual std::optional<QByteArray> footer(QString &problem) {
    Q_UNUSED(problem);
    return QByteArray();
  }
};

/// `text` writes numbers with `localeSeparator`; csv, json and a single channel always
/// with a full stop. `channel` limits text to that channel's values, one a line, and csv
/// to that channel's column. `reportRecord` names the record whose values end the
/// report. csv has the same columns whatever the inputs: the time a record was heard
/// (empty for a record from a log), and last the file it came from; json names the file
/// in every record. `namesFiles` has text name each record's file, where several are
/// read. With `orbit`, csv and json give a record heard at a known UTC the satellite's
/// azimuth, elevation, range and Doppler then.
std::unique_ptr<RecordFormat> MakeRecordFormat(FormatKind kind, QChar localeSeparator,
                                               std::optional<ChannelIndex> channel,
                                               qint64 reportRecord, bool namesFiles,
                                               const orbit::StationOrbit *orbit = nullptr);

}  // namespace varnock::cli
