// SPDX-License-Identifier: GPL-3.0-or-later
// Recordings of a pass: opened from the menu or dropped on the window, decoded off the
// window's thread, their records added to the paste area with the times they were heard.
#include "app/mainwindow/mainwindow.h"
#include "app/mainwindow/recordingjob.h"
#include "app/shared/archivekeeper.h"
#include "records/telemetryline.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace varnock {

namespace {

/// The one local file a drag carries, if that is all it carries.
std::optional<QString> droppedFile(const QMimeData *data) {
  if (!data || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
  const QUrl url = data->urls().front();
  if (!url.isLocalFile()) return std::nullopt;
  return url.toLocalFile();
}

}  // namespace

void MainWindow::appendHeardLines(const QList<std::pair<QString, FromSound>> &lines) {
  if (lines.isEmpty()) return;
  // Each line added ends with a line break, so that what is pasted or added after it
  // starts a line of its own rather than running on into the last beacon line; and a
  // line the user left open is ended first, for the same reason.
  QTextDocument *document = m_pasteArea->document();
  QString text;
  if (!document->isEmpty() && !document->lastBlock().text().isEmpty()) text += u'\n';
  for (const auto &[line, sound] : lines) {
    m_heardTimes.remember(line, sound);
    text += FormatRecordLine(line) + u'\n';
  }
  // One insertion is one change: the paste area parses once, as for a paste.
  QTextCursor end(document);
  end.movePosition(QTextCursor::End);
  m_addingHeardLines = true;
  end.insertText(text);
  m_addingHeardLines = false;
}

void MainWindow::chooseRecording() {
  const QString path = QFileDialog::getOpenFileName(
      this, QStringLiteral("Open Recording"), QString(),
      QStringLiteral("Recordings (*.wav *.flac *.ogg *.oga *.opus *.mp3 *.aif *.aiff);;"
                     "All files (*)"));
  if (!path.isEmpty()) openRecording(path);
}

void MainWindow::openRecordings(const QStringList &paths) {
  m_recordingsWaiting += paths;
  if (!m_recordingJob && !m_recordingsWaiting.isEmpty()) {
    openRecording(m_recordingsWaiting.takeFirst());
  }
}

void MainWindow::openRecording(const QString &path) {
  if (m_recordingJob) return;  // one at a time; the menu item is off meanwhile
  std::optional<RecordingJob::Storing> storing;
  if (m_archive->storesHeard()) {
    storing = RecordingJob::Storing{m_archive->path(), m_archive->wholeFileChecked()};
  }
  m_recordingJob = new RecordingJob(path, storing, this);
  m_openRecordingAction->setEnabled(false);

  // Not modal: the window stays in use while the recording is read.
  m_recordingProgress =
      new QProgressDialog(QStringLiteral("Decoding %1…").arg(QFileInfo(path).fileName()),
                          QStringLiteral("Cancel"), 0, 1000, this);
  m_recordingProgress->setObjectName(QStringLiteral("RecordingProgress"));
  m_recordingProgress->setWindowTitle(QStringLiteral("Open Recording"));
  m_recordingProgress->setWindowModality(Qt::NonModal);
  m_recordingProgress->setMinimumDuration(0);
  m_recordingProgress->setAutoClose(false);
  m_recordingProgress->setAutoReset(false);
  connect(m_recordingProgress, &QProgressDialog::canceled, m_recordingJob, &RecordingJob::cancel);
  connect(m_recordingJob, &RecordingJob::progressed, m_recordingProgress,
          &QProgressDialog::setValue);
  connect(m_recordingJob, &RecordingJob::finished, this,
          [this](const RecordingJob::Result &result) {
            const QString finishedPath = m_recordingJob->path();
            m_recordingJob->deleteLater();
            m_recordingJob = nullptr;
            m_recordingProgress->deleteLater();
            m_recordingProgress = nullptr;
            m_openRecordingAction->setEnabled(true);
            if (result.archiveProblem) m_archive->stopStoring(*result.archiveProblem);
            if (!result.cancelled) {
              recordingDecoded(finishedPath, result.records, result.nearMisses, result.error);
            }
            // The next one given, after any message about this one has been answered.
            if (!m_recordingsWaiting.isEmpty()) openRecording(m_recordingsWaiting.takeFirst());
          });
  m_recordingProgress->show();
  m_recordingJob->start();
}

void MainWindow::recordingDecoded(const QString &path,
                                  const QList<std::pair<QString, FromSound>> &records,
                                  int nearMisses, const std::optional<QString> &error) {
  // What was heard before a fault is still good.
  appendHeardLines(records);
  const QString name = QFileInfo(path).fileName();
  if (error) {
    QMessageBox::warning(
        this, QStringLiteral("Open Recording"),
        records.isEmpty()
            ? QStringLiteral("%1 could not be read: %2").arg(name, *error)
            : QStringLiteral("%1 could not be read to its end: %2\n\nThe %3 records heard before "
                             "that were added.")
                  .arg(name, *error)
                  .arg(records.size()));
  } else if (records.isEmpty()) {
    QString text = QStringLiteral("No beacon frame could be read from %1.").arg(name);
    if (nearMisses > 0) {
      text += QStringLiteral(" %1 heard with groups too doubtful to use.")
                  .arg(nearMisses == 1 ? QStringLiteral("One frame was")
                                       : QStringLiteral("%1 frames were").arg(nearMisses));
    }
    QMessageBox::information(this, QStringLiteral("Open Recording"), text);
  }
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event) {
  // A file may be dropped anywhere on the window; text is not taken (the paste area
  // takes typing and pasting only).
  if (droppedFile(event->mimeData()) && !m_recordingJob) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event) {
  const std::optional<QString> path = droppedFile(event->mimeData());
  if (!path || m_recordingJob) return;
  event->acceptProposedAction();
  openRecording(*path);
}

}  // namespace varnock
