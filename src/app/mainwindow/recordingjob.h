// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Decoding a recording off the window's thread.

#include "archive/archiveproblem.h"
#include "archive/sharestamp.h"
#include "audio/recordingdecoder.h"
#include "orbit/stationorbit.h"
#include "records/fromsound.h"
#include "records/soundtally.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <utility>

class QThread;

namespace varnock {

/// One recording through the beacon decoder on a thread of its own. Each record goes into
/// the archive as it is heard, where one is given; what it finds comes back to the
/// window's thread at the end, in one piece; progress comes a few times a second.
/// Destroying the job stops the decoding and waits for the thread.
class RecordingJob : public QObject {
  Q_OBJECT

 public:
  struct Result {
    QList<std::pair<QString, FromSound>> records;  ///< normalised lines, in the order heard
    SoundTally tally;                              ///< what became of the frames heard
    /// Where no beacon was heard for longer than a frame, and where the sound reached
    /// where the sound was clipped, in words.
    QStringList remarks;
    std::optional<QString> error;  ///< why the recording could not be read to its end
    QStringList notices;           ///< how it was read, where the user should know
    bool cancelled = false;
    /// Why storing stopped: the records from then on are not in the archive.
    std::optional<archive::ArchiveProblem> archiveProblem;
  };

  /// Where to store what is heard: the archive's file, whether it was read whole already
  /// in this run, and the orbit of the moment.
  struct Storing {
    QString archivePath;
    bool checked = false;
    /// Records with a UTC keep where the satellite was, where an orbit is known.
    std::optional<orbit::StationOrbit> orbit;
    std::optional<archive::ShareStamp> share;  ///< each record stored is queued with it
  };

  /// When the recording began, as the user says it.
  struct Start {
    enum class Kind {
      Own,      ///< what the recording says, if anything
      Given,    ///< at `utc`, whatever the recording says
      Unknown,  ///< not known: no record gets a UTC time
    };
    Kind kind = Kind::Own;
    QDateTime utc;
  };

  explicit RecordingJob(const QString &path, std::optional<Storing> storing,
                        QObject *parent = nullptr);
  RecordingJob(const QString &path, std::optional<Storing> storing, const Start &start,
               QObject *parent = nullptr);
  ~RecordingJob() override;

  /// How to decode it (an I/Q recording's Doppler from the orbit); before start().
  void setSettings(const audio::RecordingSettings &settings) { m_settings = settings; }
  void start();
  /// Stops at the next block; finished() still comes, with `cancelled` set.
  void cancel() { m_stop = true; }
  const QString &path() const { return m_path; }

 Q_SIGNALS:
  /// How far the decoding has got, 0..1000 of the recording (0 while its length is
  /// unknown), and in words: "4:22 of 21:09 (20 %), 3 records".
  void progressed(int permille, const QString &text);
  void finished(const varnock::RecordingJob::Result &result);

 private:
  void run();

  QString m_path;
  std::optional<Storing> m_storing;
  Start m_start;
  audio::RecordingSettings m_settings;
  QThread *m_thread = nullptr;
  std::atomic<bool> m_stop = false;
};

}  // namespace varnock
