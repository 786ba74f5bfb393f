// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the archive back: records with their readings, and timelines for charts.
#include "archive/archive.h"
#include "archive/schema.h"
#include "archive/timeline.h"
#include "beaconframe.h"

#include <QtEndian>

#include <algorithm>
#include <limits>

namespace varnock::archive {

namespace {

/// The columns of a record and one of its readings, rows grouped by record.
constexpr const char *RecordColumns =
    "SELECT r.id, r.utc_ms, r.line, r.azimuth_deg, r.elevation_deg, r.range_km, r.doppler_hz, "
    "g.source_id, g.line, g.utc_ms, g.offset_s, g.pitch_hz, g.snr_db, g.wpm, g.confidence, "
    "g.unreadable_groups, g.heard_as, g.text_key, r.element_set_id "
    "FROM record r JOIN reading g ON g.record_id = r.id ";
// Fewest unreadable groups come first, then the highest confidence. SQLite sorts NULL below every
// number, so under DESC a reading without a confidence comes last among its equals. The id settles
// ties, so the order is the same at each read.
constexpr const char *ReadingOrder = "g.unreadable_groups, g.confidence DESC, g.id";

/// A read of several statements sees one state of the file, whatever writers do meanwhile.
class ReadSnapshot {
 public:
  // A BEGIN inside a transaction is an error in SQLite, so within a write transaction under way
  // this starts nothing and the reads see that transaction's state.
  explicit ReadSnapshot(Database &database, bool alreadyInTransaction)
      : m_database(database), m_own(!alreadyInTransaction && database.exec("BEGIN")) {}
  // Ends only what the constructor began. A COMMIT here in a caller's write transaction would
  // commit its readings before commit() was called.
  ~ReadSnapshot() {
    if (m_own) m_database.exec("COMMIT");
  }

 private:
  Database &m_database;
  bool m_own;
};

// The numbers are positions in RecordColumns: 7 to 17 belong to the reading, 0 to 6 and 18 to the
// record. A column put in anywhere but at the end shifts them here and in groupRecords.
ArchivedReading readingFrom(const Statement &row, const QHash<qint64, Source> &sources) {
  ArchivedReading reading;
  reading.source = sources.value(row.integer(7));
  reading.line = row.text(8);
  reading.utcMs = row.optionalInteger(9);
  reading.offsetSeconds = row.optionalReal(10);
  // Filled by position, so the order must stay that of the members. Column 15 is passed over, as
  // it goes to unreadableGroups below.
  reading.measured = {row.optionalReal(11), row.optionalReal(12), row.optionalReal(13),
                      row.optionalReal(14), row.optionalText(16)};
  reading.unreadableGroups = int(row.integer(15));
  reading.textKey = row.blob(17).toByteArray();
  return reading;
}

/// Runs `query` and hands on each record with all its readings; false once `take` said
/// stop.
bool groupRecords(Statement &query, const QHash<qint64, Source> &sources,
                  const std::function<bool(const ArchivedRecord &)> &take) {
  // The record being gathered. It is handed on when a row with another id arrives, so rows with
  // ids 5, 5, 7 give record 5 with two readings at the third row, and record 7 after the loop.
  // This needs the rows of one record to be adjacent, which ordering by r.id within a time
  // ensures.
  std::optional<ArchivedRecord> current;
  while (query.next()) {
    const qint64 id = query.integer(0);
    if (current && current->id != id) {
      if (!take(*current)) {
        // The statement is left before its last row, so it is reset rather than left open on the
        // file.
        query.reset();
        return false;
      }
      current.reset();
    }
    if (!current) {
      current.emplace();
      current->id = id;
      current->utcMs = query.optionalInteger(1);
      current->line = query.text(2);
      current->geometry = {query.optionalReal(3), query.optionalReal(4), query.optionalReal(5),
                           query.optionalReal(6)};
      current->elementSetId = query.optionalInteger(18);
    }
    current->readings.append(readingFrom(query, sources));
  }
  // No row follows the last record to push it out, so it is handed on here. With no rows at all,
  // `take` is not called and the result is true.
  return !current || take(*current);
}

template <typename T>
T littleEndianAt(QByteArrayView bytes, qsizetype index) {
  // `index` counts values of T, not bytes: for quint32, index 3 reads bytes 12 to 15. Nothing is
  // checked here, so callers compare the sizes first.
  return qFromLittleEndian<T>(bytes.data() + index * qsizetype(sizeof(T)));
}

}  // namespace

std::optional<QHash<qint64, Source>> Archive::loadSources() {
  QHash<qint64, Source> sources;
  Statement all = m_database->prepare("SELECT id, kind, name, sha256 FROM source");
  while (all.next()) {
    Source source;
    // A kind this program has no name for is read as Log, so one such row does not fail the whole
    // read.
    source.kind = SourceKindNamed(all.text(1)).value_or(SourceKind::Log);
    source.name = all.text(2);
    source.sha256 = all.blob(3).toByteArray();
    sources.insert(all.integer(0), source);
  }
  // next() ends the loop on a failure as it does after the last row; only failed() tells the two
  // apart.
  if (m_database->failed()) return std::nullopt;
  return sources;
}

std::variant<QHash<qint64, Source>, ArchiveProblem> Archive::sources() {
  if (auto sources = loadSources()) return *sources;
  return problemOfFailure();
}

std::variant<std::optional<double>, ArchiveProblem> Archive::highestElevation(qint64 fromMs,
                                                                              qint64 toMs) {
  Statement query =
      m_database->prepare("SELECT max(elevation_deg) FROM record WHERE utc_ms BETWEEN ?1 AND ?2");
  std::optional<double> highest;
  // An aggregate without GROUP BY gives one row even where no record matches. Its max is then
  // NULL, which becomes an empty optional; records without an elevation are ignored by max.
  if (query.bindInt(1, fromMs).bindInt(2, toMs).next()) {
    highest = query.optionalReal(0);
    query.reset();
  }
  if (m_database->failed()) return problemOfFailure();
  return highest;
}

std::variant<QHash<qint64, KeptElementSet>, ArchiveProblem> Archive::elementSets() {
  QHash<qint64, KeptElementSet> sets;
  Statement all = m_database->prepare(
      "SELECT id, catalogue_number, name, line1, line2, epoch_utc_ms FROM element_set");
  while (all.next()) {
    sets.insert(all.integer(0), {int(all.integer(1)), all.optionalText(2).value_or(QString()),
                                 all.text(3), all.text(4), all.integer(5)});
  }
  if (m_database->failed()) return problemOfFailure();
  return sets;
}

std::optional<ArchiveProblem> Archive::forEachRecord(
    const RecordFilter &filter, const std::function<bool(const ArchivedRecord &)> &take) {
  // Sources and records are read in one snapshot. Otherwise a writer could add a source between
  // the two queries, and its readings would come back with an empty Source.
  const ReadSnapshot snapshot(*m_database, inTransaction());
  const std::optional<QHash<qint64, Source>> sources = loadSources();
  if (!sources) return problemOfFailure();
  const QByteArray timed = QByteArray(RecordColumns) +
                           "WHERE r.utc_ms BETWEEN ?1 AND ?2 ORDER BY r.utc_ms, r.id, " +
                           ReadingOrder;
  Statement query = m_database->prepare(timed.constData());
  // An open end becomes a bound of its own: 0 below, the largest qint64 above. NULL is never
  // BETWEEN anything, so records without a time are left to the second query.
  query.bindInt(1, filter.fromMs.value_or(0))
      .bindInt(2, filter.toMs.value_or(std::numeric_limits<qint64>::max()));
  // A stop asked for by `take` is not a problem, and it also keeps the untimed records from being
  // handed on.
  if (!groupRecords(query, *sources, take)) return std::nullopt;
  if (filter.includeUntimed && !filter.fromMs && !filter.toMs && !m_database->failed()) {
    const QByteArray untimed =
        QByteArray(RecordColumns) + "WHERE r.utc_ms IS NULL ORDER BY r.id, " + ReadingOrder;
    Statement rest = m_database->prepare(untimed.constData());
    groupRecords(rest, *sources, take);
  }
  if (m_database->failed()) return problemOfFailure();
  return std::nullopt;
}

std::variant<QList<ArchivedRecord>, ArchiveProblem> Archive::recordsAt(qint64 utcMs) {
  QList<ArchivedRecord> records;
  const auto found = forEachRecord({utcMs, utcMs, false}, [&records](const ArchivedRecord &record) {
    records.append(record);
    return true;
  });
  if (found) return *found;
  return records;
}

std::variant<ArchiveCounts, ArchiveProblem> Archive::counts() {
  // count(utc_ms) skips NULL, so the difference is the untimed records: 10 rows of which 7 have a
  // time give 3. In an empty table min and max are NULL, and both times stay empty.
  Statement query = m_database->prepare(
      "SELECT count(*), count(*) - count(utc_ms), min(utc_ms), max(utc_ms) FROM record");
  ArchiveCounts counts;
  if (query.next()) {
    counts = {query.integer(0), query.integer(1), query.optionalInteger(2),
              query.optionalInteger(3)};
    query.reset();
  }
  if (m_database->failed()) return problemOfFailure();
  return counts;
}

namespace {

/// Appends a day read from its records, where its block is stale or missing.
void readDayFromRecords(Database &database, qint64 day, const QList<int> &channels,
                        Timeline &timeline) {
  const qint64 start = day * DayMilliseconds;
  // The end is exclusive, so a record at the very start of the next day is not read twice. The
  // LEFT JOIN keeps a record that has no reading, with a NULL source.
  Statement rows = database.prepare(
      "SELECT r.id, r.utc_ms, r.line, g.source_id FROM record r "
      "LEFT JOIN reading g ON g.record_id = r.id WHERE r.utc_ms >= ?1 AND r.utc_ms < ?2 "
      "ORDER BY r.utc_ms, r.id, g.source_id");
  rows.bindInt(1, start).bindInt(2, start + DayMilliseconds);
  std::optional<qint64> current;
  while (rows.next()) {
    // An empty optional differs from every id, so the first row starts a record too. Further rows
    // of the same record only add their source.
    if (rows.integer(0) != current) {
      current = rows.integer(0);
      timeline.timesMs.push_back(rows.integer(1));
      QString line = rows.text(2);
      // Cuts or pads the line to the full frame, so that the group of any channel lies inside it;
      // groups missing from a short line read as question marks.
      line.resize(beacon::FrameCharacters, u'?');
      for (int channel : channels) {
        timeline.channels[channel].append(line.constData() + beacon::GroupOffset(channel));
      }
    }
    if (!rows.isNull(3)) {
      timeline.addReading(quint32(timeline.timesMs.size() - 1), quint32(rows.integer(3)));
    }
  }
}

/// Appends a day from its block; false when the block does not hold what it should.
bool readDayBlock(Database &database, const Statement &block, const QList<int> &channels,
                  Timeline &timeline) {
  const qint64 day = block.integer(0);
  const qsizetype count = block.integer(2);
  const QByteArrayView times = block.blob(3);
  const QByteArrayView sources = block.blob(4);
  // Each record has an 8-byte time, and each source entry is two 4-byte numbers: the record's
  // index in the block, then the source id. Three records thus need exactly 24 bytes of times.
  if (count <= 0 || times.size() != count * 8 || sources.size() % 8 != 0) return false;
  std::vector<QByteArray> codes;
  Statement codesOf =
      database.prepare("SELECT codes FROM day_codes WHERE day = ?1 AND channel = ?2");
  for (int channel : channels) {
    codesOf.bindInt(1, day).bindInt(2, channel);
    if (!codesOf.next()) return false;
    codes.push_back(codesOf.blob(0).toByteArray());
    codesOf.reset();
    // Two bytes per character, GroupLength characters per record. One channel missing or of the
    // wrong size refuses the block, and the caller reads the day from its records.
    if (codes.back().size() != count * beacon::GroupLength * 2) return false;
  }
  // Steps through the pairs: 16 bytes are four numbers, with indexes at 0 and 2. An index past the
  // block's records would point into another day or past the end.
  for (qsizetype i = 0; i + 1 < sources.size() / 4; i += 2) {
    if (littleEndianAt<quint32>(sources, i) >= quint32(count)) return false;
  }
  // Whole and sound: only now is anything of it taken.
  const auto first = quint32(timeline.timesMs.size());
  for (qsizetype i = 0; i < count; ++i) {
    timeline.timesMs.push_back(littleEndianAt<qint64>(times, i));
  }
  for (qsizetype i = 0; i + 1 < sources.size() / 4; i += 2) {
    // Indexes in a block count from its own first record, so they are moved by what the timeline
    // held before: with 100 records there, index 4 becomes 104.
    timeline.addReading(first + littleEndianAt<quint32>(sources, i),
                        littleEndianAt<quint32>(sources, i + 1));
  }
  for (qsizetype c = 0; c < channels.size(); ++c) {
    ChannelCodes &target = timeline.channels[channels[c]];
    const QByteArray &bytes = codes[std::size_t(c)];
    for (qsizetype i = 0; i < count; ++i) {
      QChar code[beacon::GroupLength];
      for (int k = 0; k < beacon::GroupLength; ++k) {
        code[k] = QChar(littleEndianAt<char16_t>(bytes, i * beacon::GroupLength + k));
      }
      target.append(code);
    }
  }
  return true;
}

/// Drops what lies outside [fromMs, toMs] at the two ends.
void trimTo(Timeline &timeline, qint64 fromMs, qint64 toMs) {
  // Both searches need ascending times. For times 10, 20, 20, 30 and a range from 20 to 20, begin
  // is 1 and end is 3, so both records at 20 stay.
  const auto &times = timeline.timesMs;
  const auto begin =
      std::size_t(std::lower_bound(times.begin(), times.end(), fromMs) - times.begin());
  const auto end = std::size_t(std::upper_bound(times.begin(), times.end(), toMs) - times.begin());
  if (begin == 0 && end == times.size()) return;
  Timeline trimmed;
  trimmed.timesMs.assign(times.begin() + qsizetype(begin), times.begin() + qsizetype(end));
  for (const SourceRun &run : timeline.sources) {
    // A run is clipped to the kept records and then counted from the first of them. A run over
    // records 5 to 14, with begin 8 and end 12, becomes first 0 and length 4; one wholly outside
    // is dropped.
    const std::size_t first = std::max<std::size_t>(run.first, begin);
    const std::size_t last = std::min<std::size_t>(run.end(), end);
    if (first < last) {
      trimmed.sources.push_back({quint32(first - begin), quint32(last - first), run.source});
    }
  }
  for (auto it = timeline.channels.cbegin(); it != timeline.channels.cend(); ++it) {
    ChannelCodes &codes = trimmed.channels[it.key()];
    codes.others = it->others;
    codes.codes.assign(it->codes.begin() + qsizetype(begin), it->codes.begin() + qsizetype(end));
  }
  timeline = std::move(trimmed);
}

}  // namespace

std::variant<Timeline, ArchiveProblem> Archive::timeline(qint64 fromMs, qint64 toMs,
                                                         const QList<int> &channels) {
  Timeline timeline;
  // operator[] makes an empty entry, so each channel asked for is in the result even when the
  // range holds nothing.
  for (int channel : channels) timeline.channels[channel];
  if (toMs < fromMs) return timeline;
  {
    const ReadSnapshot snapshot(*m_database, inTransaction());
    // Whole days are read, the first and last included, and trimTo cuts them to the range
    // afterwards. Clamping to 0 keeps a negative time from giving a negative day.
    const qint64 firstDay = std::max<qint64>(0, fromMs) / DayMilliseconds;
    const qint64 lastDay = std::max<qint64>(0, toMs) / DayMilliseconds;
    // Room for all of it at once: a year grown step by step would, for a moment, take
    // twice its room.
    Statement count = m_database->prepare(
        "SELECT coalesce(sum(record_count), 0) FROM day_block WHERE day BETWEEN ?1 AND ?2");
    if (count.bindInt(1, firstDay).bindInt(2, lastDay).next()) {
      const auto records = std::size_t(std::max<qint64>(0, count.integer(0)));
      count.reset();
      // Only a reservation: a stale block's count may differ from its records, and the vectors
      // still grow as needed.
      timeline.timesMs.reserve(records);
      for (int channel : channels) timeline.channels[channel].codes.reserve(records);
    }
    Statement blocks = m_database->prepare(
        "SELECT day, stale, record_count, times, sources FROM day_block "
        "WHERE day BETWEEN ?1 AND ?2 ORDER BY day");
    blocks.bindInt(1, firstDay).bindInt(2, lastDay);
    while (blocks.next()) {
      // A day's block is used only where it is whole and up to date; readDayBlock takes
      // nothing of one that is not.
      const qint64 day = blocks.integer(0);
      // A refused block has added nothing, so reading the same day from its records cannot double
      // it. Going day by day in order keeps timesMs ascending, as trimTo needs.
      if (blocks.integer(1) == 0 && readDayBlock(*m_database, blocks, channels, timeline)) continue;
      readDayFromRecords(*m_database, day, channels, timeline);
    }
  }
  if (m_database->failed()) return problemOfFailure();
  trimTo(timeline, fromMs, toMs);
  return timeline;
}

}  // namespace varnock::archive
