// SPDX-License-Identifier: GPL-3.0-or-later
// The receiver's controls: what they are, where they sit and what screen readers call them.
#include "app/receiver/receiver_audiocapture.h"
#include "app/receiver/receiverwindow.h"
#include "app/shared/accessibleinterfaces.h"
#include "app/shared/screenreadernotice.h"
#include "audio/frame/heardframe.h"
#include "widgets/meterbar.h"
#include "widgets/waterfall.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "app/passes/satelliteline.h"

namespace varnock {

namespace {
// Ten seconds of rows at about thirty a second.
constexpr int WaterfallHistory = 300;
}  // namespace

// Runs once the members are still unset: the create methods fill them, and layOutControls,
// setTabOrder and describeReadings then use them, so those come last. Among the create methods the
// device controls must come before the stream controls, because createStreamControls ends in
// enableSourceChoice, which already reads and enables m_deviceBox.
void ReceiverWindow::buildControls() {
  QLabel *deviceLabel = createDeviceControls();
  createStreamControls();
  createWaterfall();
  createMeters();
  createHeardControls();
  createStatusLine();
  layOutControls(deviceLabel);
  // Each call puts its second widget right after its first, so the pairs form one chain in the
  // order of the rows on screen. A control added in between needs both neighbouring pairs changed.
  setTabOrder(m_deviceBox, m_startButton);
  setTabOrder(m_startButton, m_anywhereButton);
  setTabOrder(m_anywhereButton, m_streamBox);
  setTabOrder(m_streamBox, m_portBox);
  setTabOrder(m_portBox, m_networkBox);
  setTabOrder(m_networkBox, m_waterfall);
  setTabOrder(m_waterfall, m_heardLine);
  setTabOrder(m_heardLine, m_frameList);
  // Called once directly, as the timer below first fires a second later and the readings would
  // have no description until then.
  describeReadings();
  // The readings change thirty times a second on screen; once a second is enough to
  // read them, and keeps the accessibility bus free for what must be said.
  auto *readings = new QTimer(this);
  readings->setInterval(1000);
  connect(readings, &QTimer::timeout, this, &ReceiverWindow::describeReadings);
  readings->start();
  // Escape closes the window, as it does a dialog.
  auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(close, &QShortcut::activated, this, &QWidget::close);
  resize(760, 620);
}

// Makes the top row's controls and leaves the device box empty; refreshDevices fills it when the
// inputs are known. The label is handed back because no member holds it, and layOutControls still
// has to place it.
QLabel *ReceiverWindow::createDeviceControls() {
  m_deviceBox = new QComboBox(this);
  m_deviceBox->setObjectName(QStringLiteral("InputDevice"));
  m_deviceBox->setAccessibleName(QStringLiteral("Input device"));
  // The width follows the 24 characters set below, not the longest entry, so a long device name
  // arriving in refreshDevices does not widen the box.
  m_deviceBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_deviceBox->setMinimumContentsLength(24);
  // Orca finds no value in a Qt list box that is closed: the device chosen is said as
  // its description.
  connect(m_deviceBox, &QComboBox::currentTextChanged, m_deviceBox,
          [this](const QString &device) { m_deviceBox->setAccessibleDescription(device); });
  auto *deviceLabel = new QLabel(QStringLiteral("&Input device:"), this);
  deviceLabel->setBuddy(m_deviceBox);

  m_startButton = new QPushButton(QStringLiteral("&Start listening"), this);
  m_startButton->setObjectName(QStringLiteral("StartListening"));
  // A name set here no longer follows the button's text, so beginListening and the decoder's
  // finished handler change both together.
  m_startButton->setAccessibleName(QStringLiteral("Start listening"));
  connect(m_startButton, &QPushButton::clicked, this, [this] {
    // endListening leaves the button enabled while it has the focus, so a click can still arrive
    // before the finished handler clears m_stopping. Acting on it would start or stop in the
    // middle of that.
    if (m_stopping) return;  // the decoder is giving its last frames
    if (isListening()) {
      stopListening();
    } else {
      startListening();
    }
  });

  m_anywhereButton = new QPushButton(QStringLiteral("Listen &anywhere"), this);
  m_anywhereButton->setObjectName(QStringLiteral("ListenAnywhere"));
  m_anywhereButton->setAccessibleName(QStringLiteral("Listen anywhere"));
  m_anywhereButton->setToolTip(
      QStringLiteral("Follow the beacon wherever it is, rather than at the pitch clicked."));
  m_anywhereButton->setEnabled(false);
  connect(m_anywhereButton, &QPushButton::clicked, this,
          [this] { setListenFrequency(std::nullopt); });
  return deviceLabel;
}

void ReceiverWindow::createWaterfall() {
  // The one added counts the bins at both ends: a top of 100 Hz in steps of 10 Hz would give 11
  // bins, 0 to 100. The cast drops any fraction, so a top that is no whole multiple of the step is
  // not reached.
  m_waterfall = new Waterfall(int(WaterfallTopHz / WaterfallBinHz) + 1, WaterfallBinHz,
                              WaterfallHistory, WaterfallRowSeconds, this);
  m_waterfall->setObjectName(QStringLiteral("Waterfall"));
  UseOwnAccessibleInterface(m_waterfall);
  // A pitch chosen here and the "anywhere" below both go through setListenFrequency, as the Listen
  // anywhere button does; an empty value means no fixed pitch.
  connect(m_waterfall, &Waterfall::frequencyChosen, this,
          [this](double hz) { setListenFrequency(hz); });
  connect(m_waterfall, &Waterfall::anywhereChosen, this,
          [this] { setListenFrequency(std::nullopt); });
}

void ReceiverWindow::createMeters() {
  auto meter = [this](const QString &name, int low, int high) {
    auto *bar = new MeterBar(low, high, this);
    bar->setObjectName(name);
    // The dash at the low end is the same reading showStatus gives when there is no tone, so a
    // meter looks alike before listening and between signals.
    bar->setReading(low, QStringLiteral("–"));
    UseOwnAccessibleInterface(bar);
    return bar;
  };
  // showStatus falls back to -100 here and to -10 on the SNR meter when the tone is lost. Those
  // numbers are written out there, so a changed low end must be changed in both places.
  m_levelMeter = meter(QStringLiteral("LevelMeter"), -100, 0);
  m_snrMeter = meter(QStringLiteral("SnrMeter"), -10, 40);
  m_speedLabel = new QLabel(QStringLiteral("–"), this);
  m_speedLabel->setObjectName(QStringLiteral("SpeedLabel"));
  m_toneLabel = new QLabel(QStringLiteral("–"), this);
  m_toneLabel->setObjectName(QStringLiteral("ToneLabel"));
  // Not colour alone: the word says it. Empty while the input stays below full scale,
  // and as wide as the word, so the meters do not move when it comes.
  m_clipLabel = new QLabel(this);
  m_clipLabel->setObjectName(QStringLiteral("ClipWarning"));
  m_clipLabel->setToolTip(
      QStringLiteral("The input reaches full scale: turn the receiver's audio down."));
  QFont bold = m_clipLabel->font();
  bold.setBold(true);
  m_clipLabel->setFont(bold);
  m_clipLabel->setStyleSheet(QStringLiteral("QLabel { color: #B00000; }"));
  // Measured with the bold font, since the plain one could come out too narrow. The word must be
  // the one showClipping sets.
  m_clipLabel->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(QStringLiteral("Clipping")));
}

void ReceiverWindow::createHeardControls() {
  m_heardLine = new QLineEdit(this);
  m_heardLine->setObjectName(QStringLiteral("HeardText"));
  m_heardLine->setAccessibleName(QStringLiteral("Heard"));
  // Read-only still lets the caret move and text be copied; take keeps the caret's place when it
  // refills a focused line.
  m_heardLine->setReadOnly(true);
  m_heardLine->setFont(QFont(QStringLiteral("Courier New"), 10));

  m_frameList = new QListWidget(this);
  m_frameList->setObjectName(QStringLiteral("FrameList"));
  m_frameList->setAccessibleName(QStringLiteral("Frames heard"));
  m_frameList->setFont(QFont(QStringLiteral("Courier New"), 10));
  m_frameList->setWordWrap(true);

  // A frame with a few groups unreadable becomes a record with gaps unless this is on.
  m_wholeFramesBox = new QCheckBox(QStringLiteral("&Whole frames only"), this);
  m_wholeFramesBox->setObjectName(QStringLiteral("WholeFramesOnly"));
  m_wholeFramesBox->setAccessibleName(QStringLiteral("Whole frames only"));
  m_wholeFramesBox->setToolTip(
      QStringLiteral("Add only frames with every group readable; otherwise a frame with up to "
                     "%1 unreadable groups is added with ??? for each.")
          .arg(audio::frame::MostGapsInRecord));
  // showFrame reads the member as each frame arrives, so a change counts for later frames and
  // leaves those already listed alone. The signal comes only on a change, so the member has to
  // start out false like the unticked box.
  connect(m_wholeFramesBox, &QCheckBox::toggled, this, [this](bool on) { m_wholeFramesOnly = on; });
}

// The status label holds the latest message, while m_lostLabel stays empty until take has lost
// blocks or datagrams to report. m_notice speaks messages to a screen reader and has no place in
// the layout.
void ReceiverWindow::createStatusLine() {
  m_statusLabel = new QLabel(this);
  m_statusLabel->setObjectName(QStringLiteral("ReceiverStatus"));
  m_statusLabel->setAccessibleName(QStringLiteral("Receiver status"));
  m_statusLabel->setWordWrap(true);
  m_statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  m_lostLabel = new QLabel(this);
  m_lostLabel->setObjectName(QStringLiteral("LostBuffers"));
  m_notice = new ScreenReaderNotice(this);
}

// Needs every control to exist already, as it only places them and adds the captions that no
// member holds.
void ReceiverWindow::layOutControls(QLabel *deviceLabel) {
  auto *top = new QHBoxLayout;
  top->addWidget(deviceLabel);
  top->addWidget(m_deviceBox, 1);
  top->addWidget(m_startButton);
  top->addWidget(m_anywhereButton);

  auto *stream = new QHBoxLayout;
  stream->addWidget(m_streamBox);
  stream->addWidget(m_portBox);
  stream->addWidget(m_networkBox);
  stream->addStretch(1);

  auto *meters = new QHBoxLayout;
  auto *levelLabel = new QLabel(QStringLiteral("Level:"), this);
  levelLabel->setBuddy(m_levelMeter);
  auto *snrLabel = new QLabel(QStringLiteral("SNR:"), this);
  snrLabel->setBuddy(m_snrMeter);
  meters->addWidget(levelLabel);
  meters->addWidget(m_levelMeter, 1);
  meters->addWidget(m_clipLabel);
  meters->addWidget(snrLabel);
  meters->addWidget(m_snrMeter, 1);
  meters->addWidget(new QLabel(QStringLiteral("Speed:"), this));
  meters->addWidget(m_speedLabel);
  meters->addWidget(new QLabel(QStringLiteral("Tone:"), this));
  meters->addWidget(m_toneLabel);

  auto *heardLabel = new QLabel(QStringLiteral("&Heard:"), this);
  heardLabel->setBuddy(m_heardLine);
  auto *heardRow = new QHBoxLayout;
  heardRow->addWidget(heardLabel);
  heardRow->addWidget(m_heardLine, 1);

  auto *framesLabel = new QLabel(QStringLiteral("&Frames heard:"), this);
  framesLabel->setBuddy(m_frameList);
  auto *framesRow = new QHBoxLayout;
  framesRow->addWidget(framesLabel);
  framesRow->addStretch(1);
  framesRow->addWidget(m_wholeFramesBox);

  auto *bottom = new QHBoxLayout;
  bottom->addWidget(m_statusLabel, 1);
  bottom->addWidget(m_lostLabel);

  // Giving the window as parent installs this as its layout, which showSatellite later fetches
  // again and expects to be a QVBoxLayout.
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(stream);
  // The waterfall and the frame list share the height the other rows leave, 3 to 2: of 500 pixels,
  // about 300 and 200.
  layout->addWidget(m_waterfall, 3);
  layout->addLayout(meters);
  layout->addLayout(heardRow);
  layout->addLayout(framesRow);
  layout->addWidget(m_frameList, 2);
  layout->addLayout(bottom);
}

}  // namespace varnock

namespace varnock {

// Needs buildControls to have run, for the layout and the waterfall. A second call does nothing,
// even with another orbit: the first line stays.
void ReceiverWindow::showSatellite(OrbitState *orbit) {
  if (m_satelliteLine) return;
  m_satelliteLine = new SatelliteLine(orbit, this);
  // Under the meters: where to point and how far the beacon is pulled.
  auto *layout = qobject_cast<QVBoxLayout *>(this->layout());
  // Counted from the waterfall: it is item 2, after the top and stream rows, and the meters are
  // item 3, so the line goes in at 4, before the heard row. A row put between waterfall and meters
  // would need another offset.
  layout->insertWidget(layout->indexOf(m_waterfall) + 2, m_satelliteLine);
}

}  // namespace varnock
