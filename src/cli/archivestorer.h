// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// varnock-decode --store: each record into the archive before it is written out.

#include "archive/archive.h"
#include "records/fromsound.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace varnock::cli {

/// Stores readings in batches, committed before the records they hold go out. A problem
/// with the archive is said once, with the first record that was then not stored; storing
/// stops there and the decoding goes on.
class ArchiveStorer {
 public:
  ArchiveStorer(const QString &path, std::function<void(const QString &)> say);
  ~ArchiveStorer();

  /// Each record stored is queued to be shared with this stamp, where there is one.
  void shareStored(const std::optional<archive::ShareStamp> &stamp) { m_share = stamp; }
  /// Stores record `number`'s reading in the batch under way.
  void store(qint64 number, const archive::Reading &reading);
  /// Commits the batch: everything stored so far is then in the archive.
  void commit();
  /// At the end: the days changed get their blocks, and what was stored is said unless
  /// `quiet`.
  void finish(bool quiet);
  bool failed() const { return m_failed; }

 private:
  bool open();
  void stopWith(const archive::ArchiveProblem &problem, qint64 firstNotStored);

  QString m_path;
  std::function<void(const QString &)> m_say;
  std::unique_ptr<archive::Archive> m_archive;
  std::optional<archive::ShareStamp> m_share;
  bool m_failed = false;
  std::optional<qint64> m_firstInBatch;  // the number of the first record not committed yet
  qint64 m_inBatch = 0;
  // What was committed.
  qint64 m_newRecords = 0, m_newSources = 0, m_better = 0, m_alreadyThere = 0;
  // What the batch under way holds.
  qint64 m_batchNew = 0, m_batchSources = 0, m_batchBetter = 0, m_batchThere = 0;
};

}  // namespace varnock::cli
