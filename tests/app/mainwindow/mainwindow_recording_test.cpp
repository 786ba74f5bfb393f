// SPDX-License-Identifier: GPL-3.0-or-later
// Recordings through the real window: the menu and its file dialog, the decoding off the
// window's thread, the records with their times, a file that is no recording, a FIFO and
// a device; and File > Exit, which ends the program whatever is being read.
#include "app/mainwindow/recordingstartdialog.h"
#include "beaconsynth.h"
#include "mainwindow_fixture.h"
#include "recordingwriter.h"
#include "records/telemetryline.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstring>
#include <random>
#include <thread>

using namespace varnock;

namespace {

void write(const QString &path, const std::vector<float> &samples, double rateHz) {
  QString error;
  if (!synth::WriteRecording(path, samples, rateHz, synth::RecordingFormat::Wav16, 1, error)) {
    qFatal("cannot write %s: %s", qPrintable(path), qPrintable(error));
  }
}

/// A pass of `frames` random frames, written as a 16-bit WAV at 48 kHz.
synth::Pass writePass(const QString &path, int frames) {
  std::mt19937_64 random(5);
  std::vector<QStringList> codes;
  for (int i = 0; i < frames; ++i) codes.push_back(synth::RandomCodes(random));
  synth::PassSettings settings;
  settings.sampleRateHz = 48000;
  settings.snrDb = 0;
  // Low enough that the noise over 24 kHz stays below full scale: no clipped sound.
  settings.amplitude = 0.05;
  synth::Pass pass = synth::RenderPass(codes, settings);
  write(path, pass.samples, settings.sampleRateHz);
  return pass;
}

/// Answers the next file dialog with `path`, as a user would pick it, and the question
/// of when the recording began that follows it: the recording's own start where `start`
/// is none, else `start`.
void pickInNextFileDialog(const QString &path, const std::optional<QDateTime> &start = {}) {
  QTimer::singleShot(0, [path, start] {
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (!dialog) qFatal("no file dialog came up");
    dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept");
    QTimer::singleShot(0, [start] {
      auto *question = qobject_cast<RecordingStartDialog *>(QApplication::activeModalWidget());
      if (!question) qFatal("no question of when the recording began came up");
      if (start) {
        question->findChild<QCheckBox *>(QStringLiteral("StartKnown"))->setChecked(true);
        question->findChild<QDateTimeEdit *>(QStringLiteral("StartTime"))->setDateTime(*start);
      }
      QTest::keyClick(question, Qt::Key_Return);
    });
  });
}

/// Tells the test program to be the program instead: a main window that opens the
/// recording named after it and, half a second later, is ended from File > Exit.
constexpr const char *ExitWhileReadingOption = "--exit-while-reading";

int exitWhileReading(int argc, char *argv[]) {
  QApplication app(argc, argv);
  MainWindow window;
  window.show();
  window.openRecording(QString::fromLocal8Bit(argv[2]));
  QTimer::singleShot(500, &window, [&window] {
    window.findChild<QAction *>(QStringLiteral("MnuFileExit"))->trigger();
  });
  return QApplication::exec();
}

/// Watches for the message box the window shows, takes its text and closes it.
class MessageWatch : public QObject {
 public:
  MessageWatch() {
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, [this] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      if (!box) return;
      m_timer.stop();
      m_shown = box->text();
      const auto *progress = box->parentWidget()->findChild<QProgressDialog *>();
      m_progressGone = !progress || !progress->isVisible();
      box->accept();
    });
    m_timer.start();
  }
  const QString &shown() const { return m_shown; }
  /// Whether the progress dialog had left the screen when the message came.
  bool progressGoneWhenShown() const { return m_progressGone; }

 private:
  QTimer m_timer;
  QString m_shown;
  bool m_progressGone = false;
};

}  // namespace

class MainWindowRecordingTest : public MainWindowFixture {
  Q_OBJECT

  QTemporaryDir m_dir;

  QAction *openAction() const { return find<QAction>(QStringLiteral("MnuFileOpenRecording")); }

 private Q_SLOTS:
  void openingARecordingAddsItsFramesWithTheirTimes() {
    const QString path = m_dir.filePath(QStringLiteral("pass.wav"));
    const synth::Pass pass = writePass(path, 2);
    const QString typed = QStringLiteral("a note the listener typed");
    pasteArea()->setPlainText(typed);
    QSignalSpy changes(pasteArea(), &QPlainTextEdit::textChanged);

    QCOMPARE(openAction()->shortcut(), QKeySequence(QKeySequence::Open));
    pickInNextFileDialog(path);
    openAction()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(m_window->records().recordCount(), 2, 60000);

    // Both frames in one change, after what was there, each line ended.
    QCOMPARE(changes.count(), 1);
    const QStringList lines = pasteArea()->toPlainText().split(u'\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[3], QString());
    QCOMPARE(lines[0], typed);
    for (int i = 0; i < 2; ++i) {
      const TelemetryRecord &record = m_window->records().slot(i + 1);
      QCOMPARE(record.line, lines[i + 1]);
      QVERIFY(record.sound.has_value());
      QVERIFY(qAbs(record.sound->seconds - pass.frames[std::size_t(i)].startSeconds) < 0.05);
    }
    QCOMPARE(indicator(), QStringLiteral("#1 / 2"));
    QVERIFY(openAction()->isEnabled());

    // The same lines pasted again by hand have no time.
    pasteArea()->moveCursor(QTextCursor::End);
    pasteArea()->insertPlainText(lines[1]);
    QVERIFY(m_window->records().slot(1).sound.has_value());
    QVERIFY(!m_window->records().slot(3).sound.has_value());
  }

  void theWindowStaysInUseWhileARecordingIsDecoded() {
    // A quarter of an hour of noise: long enough that the typing below happens during it.
    const QString path = m_dir.filePath(QStringLiteral("long.wav"));
    synth::PassSettings settings;
    settings.snrDb = 0;
    write(path, synth::RenderNoise(900, settings), settings.sampleRateHz);
    m_window->openRecording(path);
    auto *progress = find<QProgressDialog>(QStringLiteral("RecordingProgress"));
    QVERIFY(progress->isVisible());
    QVERIFY(!openAction()->isEnabled());

    field(8)->setFocus();
    QTest::keyClicks(field(8), QStringLiteral("AUV"));
    QCOMPARE(valueBox(8)->text(), QStringLiteral("123"));
    QVERIFY(progress->isVisible());  // still decoding while the field decoded

    // Cancelling adds nothing.
    QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(openAction()->isEnabled(), 10000);
    QCOMPARE(pasteArea()->toPlainText(), QString());
  }

  void aFileThatIsNoRecordingIsExplainedAndLosesNothing() {
    const QString path = m_dir.filePath(QStringLiteral("notes.wav"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("these are notes, not sound");
    file.close();
    const QString before = QStringLiteral("BJ1SA XW XW and what else I copied");
    pasteArea()->setPlainText(before);

    // The message comes up once the decoding thread gives up: watch for it and read it
    // as a user would, then close it.
    const MessageWatch watch;
    m_window->openRecording(path);
    QTRY_VERIFY_WITH_TIMEOUT(!watch.shown().isEmpty(), 20000);
    QCOMPARE(watch.shown(), QStringLiteral("notes.wav holds text; a recording was expected."));
    QCOMPARE(pasteArea()->toPlainText(), before);
  }

  // A file that is no recording is named once, and in the program's own words, not in
  // those of the library that read it.
  void randomBytesAreRefusedNamingTheFileOnce() {
    const QString path = m_dir.filePath(QStringLiteral("random.wav"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    std::mt19937 random(4);
    QByteArray bytes(4096, Qt::Uninitialized);
    for (char &byte : bytes) byte = char(random());
    file.write(bytes);
    file.close();
    const MessageWatch watch;
    m_window->openRecording(path);
    QTRY_VERIFY_WITH_TIMEOUT(!watch.shown().isEmpty(), 20000);
    QCOMPARE(watch.shown(), QStringLiteral("random.wav is in no sound format Varnock reads; a "
                                           "recording was expected."));
  }

  void aDeviceIsRefusedSayingWhatItIs() {
    const MessageWatch watch;
    m_window->openRecording(QStringLiteral("/dev/zero"));
    QTRY_VERIFY_WITH_TIMEOUT(!watch.shown().isEmpty(), 20000);
    QCOMPARE(watch.shown(), QStringLiteral("zero is a device, not a recording."));
    QVERIFY(openAction()->isEnabled());
    QCOMPARE(pasteArea()->toPlainText(), QString());
  }

  // A FIFO is read as its writer writes; until one comes, Cancel ends the wait.
  void aFifoIsReadWhenItsWriterComesAndCancelEndsTheWait() {
    const QString fifo = m_dir.filePath(QStringLiteral("receiver.fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    pickInNextFileDialog(fifo);
    openAction()->trigger();
    auto *progress = find<QProgressDialog>(QStringLiteral("RecordingProgress"));
    QTRY_VERIFY_WITH_TIMEOUT(progress->isVisible(), 5000);
    QTest::qWait(300);  // waiting for a writer, who never comes
    QVERIFY(!openAction()->isEnabled());
    QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(openAction()->isEnabled(), 5000);
    QCOMPARE(pasteArea()->toPlainText(), QString());

    // Again, and now a recorder writes a pass into it.
    const QString path = m_dir.filePath(QStringLiteral("written.wav"));
    writePass(path, 2);
    m_window->openRecording(fifo);
    std::thread writer([fifo, path] {
      QFile in(path);
      QFile out(fifo);
      if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) out.write(in.readAll());
    });
    QTRY_COMPARE_WITH_TIMEOUT(m_window->records().recordCount(), 2, 60000);
    writer.join();
    QTRY_VERIFY_WITH_TIMEOUT(openAction()->isEnabled(), 10000);
  }

  // Recordings named on the command line ("Open With" from a file manager) are decoded
  // one after another, in their order.
  void recordingsGivenAreOpenedInTurn() {
    const QString first = m_dir.filePath(QStringLiteral("first.wav"));
    const QString second = m_dir.filePath(QStringLiteral("second.wav"));
    const synth::Pass one = writePass(first, 1);
    std::mt19937_64 random(8);
    synth::PassSettings settings;
    settings.sampleRateHz = 48000;
    settings.snrDb = 0;
    const synth::Pass two =
        synth::RenderPass({synth::RandomCodes(random), synth::RandomCodes(random)}, settings);
    write(second, two.samples, settings.sampleRateHz);

    m_window->openRecordings({first, second});
    QTRY_COMPARE_WITH_TIMEOUT(m_window->records().recordCount(), 3, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(openAction()->isEnabled(), 10000);
    QCOMPARE(m_window->records().slot(1).line, FormatRecordLine(one.frames[0].line));
    QCOMPARE(m_window->records().slot(2).line, FormatRecordLine(two.frames[0].line));
    QCOMPARE(m_window->records().slot(3).line, FormatRecordLine(two.frames[1].line));
  }

  // The progress dialog says how far it has got in words, with a title that fits; it is
  // gone when the summary comes, which counts what became of the frames.
  void decodingSaysHowFarAndEndsWithASummary() {
    const QString path = m_dir.filePath(QStringLiteral("pass.wav"));
    writePass(path, 2);
    QStringList labels;
    const MessageWatch watch;
    m_window->openRecording(path);
    auto *progress = find<QProgressDialog>(QStringLiteral("RecordingProgress"));
    QVERIFY(progress->width() >=
            progress->fontMetrics().horizontalAdvance(progress->windowTitle()) + 150);
    QTimer watchLabel;
    connect(&watchLabel, &QTimer::timeout, this, [&] {
      if (auto *shown = m_window->findChild<QProgressDialog *>()) {
        if (shown->isVisible()) labels << shown->labelText();
      }
    });
    watchLabel.start(5);
    QTRY_VERIFY_WITH_TIMEOUT(!watch.shown().isEmpty(), 60000);
    QCOMPARE(watch.shown(), QStringLiteral("pass.wav: 2 records and 0 near misses in 1:58 of "
                                           "sound, added to the paste area."));
    QVERIFY(watch.progressGoneWhenShown());
    static const QRegularExpression Words(
        QStringLiteral("^Decoding pass\\.wav: \\d:\\d\\d of 1:58 \\(\\d+ %\\), \\d records?$"));
    QVERIFY(std::any_of(labels.begin(), labels.end(),
                        [](const QString &label) { return Words.match(label).hasMatch(); }));
  }

  // Cut after its first frame: the one record heard is added and said so, in the
  // singular.
  void aRecordingCutShortKeepsWhatWasHeardAndSaysSo() {
    const QString path = m_dir.filePath(QStringLiteral("cut.wav"));
    const synth::Pass pass = writePass(path, 2);
    QFile file(path);
    const qint64 cut = 44 + 2 * qint64((pass.frames[0].endSeconds + 1) * 48000);
    QVERIFY(file.resize(cut));
    const MessageWatch watch;
    m_window->openRecording(path);
    QTRY_VERIFY_WITH_TIMEOUT(!watch.shown().isEmpty(), 60000);
    QVERIFY2(watch.shown().startsWith(QStringLiteral("cut.wav is cut short after ")),
             qPrintable(watch.shown()));
    QVERIFY2(watch.shown().contains(QStringLiteral("\n\nThe record heard before that was added: "
                                                   "1 record and 0 near misses in ")),
             qPrintable(watch.shown()));
    QCOMPARE(m_window->records().recordCount(), 1);
  }

  // The same recording opened again adds nothing while its records are still there;
  // once they are cleared it may be opened again.
  void aRecordingOpenedAgainIsNotAddedTwice() {
    const QString path = m_dir.filePath(QStringLiteral("twice.wav"));
    writePass(path, 2);
    {
      const MessageWatch watch;
      m_window->openRecording(path);
      QTRY_VERIFY_WITH_TIMEOUT(!watch.shown().isEmpty(), 60000);
    }
    QCOMPARE(m_window->records().recordCount(), 2);
    {
      const MessageWatch watch;
      m_window->openRecording(path);
      QTRY_VERIFY_WITH_TIMEOUT(!watch.shown().isEmpty(), 10000);
      QCOMPARE(watch.shown(), QStringLiteral("twice.wav was opened already: its records are in "
                                             "the paste area. Nothing was added again."));
    }
    QCOMPARE(m_window->records().recordCount(), 2);
    QTest::mouseClick(find<QPushButton>(QStringLiteral("Command1")), Qt::LeftButton);
    {
      const MessageWatch watch;
      m_window->openRecording(path);
      QTRY_VERIFY_WITH_TIMEOUT(!watch.shown().isEmpty(), 60000);
    }
    QCOMPARE(m_window->records().recordCount(), 2);
  }

  // Opened from the menu, the window asks when the recording began, as --start says it;
  // its records then have their UTC time.
  void aStartGivenWhenOpeningGivesTheRecordsTheirUtc() {
    const QString path = m_dir.filePath(QStringLiteral("untimed.wav"));
    const synth::Pass pass = writePass(path, 2);
    const QDateTime start(QDate(2024, 5, 1), QTime(12, 0, 0), Qt::UTC);
    pickInNextFileDialog(path, start);
    openAction()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(m_window->records().recordCount(), 2, 60000);
    for (int slot = 1; slot <= 2; ++slot) {
      const std::optional<FromSound> &sound = m_window->records().slot(slot).sound;
      QVERIFY(sound && sound->utc);
      QCOMPARE(*sound->utc, start.addMSecs(qRound64(sound->seconds * 1000)));
    }
  }

  // A recording whose recorder wrote its start into its name: offered as its start,
  // and taken as it is.
  void theStartInARecordersNameIsOfferedAndTaken() {
    const QString path = m_dir.filePath(QStringLiteral("gqrx_20240501_120000_435790000.wav"));
    writePass(path, 1);
    QString offered;
    QTimer::singleShot(0, [path, &offered] {
      auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
      if (!dialog) qFatal("no file dialog came up");
      dialog->selectFile(path);
      QMetaObject::invokeMethod(dialog, "accept");
      QTimer::singleShot(0, [&offered] {
        auto *question = qobject_cast<RecordingStartDialog *>(QApplication::activeModalWidget());
        if (!question) qFatal("no question of when the recording began came up");
        if (question->findChild<QCheckBox *>(QStringLiteral("StartKnown"))->isChecked()) {
          offered = question->findChild<QDateTimeEdit *>(QStringLiteral("StartTime"))
                        ->dateTime()
                        .toString(Qt::ISODate);
        }
        QTest::keyClick(question, Qt::Key_Return);
      });
    });
    openAction()->trigger();
    QCOMPARE(offered, QStringLiteral("2024-05-01T12:00:00Z"));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->records().recordCount(), 1, 60000);
    const std::optional<FromSound> &sound = m_window->records().slot(1).sound;
    QVERIFY(sound && sound->utc);
    QCOMPARE(*sound->utc, QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC)
                              .addMSecs(qRound64(sound->seconds * 1000)));
  }

  // Frames lost whole, where nothing of the beacon was heard, are said in the summary.
  void theSummarySaysWhereNoBeaconWasHeard() {
    std::mt19937_64 random(6);
    synth::PassSettings settings;
    settings.snrDb = 10;
    settings.leadOutSeconds = 100;
    synth::Pass pass = synth::RenderPass({synth::RandomCodes(random)}, settings);
    settings.leadOutSeconds = 2;
    const synth::Pass later = synth::RenderPass({synth::RandomCodes(random)}, settings);
    pass.samples.insert(pass.samples.end(), later.samples.begin(), later.samples.end());
    const QString path = m_dir.filePath(QStringLiteral("gap.wav"));
    write(path, pass.samples, settings.sampleRateHz);
    const MessageWatch watch;
    m_window->openRecording(path);
    QTRY_VERIFY_WITH_TIMEOUT(!watch.shown().isEmpty(), 60000);
    static const QRegularExpression Said(QStringLiteral(
        "^gap\\.wav: 2 records and 0 near misses in \\d:\\d\\d of sound, added to the paste "
        "area; no beacon heard from \\d+ s to \\d+ s\\.$"));
    QVERIFY2(Said.match(watch.shown()).hasMatch(), qPrintable(watch.shown()));
  }

  // File > Exit ends the program at once, though the decoding thread is busy or waits.
  void exitEndsTheProgramWhileARecordingIsRead_data() {
    QTest::addColumn<QString>("path");
    const QString fifo = m_dir.filePath(QStringLiteral("silent.fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QTest::newRow("a FIFO without a writer") << fifo;
    // A quarter of an hour of noise at 48 kHz: still being decoded when Exit comes.
    const QString path = m_dir.filePath(QStringLiteral("quarter-hour.wav"));
    synth::PassSettings settings;
    settings.sampleRateHz = 48000;
    write(path, synth::RenderNoise(900, settings), settings.sampleRateHz);
    QTest::newRow("a long recording") << path;
  }
  void exitEndsTheProgramWhileARecordingIsRead() {
    QFETCH(QString, path);
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QCoreApplication::applicationFilePath(),
                  {QString::fromLatin1(ExitWhileReadingOption), path});
    QVERIFY(program.waitForStarted(10000));
    // A generous limit, against a program that never ends.
    if (!program.waitForFinished(30000)) {
      program.kill();
      program.waitForFinished();
      QFAIL("the program did not end after File > Exit");
    }
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
  }
};

int main(int argc, char *argv[]) {
  if (argc == 3 && std::strcmp(argv[1], ExitWhileReadingOption) == 0) {
    return exitWhileReading(argc, argv);
  }
  QApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  MainWindowRecordingTest test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "mainwindow_recording_test.moc"
