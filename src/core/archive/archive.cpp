// SPDX-License-Identifier: GPL-3.0-or-later
// Opening and checking the archive's file, and its write transactions.
#include "archive/archive.h"

#include "archive/archive_statements.h"
#include "archive/dayblocks.h"
#include "archive/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace varnock::archive {

namespace {

/// The first bytes of every SQLite file, and where its header keeps the application id.
constexpr QByteArrayView SqliteMagic("SQLite format 3\0", 16);
constexpr int ApplicationIdOffset = 68;
constexpr int HeaderBytes = 100;

ArchiveProblem problem(ArchiveProblem::Kind kind, const QString &path, const QString &detail) {
  return {kind, path, detail};
}

/// Looks at the file before SQLite does, so that another program's file is never opened
/// by SQLite at all (opening one can leave a journal beside it).
std::optional<ArchiveProblem> lookBeforeOpening(const QString &path, const QFileInfo &info) {
  if (info.isDir())
    return problem(ArchiveProblem::Kind::NotAnArchive, path, QStringLiteral("it is a folder"));
  if (!info.isFile()) {
    return problem(ArchiveProblem::Kind::NotAnArchive, path,
                   QStringLiteral("it is not a regular file"));
  }
  if (info.size() == 0) return std::nullopt;  // nothing to lose: made an archive
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return problem(ArchiveProblem::Kind::CannotWrite, path, file.errorString());
  }
  const QByteArray header = file.read(HeaderBytes);
  if (header.size() < HeaderBytes || !header.startsWith(SqliteMagic)) {
    return problem(ArchiveProblem::Kind::NotAnArchive, path, {});
  }
  const auto byteAt = [&header](int i) { return quint32(quint8(header[i])); };
  const qint32 applicationId =
      qint32(byteAt(ApplicationIdOffset) << 24 | byteAt(ApplicationIdOffset + 1) << 16 |
             byteAt(ApplicationIdOffset + 2) << 8 | byteAt(ApplicationIdOffset + 3));
  // Zero: ours before its first checkpoint (the id is still in the log), or no one's.
  if (applicationId != 0 && applicationId != ApplicationId) {
    return problem(ArchiveProblem::Kind::NotAnArchive, path,
                   QStringLiteral("it is a SQLite database of another program"));
  }
  return std::nullopt;
}

/// Whether the write-ahead log beside the file holds anything. What it holds is not ours
/// to copy into a file we refuse; an empty one, which opening made, goes on closing.
bool LogHoldsFrames(const QString &path) {
  return QFileInfo(path + QStringLiteral("-wal")).size() > 0;
}

std::optional<ArchiveProblem> makeFolderFor(const QString &path) {
  const QFileInfo info(path);
  if (QDir().mkpath(info.absolutePath())) return std::nullopt;
  return problem(ArchiveProblem::Kind::CannotWrite, path,
                 QStringLiteral("its folder %1 cannot be made").arg(info.absolutePath()));
}

/// Whether the system lets this program write `path`; the reason when it does not.
std::optional<QString> systemRefusesWriting(const QString &path) {
  if (::access(QFile::encodeName(path).constData(), W_OK) == 0) return std::nullopt;
  return QString::fromLocal8Bit(std::strerror(errno));
}

/// A file and its folder must both be written: SQLite keeps its log beside the file.
std::optional<ArchiveProblem> lookForWriting(const QString &path, bool exists) {
  if (exists) {
    if (auto why = systemRefusesWriting(path)) {
      return problem(ArchiveProblem::Kind::CannotWrite, path, *why);
    }
  }
  const QString folder = QFileInfo(path).absolutePath();
  if (auto why = systemRefusesWriting(folder)) {
    return problem(ArchiveProblem::Kind::CannotWrite, path,
                   QStringLiteral("its folder %1: %2").arg(folder, *why));
  }
  return std::nullopt;
}

/// How to open a file to read it. Where nothing may be written beside it, SQLite can keep
/// no index of its log there: a file without a log is read as one no one can change, a
/// file whose log is there (left from before the disk turned read-only) with that log.
Database::Mode readingMode(const QString &path) {
  const QString folder = QFileInfo(path).absolutePath();
  if (!systemRefusesWriting(folder)) return Database::Mode::ReadWrite;
  return QFileInfo::exists(path + QStringLiteral("-wal")) ? Database::Mode::ReadOnly
                                                          : Database::Mode::ReadOnlyUnchanging;
}

}  // namespace

Archive::Archive(const QString &path, std::unique_ptr<Database> database, int version)
    : m_path(path),
      m_database(std::move(database)),
      m_statements(std::make_unique<Statements>(*m_database)),
      m_version(version) {}

Archive::~Archive() {
  m_transaction.reset();  // rolls back what was not committed
  m_statements.reset();   // before the connection they belong to
}

std::unique_ptr<Archive> Archive::open(const QString &path, Purpose purpose,
                                       ArchiveProblem &problemOut) {
  return open(path, purpose, problemOut, Options());
}

std::unique_ptr<Archive> Archive::open(const QString &path, Purpose purpose,
                                       ArchiveProblem &problemOut, const Options &options) {
  const bool storing = purpose == Purpose::Store;
  const QFileInfo info(path);
  const bool exists = info.exists();
  auto refuse = [&problemOut](ArchiveProblem found) {
    problemOut = std::move(found);
    return nullptr;
  };
  if (!exists && !storing) return refuse(problem(ArchiveProblem::Kind::Missing, path, {}));
  if (exists) {
    if (auto found = lookBeforeOpening(path, info)) return refuse(*found);
  } else if (auto found = makeFolderFor(path)) {
    return refuse(*found);
  }
  if (storing) {
    if (auto found = lookForWriting(path, exists)) return refuse(*found);
  }

  SqliteFailure failure;
  // A file that may be read but not written still shows its history.
  std::unique_ptr<Database> database =
      Database::open(path, storing ? Database::Mode::ReadWriteCreate : readingMode(path), failure);
  if (!database) return refuse(ProblemOf(path, failure));
  database->setBusyTimeout(options.busyTimeoutMs);

  // From here on, whatever is wrong leaves the file as it was.
  auto refuseKeeping = [&](ArchiveProblem found) {
    if (LogHoldsFrames(path)) database->keepFileUntouchedOnClose();
    return refuse(std::move(found));
  };
  auto failed = [&] { return refuseKeeping(ProblemOf(path, *database->failure())); };
  const std::optional<qint64> applicationId = database->queryInteger("PRAGMA application_id");
  const std::optional<qint64> version = database->queryInteger("PRAGMA user_version");
  const std::optional<qint64> tables = database->queryInteger("SELECT count(*) FROM sqlite_schema");
  if (database->failed()) return failed();
  const bool empty = *applicationId == 0 && *tables == 0;
  if (!empty && *applicationId != ApplicationId) {
    return refuseKeeping(problem(ArchiveProblem::Kind::NotAnArchive, path,
                                 QStringLiteral("it is a SQLite database of another program")));
  }
  if (*version > CurrentSchemaVersion()) {
    return refuseKeeping(problem(ArchiveProblem::Kind::Newer, path,
                                 QStringLiteral("archive version %1; this one reads up to %2")
                                     .arg(*version)
                                     .arg(CurrentSchemaVersion())));
  }
  if (empty && !storing) return refuseKeeping(problem(ArchiveProblem::Kind::Missing, path, {}));
  if (storing && database->readOnly()) {
    return refuseKeeping(problem(ArchiveProblem::Kind::CannotWrite, path,
                                 QStringLiteral("the file may only be read")));
  }
  if (storing && options.checkWholeFile && !empty) {
    const std::optional<QString> verdict = database->queryText("PRAGMA quick_check(1)");
    if (database->failed()) return failed();
    if (verdict != u"ok") {
      return refuseKeeping(
          problem(ArchiveProblem::Kind::Damaged, path, verdict.value_or(QString())));
    }
  }
  const bool needsUpgrade = *version < CurrentSchemaVersion();
  if (needsUpgrade && database->readOnly()) {
    return refuseKeeping(
        problem(ArchiveProblem::Kind::CannotWrite, path,
                QStringLiteral("it must be brought up to this version, and may only be read")));
  }
  // The log lets the window and varnock-decode store at once, and readers read while a
  // writer writes. Each commit reaches the disk before it returns.
  if (!database->readOnly()) {
    const std::optional<QString> mode = database->queryText("PRAGMA journal_mode = WAL");
    if (database->failed()) return failed();
    if (mode != u"wal") {
      return refuseKeeping(problem(ArchiveProblem::Kind::CannotWrite, path,
                                   QStringLiteral("no write-ahead log can be kept beside it")));
    }
  }
  database->exec("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON");
  // A writer keeps the indexes it inserts into in memory, rather than reading them back
  // from the disk at every record (some 30 MB at most, for a log of a million lines);
  // a reader's default of 2 MB is enough for reading in order.
  if (storing) database->exec("PRAGMA cache_size = -32768");
  if (needsUpgrade && !MigrateSchema(*database, CurrentSchemaVersion())) {
    return failed();
  }
  if (database->failed()) return failed();
  auto archive =
      std::unique_ptr<Archive>(new Archive(path, std::move(database), CurrentSchemaVersion()));
  if (archive->m_database->failed()) return refuse(archive->problemOfFailure());
  // A writer killed between its commit and its day blocks left them stale.
  if (storing) {
    if (auto found = archive->rebuildStaleDays()) return refuse(*found);
  }
  return archive;
}

ArchiveProblem Archive::problemOfFailure() {
  const std::optional<SqliteFailure> failure = m_database->takeFailure();
  // Ids from a rolled-back transaction name nothing.
  m_sourceIds.clear();
  m_elementSetIds.clear();
  if (!failure) return problem(ArchiveProblem::Kind::Failed, m_path, {});
  ArchiveProblem found = ProblemOf(m_path, *failure);
  if (found.leavesFileAsItIs() && LogHoldsFrames(m_path)) m_database->keepFileUntouchedOnClose();
  return found;
}

std::optional<ArchiveProblem> Archive::beginIfNeeded() {
  if (m_transaction) return std::nullopt;
  auto transaction = std::make_unique<Transaction>(*m_database);
  if (!transaction->began()) return problemOfFailure();
  m_transaction = std::move(transaction);
  return std::nullopt;
}

std::optional<ArchiveProblem> Archive::commit() {
  if (!m_transaction) return std::nullopt;
  const bool committed = m_transaction->commit();
  m_transaction.reset();
  if (!committed) return problemOfFailure();
  return std::nullopt;
}

void Archive::rollback() {
  m_transaction.reset();
  m_sourceIds.clear();
  m_elementSetIds.clear();
  m_database->takeFailure();
}

std::variant<Stored, ArchiveProblem> Archive::storeNow(const Reading &reading) {
  const std::variant<Stored, ArchiveProblem> stored = store(reading);
  if (ProblemIn(stored)) return stored;
  if (auto found = commit()) return *found;
  return stored;
}

std::optional<ArchiveProblem> Archive::rebuildStaleDays() {
  // A few days a transaction: another writer waits for no more than that.
  constexpr int DaysATransaction = 8;
  for (;;) {
    const QList<qint64> stale = StaleDays(*m_database, DaysATransaction);
    if (m_database->failed()) return problemOfFailure();
    if (stale.isEmpty()) return std::nullopt;
    if (auto found = beginIfNeeded()) return found;
    for (qint64 day : stale) RebuildDayBlock(*m_database, day);
    if (auto found = commit()) return found;
  }
}

}  // namespace varnock::archive
