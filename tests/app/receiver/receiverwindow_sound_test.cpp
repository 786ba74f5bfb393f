// SPDX-License-Identifier: GPL-3.0-or-later
// The receiver window on a real sound server of the test's own: PulseAudio with a null
// sink, whose monitor the window listens to while a pass is played into the sink. First
// with no input at all, then a pass heard, then the input taken away while listening.
#include "app/receiver/receiver_audiocapture.h"
#include "app/receiver/receiver_soundinputs.h"
#include "beaconsynth.h"
#include "receiverwindow_fixture.h"
#include "recordingwriter.h"
#include "records/telemetryline.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <random>

using namespace varnock;

class ReceiverWindowSoundTest : public ReceiverWindowFixture {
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

  QString socket() const { return m_dir.filePath(QStringLiteral("native")); }

  /// The test's own server, on the socket the clients are pointed at.
  bool startServer() {
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.start(
        QStringLiteral("pulseaudio"),
        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--system=false"),
         QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
         QStringLiteral("--use-pid-file=false"), QStringLiteral("--disable-shm=true"),
         QStringLiteral("-L"),
         QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket()});
    if (!m_server.waitForStarted(20000)) return false;
    QElapsedTimer waited;
    waited.start();
    while (!run(QStringLiteral("pactl"), {QStringLiteral("info")})) {
      if (m_server.state() == QProcess::NotRunning || waited.elapsed() > 30000) {
        qWarning("the sound server did not start: %s", m_server.readAll().constData());
        return false;
      }
      QTest::qWait(100);
    }
    return true;
  }
  void stopServer() {
    if (m_server.state() == QProcess::NotRunning) return;
    m_server.terminate();
    if (!m_server.waitForFinished(10000)) {
      m_server.kill();
      m_server.waitForFinished(10000);
    }
  }

  /// A pass of `frames` frames as the beacon sends them, written where paplay can play it.
  QString writePass(synth::Pass &pass, int frames, int seed) {
    std::mt19937_64 random(seed);
    std::vector<QStringList> codes;
    for (int i = 0; i < frames; ++i) codes.push_back(synth::RandomCodes(random));
    synth::PassSettings settings;
    settings.sampleRateHz = 48000;
    settings.wpm = 22;
    settings.snrDb = 15;
    settings.leadInSeconds = 1;
    pass = synth::RenderPass(codes, settings);
    const QString path = m_dir.filePath(QStringLiteral("pass%1.wav").arg(seed));
    QString error;
    if (!synth::WriteRecording(path, pass.samples, settings.sampleRateHz,
                               synth::RecordingFormat::Wav16, 1, error)) {
      qWarning("%s", qPrintable(error));
      return {};
    }
    return path;
  }

  /// Chooses the test's input once the window lists it, and starts listening.
  bool listenToTestInput(ReceiverWindow *receiver) {
    auto *devices = inReceiver<QComboBox>(receiver, QStringLiteral("InputDevice"));
    auto *start = inReceiver<QPushButton>(receiver, QStringLiteral("StartListening"));
    if (!QTest::qWaitFor([&] { return devices->findData(input().toUtf8()) >= 0; }, 20000)) {
      return false;
    }
    devices->setCurrentIndex(devices->findData(input().toUtf8()));
    if (!QTest::qWaitFor([&] { return start->isEnabled(); }, 10000)) return false;
    QTest::mouseClick(start, Qt::LeftButton);
    return receiver->isListening();
  }

  static QString status(ReceiverWindow *receiver) {
    return inReceiver<QLabel>(receiver, QStringLiteral("ReceiverStatus"))->text();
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
    qputenv("XDG_RUNTIME_DIR", m_dir.path().toUtf8());
    qputenv("PULSE_RUNTIME_PATH", m_dir.filePath(QStringLiteral("runtime")).toUtf8());
    qputenv("HOME", m_dir.path().toUtf8());
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + socket()).toUtf8());
    QFile config(m_dir.filePath(QStringLiteral("client.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("autospawn = no\n");
    config.close();
    qputenv("PULSE_CLIENTCONFIG", config.fileName().toUtf8());
    m_sink = QStringLiteral("varnock_test_%1").arg(QCoreApplication::applicationPid());

    // No sink yet, so no source: the first test sees a server with no input.
    QVERIFY(startServer());
  }

  void cleanupTestCase() { stopServer(); }

  void withNoInputTheWindowSaysSo() {
    ReceiverWindow *receiver = openReceiver();
    QTRY_COMPARE_WITH_TIMEOUT(status(receiver), QStringLiteral("No sound input device found."),
                              10000);
    QCOMPARE(inReceiver<QComboBox>(receiver, QStringLiteral("InputDevice"))->count(), 0);
    // Start stays within reach: pressed, it says again why it cannot start, and does not.
    auto *start = inReceiver<QPushButton>(receiver, QStringLiteral("StartListening"));
    QVERIFY(start->isEnabled());
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(!receiver->isListening());
    QCOMPARE(status(receiver), QStringLiteral("No sound input device found."));
  }

  void anInputThatIsNotThereIsNotOpened() {
    AudioCapture capture(QByteArrayLiteral("varnock_no_such_input"), [](std::vector<float>) {});
    QSignalSpy failures(&capture, &AudioCapture::failed);
    QVERIFY(failures.wait(10000));
    const QString message = failures.first().first().toString();
    QVERIFY2(message.startsWith(QStringLiteral("The sound input could not be opened: ")),
             qPrintable(message));
  }

  void aWatcherClosedWhileInputsComeAndGoClosesCleanly() {
    // The server announces each input that comes or goes, on the watcher's loop thread;
    // a watcher closed (a receiver window closed) while it answers one must let that
    // thread end before anything it reaches goes.
    QProcess churn;
    churn.start(QStringLiteral("sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("while :; do m=$(pactl load-module module-null-sink "
                                "sink_name=varnock_churn) && pactl unload-module $m; done")});
    QVERIFY(churn.waitForStarted(10000));
    for (int i = 0; i < 500; ++i) {
      auto watcher = std::make_unique<SoundInputWatcher>();
      QVERIFY(QTest::qWaitFor([&] { return watcher->known(); }, 10000));
      QTest::qWait(i % 5);
    }
    churn.kill();
    churn.waitForFinished(10000);
    run(QStringLiteral("pactl"),
        {QStringLiteral("unload-module"), QStringLiteral("module-null-sink")});
  }

  void aPassPlayedIsHeardAndKeptWhenTheInputGoesAway() {
    ReceiverWindow *receiver = openReceiver();
    QVERIFY(loadSinkAndInput());
    synth::Pass pass;
    const QString path = writePass(pass, 2, 21);
    QVERIFY(!path.isEmpty());
    // The new input shows up in the list by itself.
    QVERIFY(listenToTestInput(receiver));
    auto *start = inReceiver<QPushButton>(receiver, QStringLiteral("StartListening"));
    QCOMPARE(start->accessibleName(), QStringLiteral("Stop listening"));
    QSignalSpy changes(pasteArea(), &QPlainTextEdit::textChanged);
    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + m_sink, path});
    QVERIFY(player.waitForStarted(10000));
    const double passSeconds = double(pass.samples.size()) / 48000;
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
    // The two frames, and what happened after them.
    auto *list = inReceiver<QListWidget>(receiver, QStringLiteral("FrameList"));
    QCOMPARE(list->count(), 3);
    QVERIFY2(list->item(2)->text().contains(QStringLiteral("went away")),
             qPrintable(list->item(2)->text()));
  }

  void listeningAgainOnceTheServerIsBack() {
    // A server of this test's own, with an input, listened to.
    stopServer();
    QVERIFY(startServer());
    QVERIFY(loadSinkAndInput());
    ReceiverWindow *receiver = openReceiver();
    auto *devices = inReceiver<QComboBox>(receiver, QStringLiteral("InputDevice"));
    QTRY_VERIFY_WITH_TIMEOUT(devices->count() > 0, 20000);
    // Opened with an input there, the window never said there was none.
    QCOMPARE(status(receiver), QString());
    QVERIFY(listenToTestInput(receiver));
    // Sound has come in: the input was open when the server went.
    auto *live = receiver->findChild<LiveDecoder *>();
    QVERIFY(live);
    QSignalSpy updates(live, &LiveDecoder::updated);
    QVERIFY(updates.wait(20000));

    // The server stops while listening: said, and nothing is left to choose.
    stopServer();
    QTRY_VERIFY2_WITH_TIMEOUT(status(receiver).contains(QStringLiteral("went away")),
                              qPrintable(status(receiver)), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!receiver->isListening(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(devices->count(), 0, 20000);

    // It comes back some seconds later, well after a first quick retry would have given
    // up; its input shows up again and listening starts again by itself, in the same
    // window, which says so; what happened stays in the list.
    QTest::qWait(4000);
    // What happened stays said, rather than that there is no input.
    QVERIFY2(status(receiver).contains(QStringLiteral("went away")), qPrintable(status(receiver)));
    QVERIFY(startServer());
    QVERIFY(loadSinkAndInput());
    QTRY_VERIFY_WITH_TIMEOUT(receiver->isListening(), 20000);
    QVERIFY2(status(receiver).endsWith(QStringLiteral(" is back: listening to it again.")),
             qPrintable(status(receiver)));
    auto *list = inReceiver<QListWidget>(receiver, QStringLiteral("FrameList"));
    QStringList events;
    for (int row = 0; row < list->count(); ++row) events << list->item(row)->text();
    QVERIFY2(events.size() == 2 && events[0].contains(QStringLiteral("went away")) &&
                 events[1].endsWith(QStringLiteral(" is back: listening to it again.")),
             qPrintable(events.join(u'\n')));
    synth::Pass pass;
    const QString path = writePass(pass, 1, 22);
    QVERIFY(!path.isEmpty());
    QProcess player;
    player.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + m_sink, path});
    QVERIFY(player.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(m_window->records().recordCount() == 1, 100000);
    player.kill();
    player.waitForFinished(10000);
    QCOMPARE(m_window->records().slot(1).line, FormatRecordLine(pass.frames[0].line));
  }
};

QTEST_MAIN(ReceiverWindowSoundTest)
#include "receiverwindow_sound_test.moc"
