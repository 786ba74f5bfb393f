// SPDX-License-Identifier: GPL-3.0-or-later
// Listening to an SDR program's sound over UDP instead of a sound input: the choice, the
// port, and what the stream's time line says of each frame.
#include "app/receiver/receiver_udpcapture.h"
#include "app/receiver/receiverwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>

namespace varnock {

void ReceiverWindow::createStreamControls() {
  m_streamBox = new QCheckBox(QStringLiteral("&UDP stream instead, port"), this);
  m_streamBox->setObjectName(QStringLiteral("UdpStream"));
  m_streamBox->setAccessibleName(QStringLiteral("Listen to a UDP stream instead"));
  m_streamBox->setToolTip(QStringLiteral(
      "Listen to the sound an SDR program sends over UDP: raw 16-bit mono at 48 kHz, as "
      "Gqrx's UDP button sends it and SDR++'s network sink can (UDP, 48000, stereo off)."));
  m_portBox = new QSpinBox(this);
  m_portBox->setObjectName(QStringLiteral("UdpPort"));
  m_portBox->setAccessibleName(QStringLiteral("UDP port"));
  m_portBox->setRange(1, 65535);
  m_portBox->setValue(7355);  // Gqrx's own
  m_networkBox = new QCheckBox(QStringLiteral("from &other computers"), this);
  m_networkBox->setObjectName(QStringLiteral("UdpFromNetwork"));
  m_networkBox->setAccessibleName(QStringLiteral("From other computers"));
  m_networkBox->setToolTip(QStringLiteral(
      "Hear a sender on another computer too; otherwise only one on this computer is heard."));
  connect(m_streamBox, &QCheckBox::toggled, this, [this](bool on) {
    enableSourceChoice();
    // Said, so that a listener knows what Start will do: the inputs' status no longer
    // holds while the stream is chosen.
    if (on) {
      m_resumeInput.reset();  // the user chose: a sound input that went away is not waited for
      setStatus(
          QStringLiteral("Start listens to the UDP stream on port %1.").arg(m_portBox->value()));
    } else {
      setStatus(QString());
      refreshDevices();
    }
  });
  enableSourceChoice();
}

bool ReceiverWindow::streamChosen() const { return m_streamBox->isChecked(); }

void ReceiverWindow::startStreamListening() {
  const bool everyNetwork = m_networkBox->isChecked();
  LiveDecoder *live = beginListening(UdpCapture::RateHz);
  m_stream = new UdpCapture(
      m_portBox->value(), everyNetwork,
      [live](std::vector<float> block) { live->push(std::move(block)); }, this);
  // Queued: the capture is stopped in the handler, which must not run inside its signal.
  connect(m_stream, &UdpCapture::failed, this, &ReceiverWindow::captureFailed,
          Qt::QueuedConnection);
  m_listeningName = m_stream->name();
  m_inputLost = false;
  enableSourceChoice();
  setStatus(QStringLiteral("Listening to %1 %2.")
                .arg(m_stream->name(), everyNetwork ? QStringLiteral("from every network")
                                                    : QStringLiteral("on this computer")));
}

void ReceiverWindow::enableSourceChoice() {
  const bool listening = isListening();
  const bool stream = streamChosen();
  m_streamBox->setEnabled(!listening);
  m_portBox->setEnabled(!listening && stream);
  m_networkBox->setEnabled(!listening && stream);
  m_deviceBox->setEnabled(!listening && !stream && m_deviceBox->count() > 0);
}

}  // namespace varnock
