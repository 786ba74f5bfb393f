// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shared/archivekeeper.h"

#include "archive/readings.h"

#include <QThread>

namespace varnock {

// Keeps one archive file open for storing, opened by the first call that needs it and shared by
// frames heard, readings added by hand and the sharing queue. A problem that rules the archive out
// goes through stopStoring(), which closes it and blocks reopening until setSettings() clears the
// problem. Rebuilding the days is put off with a timer after frames heard, and a pending rebuild
// is run before the file is changed or the keeper goes.
ArchiveKeeper::ArchiveKeeper(QObject *parent)
    : QObject(parent), m_settings(archive::LoadArchiveSettings()) {
  m_rebuildTimer.setSingleShot(true);
  m_rebuildTimer.setInterval(QuietMsBeforeRebuilding);
  connect(&m_rebuildTimer, &QTimer::timeout, this, &ArchiveKeeper::rebuildDays);
}

ArchiveKeeper::~ArchiveKeeper() {
  // The thread's work uses this object to post its result, so it has to end first. A result still
  // queued is dropped along with the object.
  if (m_checkThread) {
    m_checkThread->wait();
    delete m_checkThread;  // not parented: it must not outlive the wait above
  }
  if (m_rebuildTimer.isActive()) rebuildDays();
}

void ArchiveKeeper::setSettings(const archive::ArchiveSettings &settings) {
  const bool otherFile = settings.archivePath() != m_settings.archivePath();
  archive::SaveArchiveSettings(settings);
  m_settings = settings;
  if (otherFile) {
    // An active timer means the old file still has days to rebuild, so this comes before that
    // archive is closed.
    if (m_rebuildTimer.isActive()) rebuildDays();
    m_archive.reset();
    m_checked = false;
  }
  // Cleared last, so that a problem met while rebuilding the old file does not block the new one.
  // With the same path it lets the next store try again.
  m_problem.reset();
}

void ArchiveKeeper::checkSoon() {
  if (!m_settings.storing || m_checked || m_archive || m_checkThread) return;
  const QString path = m_settings.archivePath();
  // The worker uses its own copy of the path and an archive of its own, closed at once. Members
  // change only in the queued call, on the keeper's thread.
  m_checkThread = QThread::create([this, path] {
    archive::ArchiveProblem problem;
    const bool usable =
        archive::Archive::open(path, archive::Archive::Purpose::Store, problem) != nullptr;
    QMetaObject::invokeMethod(
        this,
        [this, path, usable, problem] {
          // The call may arrive while the thread is still finishing, and a running QThread must
          // not be deleted.
          m_checkThread->wait();
          delete m_checkThread;
          m_checkThread = nullptr;
          if (path != m_settings.archivePath()) return;  // the user chose another meanwhile
          if (usable) {
            m_checked = true;
          } else {
            stopStoring(problem);
          }
        },
        Qt::QueuedConnection);
  });
  m_checkThread->start();
}

archive::Archive *ArchiveKeeper::openedArchive() {
  if (m_archive) return m_archive.get();
  if (m_problem) return nullptr;
  archive::ArchiveProblem problem;
  archive::Archive::Options options;
  // The whole file is read once per run at most, unless the path changes: a check that passed in
  // checkSoon() spares this one.
  options.checkWholeFile = !m_checked;
  m_archive = archive::Archive::open(m_settings.archivePath(), archive::Archive::Purpose::Store,
                                     problem, options);
  if (!m_archive) {
    stopStoring(problem);
    return nullptr;
  }
  m_checked = true;
  // setSharing() reaches only an archive already open, so a newly opened one is given the stamp
  // here.
  m_archive->shareStored(m_sharing);
  return m_archive.get();
}

void ArchiveKeeper::setSharing(const std::optional<archive::ShareStamp> &stamp) {
  m_sharing = stamp;
  if (m_archive) m_archive->shareStored(stamp);
}

bool ArchiveKeeper::storeHeard(const QString &normalizedLine, const FromSound &sound) {
  if (!storesHeard()) return false;
  archive::Archive *opened = openedArchive();
  if (!opened) return false;
  archive::Reading reading = archive::HeardReading(normalizedLine, sound);
  if (const std::optional<orbit::StationOrbit> orbit = orbitNow()) {
    archive::AddGeometry(reading, *orbit);
  }
  const auto result = opened->storeNow(reading);
  if (const archive::ArchiveProblem *problem = archive::ProblemIn(result)) {
    // A record the archive refuses (a time past 9999) is that record's; the rest is not.
    if (problem->kind != archive::ArchiveProblem::Kind::Invalid) stopStoring(*problem);
    return false;
  }
  // Each frame starts the wait afresh: with frames at 0 and 4 minutes, the rebuild comes at 14.
  m_rebuildTimer.start();
  Q_EMIT stored();
  return true;
}

ArchiveKeeper::Added ArchiveKeeper::add(const QList<archive::Reading> &readings) {
  Added added;
  archive::Archive *opened = openedArchive();
  if (!opened) {
    added.problem = m_problem;
    return added;
  }
  const std::optional<orbit::StationOrbit> orbit = orbitNow();
  // Taken by value, as the geometry is added to the copy and the caller's list stays as it was.
  for (archive::Reading reading : readings) {
    if (orbit) archive::AddGeometry(reading, *orbit);
    const auto result = opened->store(reading);
    if (const archive::ArchiveProblem *problem = archive::ProblemIn(result)) {
      opened->rollback();
      // The rollback undoes the earlier readings too, so their counts go: if the third of five is
      // refused, all counts are 0.
      added = {};
      added.problem = *problem;
      if (problem->kind != archive::ArchiveProblem::Kind::Invalid) stopStoring(*problem);
      return added;
    }
    switch (std::get<archive::Stored>(result)) {
      case archive::Stored::NewRecord: ++added.newRecords; break;
      case archive::Stored::NewSource: ++added.newSources; break;
      case archive::Stored::BetterReading:
      case archive::Stored::AlreadyThere: ++added.alreadyThere; break;
    }
  }
  if (const auto problem = opened->commit()) {
    added = {};
    added.problem = *problem;
    stopStoring(*problem);
    return added;
  }
  // Added by hand, they are charted at once.
  opened->rebuildStaleDays();
  Q_EMIT stored();
  return added;
}

void ArchiveKeeper::stopStoring(const archive::ArchiveProblem &problem) {
  if (m_problem) return;  // said once
  // Set before the signal, so that a slot asking storesHeard() already gets false.
  m_problem = problem;
  // Pointers got from openedArchive() dangle from here on, so callers return without using theirs
  // again.
  m_archive.reset();
  m_rebuildTimer.stop();
  Q_EMIT storingStopped(problem.message());
}

void ArchiveKeeper::rebuildDays() {
  m_rebuildTimer.stop();
  if (!m_archive) return;
  if (const auto problem = m_archive->rebuildStaleDays()) {
    // The records are all in; the days are read from them until a later rebuild.
    if (problem->kind == archive::ArchiveProblem::Kind::Busy) return;
    stopStoring(*problem);
  }
}

}  // namespace varnock
