// SPDX-License-Identifier: GPL-3.0-or-later
// Recordings through the real window: the menu and its file dialog, the decoding off the
// window's thread, the records with their times, and a file that is no recording.
#include "beaconsynth.h"
#include "mainwindow_fixture.h"
#include "recordingwriter.h"

#include <QAction>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <random>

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
  synth::Pass pass = synth::RenderPass(codes, settings);
  write(path, pass.samples, settings.sampleRateHz);
  return pass;
}

/// Answers the next file dialog with `path`, as a user would pick it.
void pickInNextFileDialog(const QString &path) {
  QTimer::singleShot(0, [path] {
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (!dialog) qFatal("no file dialog came up");
    dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept");
  });
}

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

    // Both frames in one change, after what was there.
    QCOMPARE(changes.count(), 1);
    const QStringList lines = pasteArea()->toPlainText().split(u'\n');
    QCOMPARE(lines.size(), 3);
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
    pasteArea()->appendPlainText(lines[1]);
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
    QString shown;
    QTimer watch;
    watch.setInterval(20);
    connect(&watch, &QTimer::timeout, this, [&shown, &watch] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      if (!box) return;
      watch.stop();
      shown = box->text();
      box->accept();
    });
    watch.start();
    m_window->openRecording(path);
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 20000);
    QVERIFY2(shown.startsWith(QStringLiteral("notes.wav could not be read: ")), qPrintable(shown));
    QCOMPARE(pasteArea()->toPlainText(), before);
  }
};

QTEST_MAIN(MainWindowRecordingTest)
#include "mainwindow_recording_test.moc"
