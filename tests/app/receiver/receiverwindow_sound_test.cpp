// SPDX-License-Identifier: GPL-3.0-or-later
// The receiver window on a real sound server of the test's own: PulseAudio with a null
// sink, whose monitor the window listens to while a pass is played into the sink. First
// with no input at all, then a pass heard, then the input taken away while listening.
#include "app/receiver/receiverwindow.h"
#include "beaconsynth.h"
#include "mainwindow_fixture.h"
#include "recordingwriter.h"
#include "records/telemetryline.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <random>

using namespace varnock;

class ReceiverWindowSoundTest : public MainWindowFixture {
  Q_OBJECT

  QTemporaryDir m_dir;
  QProcess m_server;
  QString m_sink;
  QString m_sinkModule;
  QString m_inputModule;

  /// Runs a PulseAudio client program against the test's server; its output, none if
  /// it failed.
  std::optional<QString> run(const QString &program, const QStringList &arguments,
                             int timeoutMs = 20000) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitCode() != 0) {
      qWarning("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(u' ')),
               process.readAllStandardError().constData());
      process.kill();
      process.waitForFinished();
      return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  }

  /// A null sink to play into, and an input that hears it. Qt lists no sink's monitor
  /// among the inputs, so the input is the monitor remapped as a source of its own.
  bool loadSinkAndInput() {
    const auto load = [this](const QStringList &arguments) {
      return run(QStringLiteral("pactl"), QStringList{QStringLiteral("load-module")} + arguments)
          .value_or(QString());
    };
    m_sinkModule = load({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + m_sink,
                         QStringLiteral("rate=48000")});
    m_inputModule =
        load({QStringLiteral("module-remap-source"), QStringLiteral("source_name=") + input(),
              QStringLiteral("master=") + m_sink + QStringLiteral(".monitor")});
    return !m_sinkModule.isEmpty() && !m_inputModule.isEmpty();
  }
  QString input() const { return m_sink + QStringLiteral("_input"); }

  ReceiverWindow *openReceiver() {
    find<QAction>(QStringLiteral("MnuFileListen"))->trigger();
    auto *receiver = m_window->findChild<ReceiverWindow *>();
    if (!receiver) qFatal("the receiver window did not open");
    return receiver;
  }
  template <typename T>
  static T *in(ReceiverWindow *receiver, const QString &name) {
    T *widget = receiver->findChild<T *>(name);
    if (!widget) qFatal("no control %s", qPrintable(name));
    return widget;
  }
  static QString status(ReceiverWindow *receiver) {
    return in<QLabel>(receiver, QStringLiteral("ReceiverStatus"))->text();
  }

 private Q_SLOTS:
  void initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("paplay")).isEmpty()) {
      QSKIP("PulseAudio (pulseaudio, pulseaudio-utils) is not installed");
    }
    QVERIFY(m_dir.isValid());
    // Everything of the server in the test's own folder, so that tests running side by
    // side, and the machine's own server, never meet. No client starts a server by
    // itself: the one below is the only one.
    const QString socket = m_dir.filePath(QStringLiteral("native"));
    qputenv("XDG_RUNTIME_DIR", m_dir.path().toUtf8());
    qputenv("PULSE_RUNTIME_PATH", m_dir.filePath(QStringLiteral("runtime")).toUtf8());
    qputenv("HOME", m_dir.path().toUtf8());
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + socket).toUtf8());
    QFile config(m_dir.filePath(QStringLiteral("client.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("autospawn = no\n");
    config.close();
    qputenv("PULSE_CLIENTCONFIG", config.fileName().toUtf8());
    m_sink = QStringLiteral("varnock_test_%1").arg(QCoreApplication::applicationPid());

    // No sink yet, so no source: the first test sees a server with no input.
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.start(
        QStringLiteral("pulseaudio"),
        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--system=false"),
         QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
         QStringLiteral("--use-pid-file=false"), QStringLiteral("--disable-shm=true"),
         QStringLiteral("-L"),
         QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket});
    QVERIFY(m_server.waitForStarted(20000));
    QTRY_VERIFY_WITH_TIMEOUT(run(QStringLiteral("pactl"), {QStringLiteral("info")}) ||
                                 m_server.state() == QProcess::NotRunning,
                             30000);
    QVERIFY2(m_server.state() == QProcess::Running, m_server.readAll().constData());
  }

  void cleanupTestCase() {
    if (m_server.state() == QProcess::NotRunning) return;
    m_server.terminate();
    if (!m_server.waitForFinished(10000)) {
      m_server.kill();
      m_server.waitForFinished(10000);
    }
  }

  void withNoInputTheWindowSaysSo() {
    ReceiverWindow *receiver = openReceiver();
    QTRY_COMPARE_WITH_TIMEOUT(status(receiver), QStringLiteral("No sound input device found."),
                              10000);
    QCOMPARE(in<QComboBox>(receiver, QStringLiteral("InputDevice"))->count(), 0);
    // Start stays within reach: pressed, it says again why it cannot start, and does not.
    auto *start = in<QPushButton>(receiver, QStringLiteral("StartListening"));
    QVERIFY(start->isEnabled());
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(!receiver->isListening());
    QCOMPARE(status(receiver), QStringLiteral("No sound input device found."));
  }

  void aPassPlayedIsHeardAndKeptWhenTheInputGoesAway() {
    ReceiverWindow *receiver = openReceiver();
    QVERIFY(loadSinkAndInput());
    // The new input shows up in the list by itself.
    auto *devices = in<QComboBox>(receiver, QStringLiteral("InputDevice"));
    QTRY_VERIFY_WITH_TIMEOUT(devices->findData(input().toUtf8()) >= 0, 20000);
    devices->setCurrentIndex(devices->findData(input().toUtf8()));
    auto *start = in<QPushButton>(receiver, QStringLiteral("StartListening"));
    QVERIFY(start->isEnabled());

    std::mt19937_64 random(21);
    const std::vector<QStringList> codes = {synth::RandomCodes(random), synth::RandomCodes(random)};
    synth::PassSettings settings;
    settings.sampleRateHz = 48000;
    settings.wpm = 22;
    settings.snrDb = 15;
    settings.leadInSeconds = 1;
    const synth::Pass pass = synth::RenderPass(codes, settings);
    const QString path = m_dir.filePath(QStringLiteral("pass.wav"));
    QString error;
    QVERIFY2(synth::WriteRecording(path, pass.samples, settings.sampleRateHz,
                                   synth::RecordingFormat::Wav16, 1, error),
             qPrintable(error));

    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(receiver->isListening());
    QCOMPARE(start->accessibleName(), QStringLiteral("Stop listening"));
    QSignalSpy changes(pasteArea(), &QPlainTextEdit::textChanged);
    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + m_sink, path});
    QVERIFY(player.waitForStarted(10000));
    const double passSeconds = double(pass.samples.size()) / settings.sampleRateHz;
    QTRY_VERIFY_WITH_TIMEOUT(m_window->records().recordCount() == 2,
                             int(passSeconds * 1000) + 60000);
    // The player's lead-out is of no interest; it may still be draining into the sink.
    player.kill();
    player.waitForFinished(10000);

    // Both frames, a change each, a second apart as they were sent, with their times.
    QCOMPARE(changes.count(), 2);
    for (int i = 0; i < 2; ++i) {
      const TelemetryRecord &record = m_window->records().slot(i + 1);
      QCOMPARE(record.line, FormatRecordLine(pass.frames[std::size_t(i)].line));
      QVERIFY(record.sound.has_value() && record.sound->utc.has_value());
    }
    const double heardApart =
        m_window->records().slot(2).sound->seconds - m_window->records().slot(1).sound->seconds;
    const double sentApart = pass.frames[1].startSeconds - pass.frames[0].startSeconds;
    QVERIFY2(qAbs(heardApart - sentApart) < 0.1, qPrintable(QString::number(heardApart)));

    // The input goes away while listening: said in the window, and nothing heard is lost.
    QVERIFY(run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), m_inputModule}));
    QTRY_VERIFY_WITH_TIMEOUT(status(receiver).contains(QStringLiteral("went away")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!receiver->isListening(), 20000);
    QCOMPARE(m_window->records().recordCount(), 2);
    QCOMPARE(in<QListWidget>(receiver, QStringLiteral("FrameList"))->count(), 2);
  }
};

QTEST_MAIN(ReceiverWindowSoundTest)
#include "receiverwindow_sound_test.moc"
