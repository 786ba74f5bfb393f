// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mainwindow/recordingjob.h"

#include "archive/archive.h"
#include "archive/contenthash.h"
#include "archive/readings.h"
#include "records/beaconsilence.h"

#include <QFileInfo>
#include <QThread>

#include <cmath>

namespace varnock {

RecordingJob::RecordingJob(const QString &path, std::optional<Storing> storing, QObject *parent)
    : RecordingJob(path, std::move(storing), Start(), parent) {}

RecordingJob::RecordingJob(const QString &path, std::optional<Storing> storing, const Start &start,
                           QObject *parent)
    : QObject(parent), m_path(path), m_storing(std::move(storing)), m_start(start) {}

RecordingJob::~RecordingJob() {
  if (!m_thread) return;
  // Set before the wait, which would otherwise last until the decoding ended by itself.
  m_stop = true;
  m_thread->wait();
  delete m_thread;  // not parented: it must not outlive the wait above
}

void RecordingJob::start() {
  m_thread = QThread::create([this] { run(); });
  m_thread->start();
}

void RecordingJob::run() {
  // Everything below runs on the job's thread; only the queued calls reach the window.
  Result result;
  QString shownText;
  audio::RecordingSettings settings = m_settings;
  settings.source.name = QFileInfo(m_path).fileName();
  std::unique_ptr<archive::Archive> opened;
  if (m_storing) {
    // By its content, read whole first: the same recording under another name is the
    // same source, and adds nothing.
    settings.source.sha256 =
        archive::FileSha256(m_path, [this] { return m_stop.load(); }).value_or(QByteArray());
    archive::ArchiveProblem problem;
    archive::Archive::Options options;
    options.checkWholeFile = !m_storing->checked;
    opened = archive::Archive::open(m_storing->archivePath, archive::Archive::Purpose::Store,
                                    problem, options);
    if (!opened) result.archiveProblem = problem;
    if (opened) opened->shareStored(m_storing->share);
  }
  audio::RecordingSink sink;
  sink.record = [this, &result, &opened](const QString &line, const FromSound &sound) {
    // In the archive before the window shows it.
    if (opened) {
      archive::Reading reading = archive::HeardReading(line, sound);
      if (m_storing->orbit) archive::AddGeometry(reading, *m_storing->orbit);
      const auto stored = opened->storeNow(reading);
      if (const archive::ArchiveProblem *problem = archive::ProblemIn(stored)) {
        if (problem->kind != archive::ArchiveProblem::Kind::Invalid) {
          result.archiveProblem = *problem;
          opened.reset();
        }
      }
    }
    result.records.append({line, sound});
    ++result.tally.records;
    if (line.contains(QStringLiteral("???"))) ++result.tally.withGaps;
  };
  // A record with gaps is told here too, after its record.
  sink.nearMiss = [&result](const audio::frame::HeardFrame &, const QString &) {
    ++result.tally.nearMisses;
  };
  sink.progress = [this, &result, &shownText](double seconds, double totalSeconds) {
    result.tally.seconds = seconds;
    const int permille =
        totalSeconds > 0 ? int(std::min(1000.0, 1000 * seconds / totalSeconds)) : 0;
    // A second at a time is enough for the words, and keeps the queue short.
    const QString text = ProgressText(std::floor(seconds), totalSeconds, result.tally.records);
    if (text == shownText) return;
    shownText = text;
    QMetaObject::invokeMethod(
        this, [this, permille, text] { Q_EMIT progressed(permille, text); }, Qt::QueuedConnection);
  };
  sink.stopRequested = [this] { return m_stop.load(); };
  if (m_start.kind == Start::Kind::Given) settings.startUtc = m_start.utc;
  // A start the user said is not known gives no record a time, here or in the archive,
  // and an I/Q recording's Doppler is then searched for rather than predicted.
  settings.startUnknown = m_start.kind == Start::Kind::Unknown;
  // The spans are said in seconds only: the start the recording holds is not at hand
  // here, and the records beside them carry their UTC.
  const std::optional<QDateTime> start =
      m_start.kind == Start::Kind::Given ? std::optional(m_start.utc) : std::nullopt;
  BeaconSilence silence([&result, &start](double from, double to) {
    result.remarks << BeaconSilenceText(from, to, start);
  });
  sink.beaconHeard = [&silence](double from, double to) { silence.heard(from, to); };
  sink.clipped = [&result](long long places, double firstSeconds) {
    result.remarks << ClippedText(places, firstSeconds);
  };
  sink.notice = [&result](const QString &text) { result.notices << text; };
  result.error = audio::DecodeRecording(m_path, settings, sink);
  silence.finish(result.tally.seconds);
  result.tally.nearMisses -= result.tally.withGaps;
  result.cancelled = m_stop.load();
  if (opened) {
    if (const auto problem = opened->rebuildStaleDays()) {
      if (problem->kind != archive::ArchiveProblem::Kind::Busy) result.archiveProblem = *problem;
    }
  }
  QMetaObject::invokeMethod(
      this, [this, result] { Q_EMIT finished(result); }, Qt::QueuedConnection);
}

}  // namespace varnock
