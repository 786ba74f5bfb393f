// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/sqlite.h"

#include <QFile>
#include <QUrl>

#include <sqlite3.h>

#include <utility>

namespace varnock::archive {

namespace {

// Wraps an SQLite connection, its statements and its write transactions so that callers can chain
// calls and look for a failure once, at the end. Whatever goes wrong in a bind, a step or an exec
// reaches Database::fail, which keeps the first failure; from then on prepare, exec and next
// refuse to work until takeFailure clears it. Transaction relies on this: its commit looks at the
// kept failure and rolls back instead. A Statement points back to its Database, so the connection
// has to outlive the statements that are still used.
SqliteFailure failureOf(sqlite3 *handle, int result) {
  SqliteFailure failure;
  // The connection's own account is more precise (the extended code, the table named),
  // where it is about this result and not an earlier one.
  const bool connectionSaysIt =
      handle && (sqlite3_extended_errcode(handle) & 0xff) == (result & 0xff);
  failure.code = connectionSaysIt ? sqlite3_extended_errcode(handle) : result;
  failure.message =
      QString::fromUtf8(connectionSaysIt ? sqlite3_errmsg(handle) : sqlite3_errstr(result));
  failure.systemErrno = handle ? sqlite3_system_errno(handle) : 0;
  return failure;
}

}  // namespace

// --- Statement -------------------------------------------------------------------------

Statement::Statement(Statement &&other) noexcept
    : m_database(std::exchange(other.m_database, nullptr)),
      m_statement(std::exchange(other.m_statement, nullptr)) {}

// Finalises the statement held so far before taking the other's. Without the self check, assigning
// a statement to itself would finalise the one it goes on holding.
Statement &Statement::operator=(Statement &&other) noexcept {
  if (this != &other) {
    sqlite3_finalize(m_statement);
    m_database = std::exchange(other.m_database, nullptr);
    m_statement = std::exchange(other.m_statement, nullptr);
  }
  return *this;
}

// Finalising a null statement does nothing, so empty and moved-from objects need no special case.
Statement::~Statement() { sqlite3_finalize(m_statement); }

// A failed bind does not stop the chain of binds; it is kept by the connection, and the next() or
// run() that follows then refuses to step.
void Statement::check(int result) {
  if (result != SQLITE_OK && m_database) m_database->fail(result);
}

Statement &Statement::bindInt(int place, qint64 value) {
  if (m_statement) check(sqlite3_bind_int64(m_statement, place, value));
  return *this;
}

Statement &Statement::bindInt(int place, std::optional<qint64> value) {
  return value ? bindInt(place, *value) : bindNull(place);
}

Statement &Statement::bindReal(int place, double value) {
  if (m_statement) check(sqlite3_bind_double(m_statement, place, value));
  return *this;
}

Statement &Statement::bindReal(int place, std::optional<double> value) {
  return value ? bindReal(place, *value) : bindNull(place);
}

// The length is given in bytes, two for each UTF-16 unit: a text of 5 units is bound as 10 bytes
// and needs no terminator.
Statement &Statement::bindText(int place, QStringView text) {
  if (!m_statement) return *this;
  if (text.isNull()) return bindNull(place);
  // UTF-16 as Qt holds it, copied by SQLite before the call returns.
  check(sqlite3_bind_text16(m_statement, place, text.utf16(), int(text.size() * 2),
                            SQLITE_TRANSIENT));
  return *this;
}

// Only a missing value becomes NULL. A QString that is present but null is bound as the empty
// text, where bindText would have made it NULL.
Statement &Statement::bindOptionalText(int place, const std::optional<QString> &text) {
  if (!text) return bindNull(place);
  return bindText(place, text->isNull() ? QStringView(u"") : QStringView(*text));
}

Statement &Statement::bindBlob(int place, QByteArrayView bytes) {
  if (!m_statement) return *this;
  // An empty blob is a blob all the same, not NULL.
  static const char empty = 0;
  // SQLite takes a null pointer for NULL whatever the length, so an empty blob is given a real
  // address with length 0.
  check(sqlite3_bind_blob64(m_statement, place, bytes.isEmpty() ? &empty : bytes.data(),
                            sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT));
  return *this;
}

Statement &Statement::bindNull(int place) {
  if (m_statement) check(sqlite3_bind_null(m_statement, place));
  return *this;
}

bool Statement::next() {
  // A failure kept from any statement on this connection stops this one too, so rows read so far
  // may not be the whole result; callers check failed() after their loop.
  if (!m_statement || !m_database || m_database->failed()) return false;
  const int result = sqlite3_step(m_statement);
  if (result == SQLITE_ROW) return true;
  // SQLITE_BUSY counts as a failure like any other: nothing here tries the step again.
  if (result != SQLITE_DONE) m_database->fail(result);
  sqlite3_reset(m_statement);
  return false;
}

bool Statement::run() {
  if (!m_statement || !m_database || m_database->failed()) return false;
  // Steps to the end, passing over any rows, because a statement stopped at a row has not
  // finished.
  while (next()) {
  }
  return !m_database->failed();
}

// The bound values stay as they are; a later run uses them again unless they are bound anew.
void Statement::reset() {
  if (m_statement) sqlite3_reset(m_statement);
}

bool Statement::isNull(int column) const {
  return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

qint64 Statement::integer(int column) const { return sqlite3_column_int64(m_statement, column); }

std::optional<qint64> Statement::optionalInteger(int column) const {
  if (isNull(column)) return std::nullopt;
  return integer(column);
}

double Statement::real(int column) const { return sqlite3_column_double(m_statement, column); }

std::optional<double> Statement::optionalReal(int column) const {
  if (isNull(column)) return std::nullopt;
  return real(column);
}

// The text is asked for before its length: the first call may convert the value to UTF-16, and the
// length must be that of the converted text. Bytes are halved into units, so 10 bytes make 5. The
// result is a copy that outlives the row; NULL gives a null string.
QString Statement::text(int column) const {
  const auto *chars = static_cast<const char16_t *>(sqlite3_column_text16(m_statement, column));
  const int bytes = sqlite3_column_bytes16(m_statement, column);
  return chars ? QString(reinterpret_cast<const QChar *>(chars), bytes / 2) : QString();
}

std::optional<QString> Statement::optionalText(int column) const {
  if (isNull(column)) return std::nullopt;
  return text(column);
}

// A view into SQLite's own memory, not a copy. A blob of length zero comes back as a null pointer,
// so it looks the same as NULL here; isNull tells them apart.
QByteArrayView Statement::blob(int column) const {
  const void *data = sqlite3_column_blob(m_statement, column);
  const int bytes = sqlite3_column_bytes(m_statement, column);
  return data ? QByteArrayView(static_cast<const char *>(data), bytes) : QByteArrayView();
}

// --- Database --------------------------------------------------------------------------

std::unique_ptr<Database> Database::open(const QString &path, Mode mode, SqliteFailure &failure) {
  // Without SQLite's own mutex, the connection relies on its callers to keep to one thread at a
  // time.
  int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  switch (mode) {
    case Mode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case Mode::ReadWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case Mode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    case Mode::ReadOnlyUnchanging: flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI; break;
  }
  // The immutable option makes SQLite skip locking and looking for changes, so it suits only a
  // file that cannot change while open. It has to travel in a URI, hence the encoding: a "?" in a
  // file name becomes %3F and does not start the options early.
  const QByteArray name =
      mode == Mode::ReadOnlyUnchanging
          ? QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8() + "?immutable=1"
          : QFile::encodeName(path);
  sqlite3 *handle = nullptr;
  const int result = sqlite3_open_v2(name.constData(), &handle, flags, nullptr);
  if (result != SQLITE_OK) {
    // Even a failed open can leave a handle, which holds the message and still has to be closed;
    // the failure is read from it first.
    failure = failureOf(handle, result);
    sqlite3_close(handle);
    return nullptr;
  }
  sqlite3_extended_result_codes(handle, 1);
  return std::unique_ptr<Database>(new Database(handle));
}

Database::~Database() {
  // Statements are finalised by their owners, which the archive destroys first.
  sqlite3_close_v2(m_handle);
}

void Database::fail(int result) {
  // Later failures often only follow from the first, so they do not replace it.
  if (!m_failure) m_failure = failureOf(m_handle, result);
}

// With several statements, SQLite stops at the first that fails; those before it keep their effect
// unless a transaction around them is rolled back.
bool Database::exec(const char *sql) {
  if (failed()) return false;
  const int result = sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr);
  if (result != SQLITE_OK) fail(result);
  return result == SQLITE_OK;
}

Statement Database::prepare(const char *sql) {
  if (failed()) return {};
  sqlite3_stmt *statement = nullptr;
  // The persistent flag tells SQLite that the statement may be kept and used many times.
  const int result =
      sqlite3_prepare_v3(m_handle, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
  if (result != SQLITE_OK) {
    fail(result);
    sqlite3_finalize(statement);
    return {};
  }
  return {this, statement};
}

// Nothing can mean no row, a NULL or a failure; a caller for whom that matters asks failed().
std::optional<qint64> Database::queryInteger(const char *sql) {
  Statement query = prepare(sql);
  if (!query.next()) return std::nullopt;
  const std::optional<qint64> value = query.optionalInteger(0);
  query.reset();
  return value;
}

std::optional<QString> Database::queryText(const char *sql) {
  Statement query = prepare(sql);
  if (!query.next()) return std::nullopt;
  const std::optional<QString> value = query.optionalText(0);
  query.reset();
  return value;
}

std::optional<SqliteFailure> Database::takeFailure() { return std::exchange(m_failure, {}); }

qint64 Database::lastInsertId() const { return sqlite3_last_insert_rowid(m_handle); }

// Counts the rows of the latest INSERT, UPDATE or DELETE to finish, so it must be read before
// another one runs.
int Database::changes() const { return sqlite3_changes(m_handle); }

bool Database::readOnly() const { return sqlite3_db_readonly(m_handle, "main") == 1; }

// Zero or less turns waiting off, and a locked file then fails at once.
void Database::setBusyTimeout(int milliseconds) { sqlite3_busy_timeout(m_handle, milliseconds); }

void Database::keepFileUntouchedOnClose() {
  sqlite3_db_config(m_handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

// --- Transaction -----------------------------------------------------------------------

Transaction::Transaction(Database &database) : m_database(database) {
  // Refused as well while an earlier failure is kept. m_open is then false, and neither commit nor
  // the destructor touches the connection.
  m_open = m_database.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
  // Past any kept failure: the rollback is what deals with it.
  if (m_open) sqlite3_exec(m_database.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Transaction::commit() {
  if (!m_open) return false;
  // The rollback goes straight to SQLite, since exec would refuse it while the failure is kept.
  // The failure itself stays, for the caller to take.
  if (m_database.failed()) {
    sqlite3_exec(m_database.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    m_open = false;
    return false;
  }
  const bool committed = m_database.exec("COMMIT");
  if (!committed) {
    // A commit that failed (a full disk) leaves the transaction open.
    if (!sqlite3_get_autocommit(m_database.handle())) {
      // Autocommit is off only while a transaction is open; some failures make SQLite roll back by
      // itself, and then there is nothing left to undo.
      sqlite3_exec(m_database.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
  }
  // Cleared whatever the outcome, so the destructor does not roll back a second time.
  m_open = false;
  return committed;
}

}  // namespace varnock::archive
