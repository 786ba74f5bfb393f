// SPDX-License-Identifier: GPL-3.0-or-later
// The receiver listening to a UDP stream instead of a sound input, fed over the loopback
// as Gqrx feeds it (udpsender.py): the choice and its port, the frames heard and handed
// to the main window with the UTC their sound arrived, and a port another program holds.
#include "audio/input/udpsound.h"
#include "beaconsynth.h"
#include "receiverwindow_fixture.h"
#include "records/telemetryline.h"
#include "udpsender.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

using namespace varnock;

// Drives the receiver window through its own controls while its sound comes from a UDP port. One
// test writes a pass to a WAV file, has a separate process send it, and compares the records in
// the main window with the frames of that pass; the other occupies the port first and reads the
// refusal from the status label. Both start through listenToStream, which needs a receiver whose
// stream box is still unticked.
class ReceiverWindowUdpTest : public ReceiverWindowFixture {
  Q_OBJECT

  QTemporaryDir m_dir;

  // Each test takes its own offset, 0 or 1, so that the port held in one is not the port listened
  // to in the other.
  static int port(int offset) { return testing::TestUdpPort(30000, offset); }

  QString status(ReceiverWindow *receiver) const {
    return inReceiver<QLabel>(receiver, QStringLiteral("ReceiverStatus"))->text();
  }

  /// Chooses the stream on `udpPort` and presses Start.
  void listenToStream(ReceiverWindow *receiver, int udpPort) {
    // A check that fails in here returns from this helper only; the calling test runs on, so it
    // has to check the outcome itself.
    auto *stream = inReceiver<QCheckBox>(receiver, QStringLiteral("UdpStream"));
    auto *portBox = inReceiver<QSpinBox>(receiver, QStringLiteral("UdpPort"));
    QVERIFY(!portBox->isEnabled());
    QCOMPARE(portBox->value(), 7355);
    stream->setChecked(true);
    QVERIFY(portBox->isEnabled());
    QVERIFY(!inReceiver<QComboBox>(receiver, QStringLiteral("InputDevice"))->isEnabled());
    portBox->setValue(udpPort);
    QTest::mouseClick(inReceiver<QPushButton>(receiver, QStringLiteral("StartListening")),
                      Qt::LeftButton);
  }

 private Q_SLOTS:
  void framesSentOverUdpBecomeRecordsWithTheTimeTheyArrived() {
    const QString wav = m_dir.filePath("pass.wav");
    QString error;
    const synth::Pass pass = testing::WriteUdpPass(wav, 51, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    ReceiverWindow *receiver = openReceiver();
    listenToStream(receiver, port(0));
    QVERIFY(receiver->isListening());
    QCOMPARE(status(receiver),
             QStringLiteral("Listening to UDP port %1 on this computer.").arg(port(0)));
    QVERIFY(!inReceiver<QSpinBox>(receiver, QStringLiteral("UdpPort"))->isEnabled());

    // Read before the sender starts, so that it can serve as the lower bound for the arrival times
    // below.
    const QDateTime sent = QDateTime::currentDateTimeUtc();
    QProcess sender;
    varnock::testing::StartUdpSender(sender, wav, port(0), 10);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->records().recordCount(), 2, 60000);
    // The exit code means something only once the process has ended, so its end is waited for
    // first.
    QTRY_COMPARE_WITH_TIMEOUT(sender.state(), QProcess::NotRunning, 30000);
    QCOMPARE(sender.exitCode(), 0);
    // Slots count from 1 and frames from 0: slot 1 is compared with frames[0], slot 2 with
    // frames[1].
    for (int i = 0; i < 2; ++i) {
      const TelemetryRecord &record = m_window->records().slot(i + 1);
      QCOMPARE(record.line, FormatRecordLine(pass.frames[std::size_t(i)].line));
      QVERIFY(record.sound && record.sound->utc);
      // Sent ten times faster than it sounds: its UTC lies within the sending.
      QVERIFY(*record.sound->utc >= sent.addSecs(-15) &&
              *record.sound->utc <= QDateTime::currentDateTimeUtc());
      QCOMPARE(record.sound->source.name, QStringLiteral("UDP port %1").arg(port(0)));
    }
    // The receiver is still listening after the sender has ended; the button that started it also
    // stops it, and the port can be chosen again afterwards.
    QTest::mouseClick(inReceiver<QPushButton>(receiver, QStringLiteral("StartListening")),
                      Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!receiver->isListening(), 20000);
    QVERIFY(inReceiver<QSpinBox>(receiver, QStringLiteral("UdpPort"))->isEnabled());
  }

  void aPortAnotherProgramHoldsIsSaid() {
    QString error;
    // Holds the port until the test ends, so the receiver finds it taken when Start is pressed.
    const auto holder = audio::input::UdpSound::open({}, port(1), error);
    QVERIFY(holder);
    ReceiverWindow *receiver = openReceiver();
    listenToStream(receiver, port(1));
    QTRY_VERIFY_WITH_TIMEOUT(!receiver->isListening(), 20000);
    // Only the start and the end of the message are compared, which leaves the wording between
    // them free.
    QVERIFY2(
        status(receiver).startsWith(QStringLiteral("Cannot listen: cannot listen on UDP port")),
        qPrintable(status(receiver)));
    QVERIFY2(status(receiver).endsWith(QStringLiteral("another program is listening on it.")),
             qPrintable(status(receiver)));
  }
};

QTEST_MAIN(ReceiverWindowUdpTest)
#include "receiverwindow_udp_test.moc"
