// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Why the archive cannot be used, or stopped being usable, in words for the user.

#include "archive/sqlite.h"

#include <QString>

namespace varnock::archive {

struct ArchiveProblem {
  enum class Kind {
    Missing,       ///< no archive at the path yet
    NotAnArchive,  ///< something else is at the path: another program's file, a folder
    Damaged,       ///< an archive, but damaged
    Newer,         ///< an archive of a newer version than this program knows
    CannotWrite,   ///< the file or its folder may not be written, or the system refused
    DiskFull,
    Busy,     ///< another program held it longer than the wait
    Invalid,  ///< a record that cannot go in: not a beacon line, a time out of range
    Failed,   ///< anything else SQLite or the system reported
  };
  Kind kind = Kind::Failed;
  QString path;    ///< the archive's file
  QString detail;  ///< what the system or SQLite said, where it helps

  /// One sentence that names the file: "/home/you/.local/share/varnock/archive.sqlite is
  /// damaged (database disk image is malformed); it was left as it is."
  QString message() const;
  /// Whether the file was left as it was: storing stops rather than change it.
  bool leavesFileAsItIs() const;
};

/// The problem a SQLite failure on the archive at `path` stands for.
ArchiveProblem ProblemOf(const QString &path, const SqliteFailure &failure);

}  // namespace varnock::archive
