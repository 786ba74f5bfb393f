// SPDX-License-Identifier: GPL-3.0-or-later
// The receiver window made and unmade, the pitch it listens at, and what screen readers
// read for its readings and its status.
#include "app/receiver/receiverwindow.h"

#include "app/receiver/receiver_audiocapture.h"
#include "app/receiver/receiver_soundinputs.h"
#include "app/receiver/receiver_udpcapture.h"
#include "app/shared/screenreadernotice.h"
#include "widgets/meterbar.h"
#include "widgets/waterfall.h"

#include <QLabel>
#include <QPushButton>

namespace varnock {

// Builds the controls, then the watcher whose changes refresh the device list, and on the way out
// removes the captures before Qt's parent chain destroys the remaining children. The rest keeps
// what is seen and what a screen reader says in step: readings become accessible names, and status
// changes are announced. A chosen pitch is passed to the waterfall and any running decoder.
ReceiverWindow::ReceiverWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("ReceiverWindow"));
  setWindowTitle(QStringLiteral("Listen"));
  buildControls();
  m_inputs = new SoundInputWatcher(this);
  connect(m_inputs, &SoundInputWatcher::changed, this, &ReceiverWindow::refreshDevices);
  // With no server there, the watcher can publish inside its own constructor, before the
  // connection above exists, so the list is also read once directly.
  refreshDevices();
}

ReceiverWindow::~ReceiverWindow() {
  // The captures feed the decoder from their threads: they go first.
  delete m_capture;
  m_capture = nullptr;
  delete m_stream;
  m_stream = nullptr;
}

void ReceiverWindow::describeReadings() {
  auto setName = [](QWidget *widget, const QString &name) {
    if (widget->accessibleName() != name) widget->setAccessibleName(name);
  };
  auto reading = [](const QString &text) {
    // A bare dash would tell a listener nothing: an SNR of "–" is named "SNR no signal".
    return text == QStringLiteral("–") ? QStringLiteral("no signal") : text;
  };
  setName(m_levelMeter, QStringLiteral("Level ") + reading(m_levelMeter->text()) +
                            (m_clippedAt ? QStringLiteral(", input clipping") : QString()));
  setName(m_snrMeter, QStringLiteral("SNR ") + reading(m_snrMeter->text()));
  setName(m_speedLabel, QStringLiteral("Speed ") + reading(m_speedLabel->text()));
  setName(m_toneLabel, QStringLiteral("Tone ") + reading(m_toneLabel->text()));
  setName(m_lostLabel,
          m_lostLabel->text().isEmpty() ? QStringLiteral("No sound lost") : m_lostLabel->text());
}

void ReceiverWindow::setStatus(const QString &text) {
  // Setting the same text twice is announced once; clearing the line is silent.
  if (text == m_statusLabel->text()) return;
  m_statusLabel->setText(text);
  if (!text.isEmpty()) m_notice->announce(text);
}

void ReceiverWindow::setListenFrequency(std::optional<double> frequencyHz) {
  m_listenHz = frequencyHz;
  m_waterfall->setListenFrequency(frequencyHz);
  m_anywhereButton->setEnabled(frequencyHz.has_value());
  // Without a decoder the pitch is still kept in m_listenHz and shown on the waterfall.
  if (m_live) m_live->setListenFrequency(frequencyHz);
}

}  // namespace varnock
