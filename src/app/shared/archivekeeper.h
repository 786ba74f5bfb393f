// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The windows' way into the archive: what is heard goes in as it is heard, unless the
// user turned storing off; what is typed or pasted goes in on the user's word. Whatever
// stops the archive from being used turns storing off for the run, and is said once.

#include "archive/archive.h"
#include "archive/archivesettings.h"
#include "orbit/stationorbit.h"
#include "records/fromsound.h"

#include <QObject>
#include <QTimer>

class QThread;

#include <functional>
#include <memory>
#include <optional>

namespace varnock {

class ArchiveKeeper : public QObject {
  Q_OBJECT

 public:
  /// Days changed by frames heard get their blocks back this long after the last one:
  /// after a pass, not at every frame.
  static constexpr int QuietMsBeforeRebuilding = 10 * 60 * 1000;

  explicit ArchiveKeeper(QObject *parent = nullptr);
  ~ArchiveKeeper() override;

  const archive::ArchiveSettings &settings() const { return m_settings; }
  /// Remembers new settings; another file is opened when next needed, and storing
  /// resumes if it had stopped.
  void setSettings(const archive::ArchiveSettings &settings);
  QString path() const { return m_settings.archivePath(); }

  /// Whether what is heard goes in: the setting, and no problem with the archive.
  bool storesHeard() const { return m_settings.storing && !m_problem; }
  /// Why storing stopped in this run, if it did.
  const std::optional<archive::ArchiveProblem> &problem() const { return m_problem; }
  /// Whether the whole file was read once in this run, and found sound.
  bool wholeFileChecked() const { return m_checked; }

  /// Where the orbit of the moment comes from: records stored with a UTC keep where the
  /// satellite was then, while one is known.
  void setOrbitSource(std::function<std::optional<orbit::StationOrbit>()> orbitNow) {
    m_orbitNow = std::move(orbitNow);
  }
  std::optional<orbit::StationOrbit> orbitNow() const {
    return m_orbitNow ? m_orbitNow() : std::nullopt;
  }

  /// Opens the archive now, off the window's thread, so that a file that cannot be used
  /// is said before the first pass rather than at it.
  void checkSoon();

  /// Stores a frame heard, committed before it is shown; false when it was not stored.
  bool storeHeard(const QString &normalizedLine, const FromSound &sound);

  struct Added {
    int newRecords = 0;
    int newSources = 0;    ///< frames already there, now from another source too
    int alreadyThere = 0;  ///< including those read better now
    std::optional<archive::ArchiveProblem> problem;  ///< none of them is stored then
  };
  /// Stores readings the user added, all or none; those with a UTC with the orbit's
  /// geometry.
  Added add(const QList<archive::Reading> &readings);

  /// A problem met elsewhere (a recording's job): storing stops, and it is said.
  void stopStoring(const archive::ArchiveProblem &problem);

  /// What is stored from now on is queued to be shared with this stamp; none: it is not.
  void setSharing(const std::optional<archive::ShareStamp> &stamp);
  const std::optional<archive::ShareStamp> &sharing() const { return m_sharing; }
  /// The archive opened to store, for the sharing queue; none when it cannot be used.
  archive::Archive *archiveForSharing() { return openedArchive(); }

 Q_SIGNALS:
  /// Storing stopped; the message names the file and says why.
  void storingStopped(const QString &message);
  /// Records went in.
  void stored();

 private:
  archive::Archive *openedArchive();
  void rebuildDays();

  archive::ArchiveSettings m_settings;
  std::unique_ptr<archive::Archive> m_archive;
  std::optional<archive::ArchiveProblem> m_problem;
  std::optional<archive::ShareStamp> m_sharing;
  bool m_checked = false;            // the whole file was read once this run
  QThread *m_checkThread = nullptr;  // while checkSoon() reads it
  QTimer m_rebuildTimer;
  std::function<std::optional<orbit::StationOrbit>()> m_orbitNow;
};

}  // namespace varnock
