// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/archiveproblem.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

namespace varnock::archive {

namespace {

// Turns a failure of SQLite or the system into a kind of problem, and that kind into a sentence
// for the user. ProblemOf goes by SQLite's primary code and looks at the system's errno only where
// the code alone does not say what went wrong. message() then puts the path and, for most kinds,
// the detail into the sentence of that kind.
QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool refusedBySystem(int error) { return error == EACCES || error == EPERM || error == EROFS; }

}  // namespace

QString ArchiveProblem::message() const {
  // Carries its own leading space and brackets, so an empty detail leaves no gap in the sentence.
  const QString said = detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail);
  switch (kind) {
    case Kind::Missing: return QStringLiteral("There is no archive at %1 yet.").arg(path);
    case Kind::NotAnArchive:
      // Both values go into one arg() call, which replaces them in a single pass. With chained
      // calls, a "%2" within the path would be taken for a placeholder.
      return QStringLiteral("%1 is not a Varnock archive%2; it was left as it is.").arg(path, said);
    case Kind::Damaged:
      return QStringLiteral("%1 is damaged%2; it was left as it is.").arg(path, said);
    case Kind::Newer:
      return QStringLiteral("%1 was written by a newer Varnock%2; it was left as it is.")
          .arg(path, said);
    case Kind::CannotWrite: return QStringLiteral("%1 cannot be written%2.").arg(path, said);
    case Kind::DiskFull: return QStringLiteral("%1 cannot be written: the disk is full.").arg(path);
    case Kind::Busy:
      return QStringLiteral("%1 is busy: another program kept it locked%2.").arg(path, said);
    case Kind::Invalid: return QStringLiteral("A record could not go into %1%2.").arg(path, said);
    case Kind::Failed: break;
  }
  return QStringLiteral("%1 could not be used%2.").arg(path, said);
}

bool ArchiveProblem::leavesFileAsItIs() const {
  return kind == Kind::NotAnArchive || kind == Kind::Damaged || kind == Kind::Newer;
}

// The kind stays Failed unless a case below sets another.
ArchiveProblem ProblemOf(const QString &path, const SqliteFailure &failure) {
  ArchiveProblem problem;
  problem.path = path;
  problem.detail = failure.message;
  switch (failure.primary()) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: problem.kind = ArchiveProblem::Kind::Damaged; break;
    case SQLITE_FULL: problem.kind = ArchiveProblem::Kind::DiskFull; break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: problem.kind = ArchiveProblem::Kind::Busy; break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: problem.kind = ArchiveProblem::Kind::CannotWrite; break;
    // These two codes cover many causes, so errno decides. ENOSPC means a full disk and EACCES a
    // refusal; any other error, such as EIO, stays Failed but is described in the system's words.
    // With errno 0, SQLite's own message remains.
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
      if (failure.systemErrno == ENOSPC) {
        problem.kind = ArchiveProblem::Kind::DiskFull;
      } else if (refusedBySystem(failure.systemErrno)) {
        problem.kind = ArchiveProblem::Kind::CannotWrite;
        problem.detail = systemReason(failure.systemErrno);
      } else if (failure.systemErrno != 0) {
        problem.detail = systemReason(failure.systemErrno);
      }
      break;
    default: break;
  }
  return problem;
}

}  // namespace varnock::archive
