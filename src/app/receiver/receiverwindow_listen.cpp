// SPDX-License-Identifier: GPL-3.0-or-later
// Listening: the devices on offer, starting and stopping, what goes wrong, and what the
// decoder hears.
#include "app/receiver/receiver_audiocapture.h"
#include "app/receiver/receiver_soundinputs.h"
#include "app/receiver/receiver_udpcapture.h"
#include "app/receiver/receiverwindow.h"
#include "app/shared/quietrefill.h"
#include "app/shared/screenreadernotice.h"
#include "audio/common/decodertime.h"
#include "audio/recordingdecoder.h"
#include "widgets/meterbar.h"
#include "widgets/waterfall.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <cmath>

namespace varnock {

namespace {
// The heard line keeps this many characters, the latest.
constexpr qsizetype HeardKept = 160;
// The clipping warning stays this long after the input last reached full scale, so that
// a peak now and then keeps it up rather than flashing it.
constexpr double ClipWarningSeconds = 3;

}  // namespace

void ReceiverWindow::refreshDevices() {
  // Nothing is said before the server has answered: a window opened on a machine with a
  // receiver must not first say there is none.
  if (!m_inputs->known()) return;
  const QList<SoundInput> &inputs = m_inputs->inputs();
  if (inputs != m_offered) {
    m_offered = inputs;
    const QByteArray current = m_deviceBox->currentData().toByteArray();
    m_deviceBox->clear();
    for (const SoundInput &input : inputs) m_deviceBox->addItem(input.description, input.id);
    // The one chosen before stays chosen; otherwise the server's default.
    int index = m_deviceBox->findData(current);
    if (index < 0) index = m_deviceBox->findData(m_inputs->defaultInput());
    if (index >= 0) m_deviceBox->setCurrentIndex(index);
  }
  enableSourceChoice();
  const bool appeared = !inputs.isEmpty() && !m_hadInputs;
  m_hadInputs = !inputs.isEmpty();

  const auto listed = [&inputs](const QByteArray &id) {
    return std::any_of(inputs.begin(), inputs.end(),
                       [&id](const SoundInput &input) { return input.id == id; });
  };
  if (m_listeningInput && !listed(*m_listeningInput)) {
    captureFailed(QStringLiteral("The sound input went away while listening."));
    return;
  }
  if (m_resumeInput && !listed(m_resumeInput->id)) m_resumeInputGone = true;
  if (isListening()) return;
  if (m_resumeInput && m_resumeInputGone && listed(m_resumeInput->id)) {
    resumeIfBack();
    return;
  }
  if (inputs.isEmpty()) {
    // Start stays enabled: pressed, it says again why it cannot start. An input lost
    // while listening stays said: that says more than that none is left.
    if (!m_inputLost) setStatus(QStringLiteral("No sound input device found."));
    return;
  }
  if (appeared) {
    m_inputLost = false;
    setStatus(QStringLiteral("Input device found: %1.").arg(m_deviceBox->currentText()));
  }
  m_startButton->setEnabled(!m_stopping);
}

std::optional<SoundInput> ReceiverWindow::chosenInput() const {
  const QByteArray id = m_deviceBox->currentData().toByteArray();
  for (const SoundInput &input : m_inputs->inputs()) {
    if (input.id == id) return input;
  }
  return std::nullopt;
}

void ReceiverWindow::startListening() {
  if (isListening()) return;
  m_resumeInput.reset();  // the user chose: what went away is no longer waited for
  if (streamChosen()) {
    startStreamListening();
    return;
  }
  const std::optional<SoundInput> input = chosenInput();
  if (!input) {
    setStatus(QStringLiteral("No sound input device found."));
    m_notice->announce(m_statusLabel->text());  // said again when asked again
    return;
  }
  LiveDecoder *live = beginListening(CaptureRateHz);
  m_listeningInput = input->id;
  m_listeningName = input->description;
  m_inputLost = false;
  m_capture = new AudioCapture(
      input->id, [live](std::vector<float> block) { live->push(std::move(block)); }, this);
  // Queued: the capture is deleted in the handler, which must not run inside its signal.
  connect(m_capture, &AudioCapture::failed, this, &ReceiverWindow::captureFailed,
          Qt::QueuedConnection);
  setStatus(QStringLiteral("Listening to %1.").arg(input->description));
}

LiveDecoder *ReceiverWindow::listenWithoutDevice(double rateHz) {
  if (isListening()) return nullptr;
  LiveDecoder *live = beginListening(rateHz);
  m_listeningName = QStringLiteral("sound given by the program");
  // Sound pushed in comes when it is pushed, not as it is heard: its time is counted
  // from now, not from when the first block comes.
  m_startMeasured = true;
  setStatus(QStringLiteral("Listening."));
  return live;
}

LiveDecoder *ReceiverWindow::beginListening(double rateHz) {
  m_live = new LiveDecoder(rateHz, this);
  m_live->setListenFrequency(m_listenHz);
  connect(m_live, &LiveDecoder::updated, this, &ReceiverWindow::take);
  LiveDecoder *live = m_live;
  connect(m_live, &LiveDecoder::finished, this, [this, live] {
    live->deleteLater();
    if (m_live != live) return;
    if (m_silence) m_silence->finish(soundSeconds(m_heardSeconds));
    m_silence.reset();
    m_live = nullptr;
    m_stopping = false;
    m_startButton->setText(QStringLiteral("&Start listening"));
    m_startButton->setAccessibleName(QStringLiteral("Start listening"));
    m_startButton->setEnabled(true);
    // The stream's time line was asked for the decoder's last frames; now it may go.
    delete m_stream;
    m_stream = nullptr;
    enableSourceChoice();
    // The input that went away may have come back while the decoder finished.
    if (m_resumeInput && m_resumeInputGone) refreshDevices();
  });
  m_startUtc = QDateTime::currentDateTimeUtc();
  m_startMeasured = false;
  m_clippedAt.reset();
  m_heardSeconds = 0;
  m_silence.emplace([this](double from, double to) { showSilence(from, to); });
  m_heard.clear();
  m_startButton->setText(QStringLiteral("&Stop listening"));
  m_startButton->setAccessibleName(QStringLiteral("Stop listening"));
  m_startButton->setEnabled(true);
  enableSourceChoice();
  return m_live;
}

void ReceiverWindow::stopListening() {
  m_resumeInput.reset();
  endListening(QStringLiteral("Stopped. %1 records and %2 near misses heard.")
                   .arg(m_records)
                   .arg(m_nearMisses));
}

void ReceiverWindow::endListening(const QString &message) {
  if (!m_live) return;
  // No more sound; the decoder then gives what it still holds, and finished() lets the
  // button start again.
  delete m_capture;
  m_capture = nullptr;
  // What the stream still holds goes to the decoder before it finishes.
  if (m_stream) m_stream->stop();
  m_listeningInput.reset();
  m_live->finish();
  // The button keeps the focus, where the user pressed Stop; it does nothing until the
  // decoder has given its last frames.
  m_stopping = true;
  if (!m_startButton->hasFocus()) m_startButton->setEnabled(false);
  setStatus(message);
}

void ReceiverWindow::captureFailed(const QString &message) {
  if (m_stream && !m_stopping) {
    // A stream that cannot be heard is not waited for: its port is the user's to change.
    m_inputLost = true;
    endListening(message);
    logEvent(message);
    return;
  }
  // Said once: the capture and the list of inputs may both tell of one loss.
  if (!m_listeningInput) return;
  // What was heard stays, in this window and in the main one.
  m_inputLost = true;
  {
    m_resumeInput = SoundInput{*m_listeningInput, m_listeningName};
    // Gone from the list already, when the server went with it; a device that failed
    // while still listed is waited for until it has left and come back.
    m_resumeInputGone =
        std::none_of(m_inputs->inputs().begin(), m_inputs->inputs().end(),
                     [this](const SoundInput &input) { return input.id == *m_listeningInput; });
  }
  endListening(message);
  if (m_resumeInput) {
    logEvent(message + QStringLiteral(" Listening starts again when it is back."));
  } else {
    logEvent(message);
  }
}

void ReceiverWindow::resumeIfBack() {
  const SoundInput input = *m_resumeInput;
  const int index = m_deviceBox->findData(input.id);
  if (index < 0) return;
  m_deviceBox->setCurrentIndex(index);
  startListening();  // forgets what it waited for
  if (!isListening()) return;
  m_inputLost = false;
  logEvent(QStringLiteral("%1 is back: listening to it again.").arg(input.description));
}

void ReceiverWindow::logEvent(const QString &text) {
  setStatus(text);
  // The list keeps what happened in its order, with the frames, so a pass left
  // unattended can be read back in full; the status line shows only the latest.
  auto *item = new QListWidgetItem(
      QStringLiteral("%1  %2").arg(UtcClockText(QDateTime::currentDateTimeUtc()), text),
      m_frameList);
  item->setData(Qt::AccessibleTextRole, item->text());
  item->setForeground(QColor(0x40, 0x40, 0x40));
  m_frameList->scrollToBottom();
}

void ReceiverWindow::take(const LiveUpdate &update) {
  if (!m_startMeasured && m_live) {
    // Closer than when Start was pressed: the sound server takes a moment to begin.
    if (const std::optional<QDateTime> first = m_live->firstSampleUtc()) {
      m_startUtc = *first;
      m_startMeasured = true;
    }
  }
  m_heardSeconds = std::max(m_heardSeconds, update.seconds);
  for (const std::vector<float> &row : update.rows) m_waterfall->addRow(row);
  if (update.status) showStatus(*update.status);
  if (!update.heard.isEmpty()) {
    m_heard += update.heard;
    if (m_heard.size() > HeardKept) m_heard.remove(0, m_heard.size() - HeardKept);
    // Only the eye follows the characters as they come: to a screen reader the box is read
    // when visited, and one that has the focus keeps its caret where the user put it.
    const QuietRefill quiet;
    const bool focused = m_heardLine->hasFocus();
    const int fromEnd = int(m_heardLine->text().size()) - m_heardLine->cursorPosition();
    m_heardLine->setText(m_heard);
    if (focused) {
      m_heardLine->setCursorPosition(std::max(0, int(m_heard.size()) - fromEnd));
    } else {
      m_heardLine->end(false);
    }
  }
  for (std::size_t f = 0; f < update.frames.size(); ++f) {
    showFrame(update.frames[f], f < update.frameSnrDb.size() ? update.frameSnrDb[f] : std::nullopt);
  }
  showClipping(update);
  QString lost = update.counts.dropped == 0
                     ? QString()
                     : QStringLiteral("%1 blocks of sound lost").arg(update.counts.dropped);
  if (const qint64 datagrams = m_stream ? m_stream->datagramsLost() : 0; datagrams > 0) {
    if (!lost.isEmpty()) lost += QStringLiteral(", ");
    lost += QStringLiteral("%1 datagrams lost on the network").arg(datagrams);
  }
  if (lost != m_lostLabel->text()) m_lostLabel->setText(lost);
}

void ReceiverWindow::showClipping(const LiveUpdate &update) {
  if (update.clipped) {
    if (!m_clippedAt) {
      m_notice->announce(QStringLiteral(
          "The input clips: it reaches full scale. Turn the receiver's audio down."));
    }
    m_clippedAt = update.seconds;
  } else if (m_clippedAt && update.seconds - *m_clippedAt > ClipWarningSeconds) {
    m_clippedAt.reset();
  }
  const QString warning = m_clippedAt ? QStringLiteral("Clipping") : QString();
  if (m_clipLabel->text() != warning) m_clipLabel->setText(warning);
}

void ReceiverWindow::showStatus(const audio::DecoderStatus &status) {
  m_waterfall->setTone(status.tone ? std::optional<double>(status.pitchHz) : std::nullopt);
  m_waterfall->setOtherTones(status.otherPitchesHz);
  QStringList others;
  for (double hz : status.otherPitchesHz) others << QString::number(std::lround(hz));
  const QString alsoFollowed =
      others.isEmpty() ? QString() : QStringLiteral(", also %1 Hz").arg(others.join(u", "));
  if (status.tone) {
    m_levelMeter->setReading(int(std::lround(status.levelDbfs)),
                             QStringLiteral("%1 dBFS").arg(std::lround(status.levelDbfs)));
    m_snrMeter->setReading(int(std::lround(status.snrDb)),
                           QStringLiteral("%1 dB").arg(std::lround(status.snrDb)));
    m_toneLabel->setText(QStringLiteral("%1 Hz").arg(std::lround(status.pitchHz)) + alsoFollowed);
  } else {
    m_levelMeter->setReading(-100, QStringLiteral("–"));
    m_snrMeter->setReading(-10, QStringLiteral("–"));
    m_toneLabel->setText(QStringLiteral("–") + alsoFollowed);
  }
  m_speedLabel->setText(status.wpm ? QStringLiteral("%1 WPM").arg(*status.wpm, 0, 'f', 1)
                                   : QStringLiteral("–"));
}

double ReceiverWindow::soundSeconds(double decoderSeconds) const {
  return m_live ? m_live->soundSeconds(decoderSeconds) : decoderSeconds;
}

QDateTime ReceiverWindow::utcOfSound(double seconds) const {
  // Over UDP, when that sound arrived; from a sound input, counted from its first sample.
  if (m_stream) {
    if (const std::optional<QDateTime> arrived = m_stream->utcOf(seconds)) return *arrived;
  }
  return m_startUtc.addMSecs(qint64(std::llround(seconds * 1000)));
}

void ReceiverWindow::showFrame(const audio::frame::HeardFrame &frame, std::optional<double> snrDb) {
  const double startSeconds = soundSeconds(frame.startSeconds);
  if (m_silence) m_silence->heard(startSeconds, soundSeconds(frame.endSeconds));
  const QString when = UtcClockText(utcOfSound(startSeconds));
  // The list says at which pitch too: two beacons in the band are told apart by it.
  QString heardAt = when;
  if (frame.pitchHz > 0) {
    m_waterfall->setFrameTone(frame.pitchHz);
    heardAt += QStringLiteral("  %1 Hz").arg(std::lround(frame.pitchHz));
  }
  auto *item = new QListWidgetItem(m_frameList);
  // Pieced together across sound lost on the network, its groups may read well and still
  // be wrong.
  const QString loss =
      m_stream ? m_stream->lossWithin(startSeconds, soundSeconds(frame.endSeconds)) : QString();
  if (!loss.isEmpty()) {
    ++m_nearMisses;
    item->setText(
        QStringLiteral("%1  %2  (near miss: %3)").arg(heardAt, frame.displayText(), loss));
    item->setForeground(QColor(0xB0, 0, 0));
    m_notice->announce(QStringLiteral("Frame heard at %1 but not added: %2.").arg(when, loss));
  } else if (frame.becomesRecord(m_wholeFramesOnly)) {
    keepFrame(frame, snrDb, startSeconds, when, heardAt, item);
  } else {
    // Not colour alone: the brackets and the words say it too.
    ++m_nearMisses;
    const QString why = audio::UnreadableGroups(frame);
    item->setText(QStringLiteral("%1  %2  (near miss: %3)").arg(heardAt, frame.displayText(), why));
    item->setForeground(QColor(0xB0, 0, 0));
    m_notice->announce(QStringLiteral("Frame heard at %1 but not added: %2.").arg(when, why));
  }
  item->setData(Qt::AccessibleTextRole, item->text());
  m_frameList->scrollToBottom();
}

void ReceiverWindow::showSilence(double fromSeconds, double toSeconds) {
  const QString text = BeaconSilenceText(fromSeconds, toSeconds, m_startUtc);
  auto *item = new QListWidgetItem(text, m_frameList);
  item->setData(Qt::AccessibleTextRole, text);
  m_frameList->scrollToBottom();
  m_notice->announce(text + u'.');
}

void ReceiverWindow::keepFrame(const audio::frame::HeardFrame &frame, std::optional<double> snrDb,
                               double startSeconds, const QString &when, const QString &heardAt,
                               QListWidgetItem *item) {
  ++m_records;
  FromSound sound;
  sound.seconds = startSeconds;
  sound.utc = utcOfSound(startSeconds);
  sound.confidence = frame.recordConfidence();
  if (frame.pitchHz > 0) sound.pitchHz = frame.pitchHz;
  sound.snrDb = snrDb;
  if (frame.unitSeconds > 0) sound.wpm = audio::WpmOfUnit(frame.unitSeconds);
  if (!frame.complete()) sound.heardAs = frame.displayText();
  sound.source = {true, m_listeningName, {}};
  const bool whole = frame.complete();
  const QString gaps = whole ? QString() : audio::UnreadableGroups(frame);
  item->setText(whole ? QStringLiteral("%1  %2  (record)").arg(heardAt, frame.displayText())
                      : QStringLiteral("%1  %2  (record with gaps: %3)")
                            .arg(heardAt, frame.displayText(), gaps));
  m_frameKept = true;
  Q_EMIT frameHeard(frame.line(), sound);
  if (!m_frameKept) {
    m_notice->announce(
        QStringLiteral("Frame heard at %1, not added: the records are full.").arg(when));
  } else if (whole) {
    m_notice->announce(QStringLiteral("Frame heard at %1, added as a record.").arg(when));
  } else {
    m_notice->announce(
        QStringLiteral("Frame heard at %1, added as a record with gaps: %2.").arg(when, gaps));
  }
}

}  // namespace varnock
