// SPDX-License-Identifier: GPL-3.0-or-later
// The receiver window made and unmade, the pitch it listens at, and what screen readers
// read on its meters.
#include "app/receiver/receiverwindow.h"

#include "app/receiver/receiver_audiocapture.h"
#include "widgets/waterfall.h"

#include <QLabel>
#include <QMediaDevices>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace varnock {

ReceiverWindow::ReceiverWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("ReceiverWindow"));
  setWindowTitle(QStringLiteral("Listen"));
  buildControls();
  m_devices = new QMediaDevices(this);
  connect(m_devices, &QMediaDevices::audioInputsChanged, this, &ReceiverWindow::refreshDevices);
  // Qt 6.4's PulseAudio backend keeps its list current but does not say so: the list is
  // cheap to read, so it is looked at every second as well.
  auto *poll = new QTimer(this);
  poll->setInterval(1000);
  connect(poll, &QTimer::timeout, this, &ReceiverWindow::refreshDevices);
  poll->start();
  refreshDevices();
}

ReceiverWindow::~ReceiverWindow() {
  // The capture feeds the decoder from its thread: it goes first.
  delete m_capture;
  m_capture = nullptr;
}

void ReceiverWindow::describeMeters() {
  // Screen readers read a bar's value as a number without a unit: the unit goes in the
  // description, and the text on the bar says it for everyone.
  m_levelMeter->setAccessibleDescription(m_levelMeter->format() == QStringLiteral("–")
                                             ? QStringLiteral("No signal")
                                             : m_levelMeter->format());
  m_snrMeter->setAccessibleDescription(m_snrMeter->format() == QStringLiteral("–")
                                           ? QStringLiteral("No signal")
                                           : m_snrMeter->format());
  m_speedLabel->setAccessibleName(QStringLiteral("Speed ") + m_speedLabel->text());
  m_toneLabel->setAccessibleName(QStringLiteral("Tone ") + m_toneLabel->text());
  m_lostLabel->setAccessibleName(m_lostLabel->text());
}

void ReceiverWindow::setListenFrequency(std::optional<double> frequencyHz) {
  m_listenHz = frequencyHz;
  m_waterfall->setListenFrequency(frequencyHz);
  m_anywhereButton->setEnabled(frequencyHz.has_value());
  if (m_live) m_live->setListenFrequency(frequencyHz);
}

}  // namespace varnock
