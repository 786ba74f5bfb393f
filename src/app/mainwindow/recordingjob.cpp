// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mainwindow/recordingjob.h"

#include "audio/recordingdecoder.h"

#include <QThread>

namespace varnock {

RecordingJob::RecordingJob(const QString &path, QObject *parent) : QObject(parent), m_path(path) {}

RecordingJob::~RecordingJob() {
  if (!m_thread) return;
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
  int shownPermille = -1;
  audio::RecordingSink sink;
  sink.record = [&result](const QString &line, const FromSound &sound) {
    result.records.append({line, sound});
  };
  sink.nearMiss = [&result](const audio::frame::HeardFrame &, const QString &) {
    ++result.nearMisses;
  };
  sink.progress = [this, &shownPermille](double seconds, double totalSeconds) {
    const int permille =
        totalSeconds > 0 ? int(std::min(1000.0, 1000 * seconds / totalSeconds)) : 0;
    if (permille == shownPermille) return;
    shownPermille = permille;
    QMetaObject::invokeMethod(
        this, [this, permille] { Q_EMIT progressed(permille); }, Qt::QueuedConnection);
  };
  sink.stopRequested = [this] { return m_stop.load(); };
  result.error = audio::DecodeRecording(m_path, {}, sink);
  result.cancelled = m_stop.load();
  QMetaObject::invokeMethod(
      this, [this, result] { Q_EMIT finished(result); }, Qt::QueuedConnection);
}

}  // namespace varnock
