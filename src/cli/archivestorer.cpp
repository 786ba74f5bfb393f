// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/archivestorer.h"

namespace varnock::cli {

namespace {

/// A batch is committed at least this often, whether or not its records go out: a report
/// written whole at the end keeps them until then.
constexpr qint64 MostInBatch = 20'000;

QString recordsText(qint64 count) {
  return count == 1 ? QStringLiteral("1 record") : QStringLiteral("%1 records").arg(count);
}

}  // namespace

ArchiveStorer::ArchiveStorer(const QString &path, std::function<void(const QString &)> say)
    : m_path(path), m_say(std::move(say)) {}

ArchiveStorer::~ArchiveStorer() = default;

bool ArchiveStorer::open() {
  if (m_archive) return true;
  archive::ArchiveProblem problem;
  m_archive = archive::Archive::open(m_path, archive::Archive::Purpose::Store, problem);
  if (!m_archive) stopWith(problem, 1);
  if (m_archive) m_archive->shareStored(m_share);
  return m_archive != nullptr;
}

void ArchiveStorer::store(qint64 number, const archive::Reading &reading) {
  if (m_failed || !open()) return;
  if (!m_firstInBatch) m_firstInBatch = number;
  const auto stored = m_archive->store(reading);
  if (const archive::ArchiveProblem *problem = archive::ProblemIn(stored)) {
    if (problem->kind == archive::ArchiveProblem::Kind::Invalid) {
      // That record alone; the batch goes on.
      m_say(QStringLiteral("record %1 was not stored: %2").arg(number).arg(problem->message()));
      return;
    }
    // The batch was rolled back with it: none of its records is stored.
    stopWith(*problem, *m_firstInBatch);
    return;
  }
  switch (std::get<archive::Stored>(stored)) {
    case archive::Stored::NewRecord: ++m_batchNew; break;
    case archive::Stored::NewSource: ++m_batchSources; break;
    case archive::Stored::BetterReading: ++m_batchBetter; break;
    case archive::Stored::AlreadyThere: ++m_batchThere; break;
  }
  if (++m_inBatch >= MostInBatch) commit();
}

void ArchiveStorer::commit() {
  if (m_failed || !m_archive || !m_firstInBatch) return;
  if (const auto problem = m_archive->commit()) {
    stopWith(*problem, *m_firstInBatch);
    return;
  }
  m_newRecords += m_batchNew;
  m_newSources += m_batchSources;
  m_better += m_batchBetter;
  m_alreadyThere += m_batchThere;
  m_batchNew = m_batchSources = m_batchBetter = m_batchThere = 0;
  m_firstInBatch.reset();
  m_inBatch = 0;
}

void ArchiveStorer::finish(bool quiet) {
  commit();
  if (m_failed || !m_archive) return;
  if (const auto problem = m_archive->rebuildStaleDays()) {
    // Every record is in; only the quick way of charting them is not.
    m_say(QStringLiteral("the records are stored, but %1").arg(problem->message()));
  }
  if (quiet) return;
  QStringList parts;
  if (m_newSources > 0)
    parts << QStringLiteral("%1 heard before by another source").arg(m_newSources);
  if (m_better > 0) parts << QStringLiteral("%1 read better than before").arg(m_better);
  if (m_alreadyThere > 0) parts << QStringLiteral("%1 already there").arg(m_alreadyThere);
  QString text = QStringLiteral("%1 new in %2").arg(recordsText(m_newRecords), m_path);
  if (!parts.isEmpty()) text += QStringLiteral("; ") + parts.join(QStringLiteral(", "));
  m_say(QStringLiteral("stored: ") + text);
}

void ArchiveStorer::stopWith(const archive::ArchiveProblem &problem, qint64 firstNotStored) {
  m_failed = true;
  m_archive.reset();
  m_say(QStringLiteral("storing stopped: %1 Records from #%2 on were not stored.")
            .arg(problem.message())
            .arg(firstNotStored));
}

}  // namespace varnock::cli
