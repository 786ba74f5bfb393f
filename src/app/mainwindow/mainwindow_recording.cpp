// SPDX-License-Identifier: GPL-3.0-or-later
// Recordings of a pass: opened from the menu or dropped on the window, decoded off the
// window's thread, their records added to the paste area with the times they were heard.
#include "app/mainwindow/mainwindow.h"
#include "app/mainwindow/recordingjob.h"
#include "app/mainwindow/recordingstartdialog.h"
#include "app/shared/archivekeeper.h"
#include "app/shared/orbitstate.h"
#include "app/shared/sharer.h"
#include "audio/input/recordingreader.h"
#include "audio/iq/iqopen.h"
#include "records/soundtally.h"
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
                     "I/Q recordings (*.sigmf-meta *.sigmf-data *.sigmf *.wav *.raw *.cf32 "
                     "*.cs16 *.cu8 *.cs8 *.f32 *.s16 *.s8 *.u8);;"
                     "All files (*)"));
  if (path.isEmpty()) return;
  // As --start does on the command line: the user may say when it began, or correct
  // what the recording says.
  const auto own = ownStart(path);
  RecordingStartDialog question(QFileInfo(path).fileName(),
                                own ? std::optional(own->first) : std::nullopt,
                                own ? own->second : QString(), this);
  if (question.exec() != QDialog::Accepted) return;
  RecordingJob::Start start;
  if (!question.start()) {
    start.kind = RecordingJob::Start::Kind::Unknown;
  } else if (question.overridesOwnStart()) {
    start = {RecordingJob::Start::Kind::Given, *question.start()};
  }
  openRecording(path, start);
}

std::optional<std::pair<QDateTime, QString>> MainWindow::ownStart(const QString &path) {
  // A pipe or a device would give up its sound to the look.
  if (!QFileInfo(path).isFile()) return std::nullopt;
  // An SDR's I/Q recording says it in its metadata (SigMF's captures, a WAV's 'auxi'
  // chunk) or in its name.
  const audio::iq::IqOpening iq = audio::iq::OpenIqRecording(path, {});
  if (iq.verdict != audio::iq::IqOpening::Verdict::Sound) {
    if (!iq.recording || !iq.recording->info().startUtc) return std::nullopt;
    const audio::iq::IqInfo &info = iq.recording->info();
    return std::pair(*info.startUtc, info.startFromName ? QStringLiteral("its name")
                                                        : QStringLiteral("its metadata"));
  }
  QString error;
  const std::unique_ptr<audio::input::RecordingReader> recording =
      audio::input::RecordingReader::open(path, error);
  if (!recording || !recording->info().startUtc) return std::nullopt;
  using StartFrom = audio::input::RecordingInfo::StartFrom;
  return std::pair(*recording->info().startUtc, recording->info().startFrom == StartFrom::Name
                                                    ? QStringLiteral("its name")
                                                    : QStringLiteral("its tags"));
}

void MainWindow::openRecordings(const QStringList &paths) {
  m_recordingsWaiting += paths;
  if (!m_recordingJob && !m_recordingsWaiting.isEmpty()) {
    openRecording(m_recordingsWaiting.takeFirst());
  }
}

void MainWindow::openRecording(const QString &path) { openRecording(path, {}); }

void MainWindow::openRecording(const QString &path, const RecordingJob::Start &start) {
  if (m_recordingJob) return;  // one at a time; the menu item is off meanwhile
  const QString name = QFileInfo(path).fileName();
  const QString identity = recordingIdentity(path);
  if (!identity.isEmpty() && recordsStillHeld(identity)) {
    showRecordingMessage(QMessageBox::Information,
                         QStringLiteral("%1 was opened already: its records are in the paste "
                                        "area. Nothing was added again.")
                             .arg(name));
    return;
  }
  std::optional<RecordingJob::Storing> storing;
  if (m_archive->storesHeard()) {
    storing = RecordingJob::Storing{m_archive->path(), m_archive->wholeFileChecked(),
                                    m_archive->orbitNow(), m_archive->sharing()};
  }
  m_recordingJob = new RecordingJob(path, storing, start, this);
  // An I/Q recording's Doppler is taken out as the orbit of the Station and orbit
  // settings predicts it, where there is one.
  audio::RecordingSettings settings;
  if (const auto &tracker = orbitState()->tracker()) {
    settings.beaconHz = orbitState()->beaconHz();
    settings.dopplerHz = [tracker = *tracker, beaconHz = settings.beaconHz](double utcSeconds) {
      return tracker.dopplerHz(utcSeconds, beaconHz);
    };
  }
  m_recordingJob->setSettings(settings);
  m_openRecordingAction->setEnabled(false);

  // Not modal: the window stays in use while the recording is read. Wide enough for its
  // title and for the words of how far it has got.
  m_recordingProgress = new QProgressDialog(QStringLiteral("Decoding %1…").arg(name),
                                            QStringLiteral("Cancel"), 0, 1000, this);
  m_recordingProgress->setObjectName(QStringLiteral("RecordingProgress"));
  m_recordingProgress->setWindowTitle(QStringLiteral("Open Recording"));
  m_recordingProgress->setWindowModality(Qt::NonModal);
  m_recordingProgress->setMinimumDuration(0);
  m_recordingProgress->setAutoClose(false);
  m_recordingProgress->setAutoReset(false);
  m_recordingProgress->setMinimumWidth(
      m_recordingProgress->fontMetrics().horizontalAdvance(QString(56, u'0')));
  connect(m_recordingProgress, &QProgressDialog::canceled, m_recordingJob, &RecordingJob::cancel);
  connect(m_recordingJob, &RecordingJob::progressed, m_recordingProgress,
          [this, name](int permille, const QString &text) {
            m_recordingProgress->setValue(permille);
            m_recordingProgress->setLabelText(QStringLiteral("Decoding %1: %2").arg(name, text));
          });
  connect(m_recordingJob, &RecordingJob::finished, this,
          [this, identity](const RecordingJob::Result &result) {
            const QString finishedPath = m_recordingJob->path();
            m_recordingJob->deleteLater();
            m_recordingJob = nullptr;
            // Gone from the screen before any message, so no empty outline of it stays
            // behind the message.
            m_recordingProgress->hide();
            m_recordingProgress->deleteLater();
            m_recordingProgress = nullptr;
            m_openRecordingAction->setEnabled(true);
            if (result.archiveProblem) m_archive->stopStoring(*result.archiveProblem);
            m_sharer->sendSoon();  // what the recording\'s records queued
            if (!result.cancelled) recordingDecoded(finishedPath, identity, result);
            if (!m_recordingsWaiting.isEmpty()) openRecording(m_recordingsWaiting.takeFirst());
          });
  m_recordingProgress->show();
  m_recordingJob->start();
}

QString MainWindow::recordingIdentity(const QString &path) {
  // The same file, unchanged: where it is, how long it is and when it was last written.
  // A pipe or a device gives something new each time it is read.
  const QFileInfo file(path);
  if (!file.isFile()) return {};
  return QStringLiteral("%1\n%2\n%3")
      .arg(file.canonicalFilePath())
      .arg(file.size())
      .arg(file.lastModified().toMSecsSinceEpoch());
}

bool MainWindow::recordsStillHeld(const QString &identity) const {
  const auto heard = m_recordingsOpened.constFind(identity);
  if (heard == m_recordingsOpened.constEnd()) return false;
  for (int slot = 1; slot <= m_store.recordCount(); ++slot) {
    const TelemetryRecord &record = m_store.slot(slot);
    if (record.sound && heard->contains({record.line, record.sound->seconds})) return true;
  }
  return false;
}

void MainWindow::recordingDecoded(const QString &path, const QString &identity,
                                  const RecordingJob::Result &result) {
  // What was heard before a fault is still good.
  appendHeardLines(result.records);
  if (!identity.isEmpty()) {
    QList<std::pair<QString, double>> &heard = m_recordingsOpened[identity];
    for (const auto &[line, sound] : result.records) {
      heard.append({FormatRecordLine(line), sound.seconds});
    }
  }
  const QString name = QFileInfo(path).fileName();
  const QString tally = TallyText(result.tally);
  // Frames lost whole, where the beacon was not heard at all; sound that may be clipped.
  QString remarks;
  for (const QString &remark : result.remarks) remarks += QStringLiteral("; ") + remark;
  if (result.error) {
    // The reason names the file, by the path it was opened with: here its name will do.
    // A file's name stays as it is spelt, even at the head of a sentence.
    QString reason = *result.error;
    if (reason.startsWith(path)) {
      reason.replace(0, path.size(), name);
    } else if (!reason.isEmpty() && !reason.startsWith(name)) {
      reason[0] = reason[0].toUpper();
    }
    const qsizetype count = result.records.size();
    QString text = reason + u'.';
    if (count > 0) {
      text += count == 1
                  ? QStringLiteral("\n\nThe record heard before that was added")
                  : QStringLiteral("\n\nThe %1 records heard before that were added").arg(count);
      text += QStringLiteral(": %1%2.").arg(tally, remarks);
    }
    showRecordingMessage(QMessageBox::Warning, text);
  } else if (result.records.isEmpty()) {
    QString text = QStringLiteral("No beacon frame could be read from %1: %2.").arg(name, tally);
    // How an I/Q recording was read may say why: its band, its start unknown.
    for (const QString &notice : result.notices) text += QStringLiteral("\n\n%1.").arg(notice);
    showRecordingMessage(QMessageBox::Information, text);
  } else {
    showRecordingMessage(
        QMessageBox::Information,
        QStringLiteral("%1: %2, added to the paste area%3.").arg(name, tally, remarks));
  }
}

void MainWindow::showRecordingMessage(QMessageBox::Icon icon, const QString &text) {
  // Not waited for: the window stays in use, and the next recording given starts.
  auto *box = new QMessageBox(icon, QStringLiteral("Open Recording"), text, QMessageBox::Ok, this);
  box->setObjectName(QStringLiteral("RecordingMessage"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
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
