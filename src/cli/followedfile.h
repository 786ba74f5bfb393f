// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QString>

#include <sys/types.h>

#include <chrono>
#include <optional>

namespace varnock::cli {

/// A log followed as `tail -F` follows it: at the end of what it holds, a look at the path
/// tells whether the log was cut back (read again from its start), replaced by another
/// file (opened afresh), or removed.
class FollowedFile {
 public:
  enum class Change {
    None,       ///< nothing new yet: read again later
    Truncated,  ///< cut back below what was read: the file is read again from its start
    Replaced,   ///< another file now stands at the path: it is read from its start
    Removed,    ///< the path has stayed empty: following is over
  };

  /// How long the path may stay empty before the log counts as removed: a log rotated by
  /// a rename and then created anew is gone for a moment only.
  static constexpr std::chrono::milliseconds RemovedAfter{1000};

  explicit FollowedFile(QString path);

  /// Opens the file; false, with the reason in `error`, when it cannot be read.
  bool open(QString &error);

  QFile &file() { return m_file; }

  /// Called at the end of what the file held: what became of the path since. After
  /// Truncated or Replaced the file reads from its start. `error` is set when a file that
  /// replaced the log cannot be opened; the change is then Removed.
  Change look(QString &error);

 private:
  QString m_path;
  QFile m_file;
  dev_t m_device = 0;
  ino_t m_inode = 0;
  std::optional<std::chrono::steady_clock::time_point> m_missingSince;
};

}  // namespace varnock::cli
