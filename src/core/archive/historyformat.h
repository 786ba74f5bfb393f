// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The archive's records as CSV and JSON Lines, and back. What one writes, reading it into
// an empty archive gives again: every reading with its source, its place (the offset into
// a recording, the key of a line in a text) and what the decoder measured, so that the
// same history comes out once more, and the same export read twice adds nothing.
//
// CSV: a header, then one row a reading, the rows of one record one after the other, each
// with the record's UTC, its line and its channels' values; a spreadsheet gets one row a
// frame but for the rare frame two sources heard. JSON Lines: one object a record, its
// readings in "heard".

#include "archive/archiverecord.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace varnock::archive {

/// "2026-01-04T10:21:33.560Z"
QString IsoUtc(qint64 utcMs);
/// The milliseconds of such a time; nothing for a text that is not one, or has no zone.
std::optional<qint64> UtcFromIso(QStringView text);

/// The thirteen channels of a line as JSON, as every JSON output writes them: per channel
/// its index, name, value text, number, unit and whether it decodes.
QJsonArray DecodedChannelsJson(const QString &normalizedLine);

QByteArray HistoryCsvHeader();
/// Appends the rows of record `number` (from 1) to `out`, with CR LF line ends.
void AppendHistoryCsv(qint64 number, const ArchivedRecord &record, QByteArray &out);
/// One JSON object, without a line end.
QByteArray HistoryJson(qint64 number, const ArchivedRecord &record);

/// Reads an export back, line by line: the header first when it is CSV.
class HistoryImport {
 public:
  /// Whether the first line of a text shows it to be an export: the CSV header, or a
  /// JSON object.
  static bool IsExport(QStringView firstLine);

  /// The readings of one line; nothing for the header and blank lines. A line that is
  /// not a row of the export is refused, with why in `problem`.
  std::optional<QList<Reading>> readingsOf(QStringView line, QString &problem);

 private:
  std::optional<QList<Reading>> fromCsv(QStringView line, QString &problem);
  std::optional<QList<Reading>> fromJson(QStringView line, QString &problem);

  QList<int> m_columns;  // from the header: where each known column is
  bool m_csv = false;
};

}  // namespace varnock::archive
