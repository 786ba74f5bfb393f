// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A thin layer over SQLite's C interface: a connection, its prepared statements and a
// write transaction. A failure is kept, the first one only, until the caller has dealt
// with it: once something failed nothing more runs on the connection, so a transaction
// can never commit half of what it was given.

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace varnock::archive {

/// What SQLite said when something failed.
struct SqliteFailure {
  int code = 0;  ///< the extended result code
  QString message;
  int systemErrno = 0;  ///< what the system said, where a system call failed
  /// The primary result code (SQLITE_FULL, SQLITE_CORRUPT …).
  int primary() const { return code & 0xff; }
};

class Database;

/// A prepared statement. Values are bound by their 1-based place; a row's columns are
/// read by their 0-based place, and a text or blob read stays valid until the next step.
class Statement {
 public:
  Statement() = default;
  Statement(Database *database, sqlite3_stmt *statement)
      : m_database(database), m_statement(statement) {}
  Statement(Statement &&other) noexcept;
  Statement &operator=(Statement &&other) noexcept;
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;
  ~Statement();

  explicit operator bool() const { return m_statement != nullptr; }

  Statement &bindInt(int place, qint64 value);
  Statement &bindInt(int place, std::optional<qint64> value);
  Statement &bindReal(int place, double value);
  Statement &bindReal(int place, std::optional<double> value);
  /// A null text stays NULL; an empty one is the empty text.
  Statement &bindText(int place, QStringView text);
  Statement &bindOptionalText(int place, const std::optional<QString> &text);
  Statement &bindBlob(int place, QByteArrayView bytes);
  Statement &bindNull(int place);

  /// The next row: true while there is one. At the end, or on a failure (kept by the
  /// connection), false; the statement is then reset and may run again.
  bool next();
  /// Runs a statement that returns no rows; false on a failure.
  bool run();
  /// Ends a query before its last row, so that it holds no read lock.
  void reset();

  bool isNull(int column) const;
  qint64 integer(int column) const;
  std::optional<qint64> optionalInteger(int column) const;
  double real(int column) const;
  std::optional<double> optionalReal(int column) const;
  QString text(int column) const;
  std::optional<QString> optionalText(int column) const;
  QByteArrayView blob(int column) const;

 private:
  void check(int result);

  Database *m_database = nullptr;
  sqlite3_stmt *m_statement = nullptr;
};

/// One connection to a database file, used from one thread at a time.
class Database {
 public:
  /// ReadOnlyUnchanging reads a file no one can change (on a read-only file system),
  /// without the files SQLite otherwise keeps beside it.
  enum class Mode { ReadWrite, ReadWriteCreate, ReadOnly, ReadOnlyUnchanging };

  /// Opens the file at `path`; nothing, with the reason in `failure`, when it cannot be.
  static std::unique_ptr<Database> open(const QString &path, Mode mode, SqliteFailure &failure);
  ~Database();
  Database(const Database &) = delete;
  Database &operator=(const Database &) = delete;

  /// Runs statements that return no rows, separated by semicolons.
  bool exec(const char *sql);
  /// A statement; an empty one when it cannot be prepared (the failure is kept).
  Statement prepare(const char *sql);
  /// A one-value query: the first column of the first row.
  std::optional<qint64> queryInteger(const char *sql);
  std::optional<QString> queryText(const char *sql);

  bool failed() const { return m_failure.has_value(); }
  const std::optional<SqliteFailure> &failure() const { return m_failure; }
  /// Takes the kept failure, and lets the connection run again.
  std::optional<SqliteFailure> takeFailure();

  qint64 lastInsertId() const;
  int changes() const;
  bool readOnly() const;
  /// How long a statement waits for another connection's lock before it fails, ms.
  void setBusyTimeout(int milliseconds);
  /// Leaves the write-ahead log as it is on closing, rather than copying it into the file.
  void keepFileUntouchedOnClose();

  /// Records the failure of `result` (a SQLite result code) unless one is kept already.
  void fail(int result);
  sqlite3 *handle() const { return m_handle; }

 private:
  explicit Database(sqlite3 *handle) : m_handle(handle) {}

  sqlite3 *m_handle = nullptr;
  std::optional<SqliteFailure> m_failure;
};

/// A write transaction, taken at once (BEGIN IMMEDIATE) so that two writers wait for
/// each other at its start rather than fail halfway. Rolled back unless committed.
class Transaction {
 public:
  explicit Transaction(Database &database);
  ~Transaction();
  Transaction(const Transaction &) = delete;
  Transaction &operator=(const Transaction &) = delete;

  bool began() const { return m_open; }
  /// Commits what ran, unless something failed: then rolls back. True when committed.
  bool commit();

 private:
  Database &m_database;
  bool m_open = false;
};

}  // namespace varnock::archive
