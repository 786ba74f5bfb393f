// SPDX-License-Identifier: GPL-3.0-or-later
// varnock-decode --udp listening to sound sent over the loopback as Gqrx sends it (by
// udpsender.py): records come out as they are heard, each with the UTC its sound
// arrived; SIGTERM ends it with status 0, keeping what was heard; datagrams lost on the
// way are counted and said; the options are checked.
#include "beaconsynth.h"
#include "recordingwriter.h"
#include "udpsender.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

using namespace varnock;

namespace {

int TestPort(int offset) { return varnock::testing::TestUdpPort(20000, offset); }

QProcess *StartDecoder(const QStringList &arguments, QObject *parent) {
  auto *process = new QProcess(parent);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  process->setProcessEnvironment(environment);
  process->start(QStringLiteral(VARNOCK_DECODE), arguments);
  return process;
}

/// Waits until the decoder has said it listens, so that nothing sent is missed.
void WaitUntilListening(QProcess &decoder) {
  QByteArray err;
  QTRY_VERIFY2_WITH_TIMEOUT(
      (err += decoder.readAllStandardError()).contains("listening on UDP port"), err.constData(),
      20000);
}

}  // namespace

class VarnockDecodeUdpTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  QString m_wav;
  synth::Pass m_pass;

 private Q_SLOTS:
  void initTestCase() {
    m_wav = m_dir.filePath("pass.wav");
    QString error;
    m_pass = varnock::testing::WriteUdpPass(m_wav, 41, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
  }

  void writesEachRecordAsItIsHeardAndEndsWellOnSigterm() {
    const int port = TestPort(0);
    QProcess *decoder = StartDecoder({"--udp", QString::number(port), "--format", "json"}, this);
    WaitUntilListening(*decoder);
    const QDateTime sent = QDateTime::currentDateTimeUtc();
    varnock::testing::SendOverUdp(m_wav, port, 10);
    // Both frames are written while it still listens, before anything ends it.
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += decoder->readAllStandardOutput()).count('\n') >= 2, 30000);
    QCOMPARE(decoder->state(), QProcess::Running);
    ::kill(pid_t(decoder->processId()), SIGTERM);
    QVERIFY(decoder->waitForFinished(20000));
    QCOMPARE(decoder->exitStatus(), QProcess::NormalExit);
    QCOMPARE(decoder->exitCode(), 0);
    out += decoder->readAllStandardOutput();
    const QList<QByteArray> lines = out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const QJsonObject record = QJsonDocument::fromJson(lines[i]).object();
      QCOMPARE(record.value("line").toString().remove(u' '), m_pass.frames[std::size_t(i)].line);
      // Each has its UTC from when its sound arrived. (Sent ten times faster than it
      // sounds, the sound cannot all have been made when it arrived: the time line puts
      // it as early as its arrival allows. datagramtimeline_test holds the times of sound
      // sent at its own pace.)
      const QDateTime heard =
          QDateTime::fromString(record.value("utc").toString(), Qt::ISODateWithMs);
      QVERIFY2(
          heard.isValid() && heard >= sent.addSecs(-15) && heard <= QDateTime::currentDateTimeUtc(),
          lines[i].constData());
    }
  }

  void countsTheDatagramsLostOnTheWay() {
    // A few seconds of the pass at its own pace, 12 datagrams (0.18 s) left out.
    const QString part = m_dir.filePath("part.wav");
    QString error;
    QVERIFY(synth::WriteRecording(part, std::span(m_pass.samples).first(48000 * 4), 48000,
                                  synth::RecordingFormat::Wav16, 1, error));
    const int port = TestPort(1);
    QProcess *decoder = StartDecoder({"--udp", "127.0.0.1:" + QString::number(port)}, this);
    WaitUntilListening(*decoder);
    varnock::testing::SendOverUdp(part, port, 1, 100, 12);
    ::kill(pid_t(decoder->processId()), SIGTERM);
    QVERIFY(decoder->waitForFinished(20000));
    QCOMPARE(decoder->exitCode(), 0);
    const QByteArray err = decoder->readAllStandardError();
    QVERIFY2(err.contains("UDP port " + QByteArray::number(port) +
                          ": 12 datagrams lost on the way (0.18 s of sound), heard as silence"),
             err.constData());
  }

  void refusesWhatCannotBeListenedTo_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no port") << QStringList{"--udp", "gqrx"} << "--udp takes a port (7355)";
    QTest::newRow("port out of range") << QStringList{"--udp", "70000"} << "--udp takes a port";
    QTest::newRow("inputs too") << QStringList{"--udp", "7355", "pass.wav"}
                                << "--udp listens to the network and reads no inputs";
    QTest::newRow("no address") << QStringList{"--udp", "nowhere:7355"}
                                << "cannot listen on UDP port 7355 of nowhere: 'nowhere' is no "
                                   "IPv4 or IPv6 address";
  }

  void refusesWhatCannotBeListenedTo() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QProcess *decoder = StartDecoder(arguments, this);
    QVERIFY(decoder->waitForFinished(20000));
    QCOMPARE(decoder->exitCode(), 2);
    const QByteArray err = decoder->readAllStandardError();
    QVERIFY2(err.contains(message.toUtf8()), err.constData());
  }

  void saysWhenThePortIsTaken() {
    const int port = TestPort(2);
    QProcess *first = StartDecoder({"--udp", QString::number(port)}, this);
    WaitUntilListening(*first);
    QProcess *second = StartDecoder({"--udp", QString::number(port)}, this);
    QVERIFY(second->waitForFinished(20000));
    QCOMPARE(second->exitCode(), 2);
    QVERIFY2(second->readAllStandardError().contains("another program is listening on it"), "");
    ::kill(pid_t(first->processId()), SIGINT);
    QVERIFY(first->waitForFinished(20000));
    QCOMPARE(first->exitCode(), 0);
  }
};

QTEST_GUILESS_MAIN(VarnockDecodeUdpTest)
#include "varnock_decode_udp_test.moc"
