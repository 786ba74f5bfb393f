// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The telemetry archive: every record heard or added, in one SQLite file a user can copy.
//
//   Reading ──► store ──► the same frame? (sameframe.h) ──► record + reading, in a write
//   transaction ──► commit; the days it changed are stale until rebuildStaleDays builds
//   their blocks again (dayblocks.h), and are read from their records meanwhile
//   forEachRecord ◄── records in time order, their readings best first
//   timeline ◄── times and codes of a range, from the day blocks (timeline.h)
//
// Every value from outside goes in as a bound parameter. A problem (a damaged file, a
// full disk, a file that is not an archive) comes back as an ArchiveProblem, and what a
// failed transaction held is rolled back whole: nothing is ever kept half, and nothing is
// said stored that was not. Files that are not archives, or damaged, or of a newer
// version are left byte for byte as they were. One Archive is one connection, for one
// thread at a time; several programs may store into one file at once.
//
// archive.cpp opens and checks the file; archive_store.cpp stores; archive_read.cpp reads
// records back.

#include "archive/archiveproblem.h"
#include "archive/archiverecord.h"
#include "archive/sharestamp.h"
#include "archive/sqlite.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace varnock::archive {

struct Timeline;

/// Which records to read back: those with a UTC time from `fromMs` to `toMs` (both
/// included, either open), in time order; and, where no range is given and
/// `includeUntimed`, those without a time after them, in the order they were stored.
struct RecordFilter {
  std::optional<qint64> fromMs;
  std::optional<qint64> toMs;
  bool includeUntimed = true;
};

/// How many records there are, and the times they span.
struct ArchiveCounts {
  qint64 records = 0;
  qint64 untimed = 0;
  std::optional<qint64> firstMs;
  std::optional<qint64> lastMs;
};

class Archive {
 public:
  enum class Purpose { Store, Read };
  struct Options {
    /// Before the first write, read every page once (PRAGMA quick_check), so that a
    /// damaged file is found before anything is written to it.
    bool checkWholeFile = true;
    /// How long to wait for another program that holds the file, ms.
    int busyTimeoutMs = 10'000;
  };

  /// Opens the archive at `path`. To store, a missing file is made (and its folder);
  /// to read, a missing file is the problem Missing.
  static std::unique_ptr<Archive> open(const QString &path, Purpose purpose,
                                       ArchiveProblem &problem);
  static std::unique_ptr<Archive> open(const QString &path, Purpose purpose,
                                       ArchiveProblem &problem, const Options &options);
  ~Archive();

  const QString &path() const { return m_path; }
  int schemaVersion() const { return m_version; }

  // --- storing ---------------------------------------------------------------------
  /// Stores one reading, in the write transaction under way (one is begun if none is).
  /// Nothing is kept until commit().
  std::variant<Stored, ArchiveProblem> store(const Reading &reading);
  /// Commits what store() was given since the last commit. The days it changed stay
  /// stale (read right, from their records) until rebuildStaleDays(): a writer rebuilds
  /// them once it has stored a pass or a file, not at every frame.
  std::optional<ArchiveProblem> commit();
  /// Drops what store() was given since the last commit.
  void rollback();
  bool inTransaction() const { return m_transaction != nullptr; }
  /// Stores one reading and commits it.
  std::variant<Stored, ArchiveProblem> storeNow(const Reading &reading);
  /// Every record stored from now on (new, or there before) is offered for sharing with
  /// this stamp, in the transaction that stores it (sharequeue.h); none: it is not.
  void shareStored(std::optional<ShareStamp> stamp) { m_sharing = std::move(stamp); }
  /// Rebuilds every stale day block, a transaction a few days at a time. Opening to
  /// store does it too, for what a writer killed before it left.
  std::optional<ArchiveProblem> rebuildStaleDays();

  // --- reading ---------------------------------------------------------------------
  /// Each record the filter takes, in order, until `take` returns false.
  std::optional<ArchiveProblem> forEachRecord(
      const RecordFilter &filter, const std::function<bool(const ArchivedRecord &)> &take);
  /// The records at exactly `utcMs`.
  std::variant<QList<ArchivedRecord>, ArchiveProblem> recordsAt(qint64 utcMs);
  std::variant<ArchiveCounts, ArchiveProblem> counts();
  /// The times of the records from `fromMs` to `toMs`, with the codes of `channels`.
  std::variant<Timeline, ArchiveProblem> timeline(qint64 fromMs, qint64 toMs,
                                                  const QList<int> &channels);
  /// Every source stored, by its id.
  std::variant<QHash<qint64, Source>, ArchiveProblem> sources();
  /// The highest elevation of the records from `fromMs` to `toMs`; none where none of
  /// them has one.
  std::variant<std::optional<double>, ArchiveProblem> highestElevation(qint64 fromMs, qint64 toMs);
  /// Every element set kept, by its id (ArchivedRecord::elementSetId).
  std::variant<QHash<qint64, KeptElementSet>, ArchiveProblem> elementSets();

  /// The connection, for the parts of the archive in other files and for tests.
  Database &database() { return *m_database; }

 private:
  struct Statements;
  Archive(const QString &path, std::unique_ptr<Database> database, int version);

  ArchiveProblem problemOfFailure();
  std::optional<ArchiveProblem> beginIfNeeded();
  std::optional<qint64> sourceId(const Source &source);
  std::optional<Stored> storeReading(const Reading &reading);
  std::optional<Stored> storeWithoutTime(const Reading &reading, qint64 source);
  std::optional<Stored> storeByTime(const Reading &reading, qint64 source);
  std::optional<Stored> improveReading(qint64 readingId, qint64 recordId, const QString &oldLine,
                                       const Reading &reading);
  std::optional<qint64> addRecord(const Reading &reading);
  /// Gives a record without geometry the reading's, where the reading is of its UTC.
  bool fillGeometry(qint64 record, const Reading &reading);
  std::optional<qint64> elementSetId(const KeptElementSet &set);
  bool addReading(qint64 record, qint64 source, const Reading &reading);
  bool mergeRecordLine(qint64 record);
  std::optional<QHash<qint64, Source>> loadSources();

  QString m_path;
  std::unique_ptr<Database> m_database;
  std::unique_ptr<Statements> m_statements;
  std::unique_ptr<Transaction> m_transaction;
  int m_version = 0;
  std::optional<ShareStamp> m_sharing;
  qint64 m_storedRecordId = 0;             // the record the last reading stored went to
  QHash<QString, qint64> m_sourceIds;      // by kind, name and content, as stored
  QHash<QString, qint64> m_elementSetIds;  // by their two lines, as stored
};

/// A problem as the value of a variant that holds a result or a problem.
template <typename T>
const ArchiveProblem *ProblemIn(const std::variant<T, ArchiveProblem> &result) {
  return std::get_if<ArchiveProblem>(&result);
}
/// Not of a temporary, whose problem would be gone before it is read.
template <typename T>
const ArchiveProblem *ProblemIn(const std::variant<T, ArchiveProblem> &&result) = delete;

/// Whether a result is a problem.
template <typename T>
bool Failed(const std::variant<T, ArchiveProblem> &result) {
  return std::holds_alternative<ArchiveProblem>(result);
}

}  // namespace varnock::archive
