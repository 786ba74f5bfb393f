// SPDX-License-Identifier: GPL-3.0-or-later
// An SDR's I/Q recording opened in the real window: the Station and orbit settings give
// the Doppler that is taken out, and the records come with their UTC from the recording;
// from the menu, the start it holds is offered, and a start said to be unknown is kept so.
#include "app/mainwindow/recordingstartdialog.h"
#include "app/shared/orbitstate.h"
#include "beaconsynth.h"
#include "iqpass.h"
#include "mainwindow_fixture.h"
#include "orbit/passes.h"
#include "orbit/sgp4.h"
#include "orbit/station.h"
#include "records/telemetryline.h"
#include "xw1sets.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QLabel>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <random>

using namespace varnock;

class MainWindowIqRecordingTest : public MainWindowFixture {
  Q_OBJECT

  QTemporaryDir m_dir;

  /// A frame sent from 20 s before the highest point of the next pass the settings'
  /// orbit predicts, with its Doppler, 3 kHz above the centre of a 48 kHz band.
  struct IqPass {
    QDateTime start;
    synth::Pass sent;
    std::vector<std::complex<float>> samples;
    double centreHz = 0;
  };
  static IqPass renderPass() {
    OrbitState orbit;
    orbit.reload();
    if (!orbit.tracker()) qFatal("the orbit settings give no orbit");
    const orbit::Tracker &tracker = *orbit.tracker();
    const auto next = orbit::NextPass(tracker, orbit.elementSet()->epoch);
    if (!next) qFatal("no pass");
    IqPass pass;
    pass.start = orbit::DateTimeFrom(std::round(next->tca) - 20);
    std::mt19937_64 random(21);
    synth::PassSettings keying;
    keying.sampleRateHz = 1000;
    keying.wpm = 25;
    keying.snrDb.reset();
    pass.sent = synth::RenderPass({synth::RandomCodes(random)}, keying);
    synth::IqSettings signal;
    signal.rateHz = 48000;
    signal.seconds = pass.sent.frames.back().endSeconds + 2;
    signal.snrDb = 6;
    const double startSeconds = orbit::UtcSecondsFrom(pass.start);
    signal.frequencyHz = [&](double t) {
      return 3000 + *tracker.dopplerHz(startSeconds + t, orbit.beaconHz());
    };
    pass.samples = synth::RenderIq(pass.sent.elements, signal);
    pass.centreHz = orbit.beaconHz() - 3000;
    return pass;
  }

  /// The pass as Gqrx names its raw I/Q: the name says the start, centre and rate.
  QString writeGqrx(const IqPass &pass) {
    const QString name = QStringLiteral("gqrx_%1_%2_48000_fc.raw")
                             .arg(pass.start.toString(QStringLiteral("yyyyMMdd_HHmmss")))
                             .arg(pass.centreHz, 0, 'f', 0);
    QFile raw(m_dir.filePath(name));
    if (!raw.open(QIODevice::WriteOnly)) qFatal("cannot write the recording");
    raw.write(reinterpret_cast<const char *>(pass.samples.data()),
              qint64(pass.samples.size() * sizeof(pass.samples[0])));
    return raw.fileName();
  }

  /// Opens `path` from the menu; the question of when it began is answered with its own
  /// start, or as not known where `known` is false. What the question said, and the
  /// start it offered, come back.
  std::pair<QString, QString> openFromMenu(const QString &path, bool known) {
    std::pair<QString, QString> asked;
    QTimer::singleShot(0, [path, known, &asked] {
      auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
      if (!dialog) qFatal("no file dialog came up");
      dialog->selectFile(path);
      QMetaObject::invokeMethod(dialog, "accept");
      QTimer::singleShot(0, [known, &asked] {
        auto *question = qobject_cast<RecordingStartDialog *>(QApplication::activeModalWidget());
        if (!question) qFatal("no question of when the recording began came up");
        for (const QLabel *label : question->findChildren<QLabel *>()) asked.first += label->text();
        auto *knownBox = question->findChild<QCheckBox *>(QStringLiteral("StartKnown"));
        if (knownBox->isChecked()) {
          asked.second = question->findChild<QDateTimeEdit *>(QStringLiteral("StartTime"))
                             ->dateTime()
                             .toString(Qt::ISODate);
        }
        knownBox->setChecked(known);
        QTest::keyClick(question, Qt::Key_Return);
      });
    });
    m_window->findChild<QAction *>(QStringLiteral("MnuFileOpenRecording"))->trigger();
    return asked;
  }

 private Q_SLOTS:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QSettings().clear();
    QVERIFY(testing::WriteXw1SetFile(m_dir.filePath("xw1.tle")));
    OrbitSettings settings;
    settings.station = QStringLiteral("JO22nc");
    settings.elementFile = m_dir.filePath("xw1.tle");
    settings.save();
  }
  void cleanupTestCase() { QSettings().clear(); }

  void takesTheDopplerOutAsTheOrbitSettingsPredictIt() {
    const IqPass pass = renderPass();
    m_window->openRecording(writeGqrx(pass));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->records().recordCount(), 1, 60000);
    const TelemetryRecord &record = m_window->records().slot(1);
    QVERIFY(record.sound && record.sound->utc);
    QVERIFY2(std::abs(double(pass.start.msecsTo(*record.sound->utc)) / 1000 -
                      pass.sent.frames[0].startSeconds) < 0.1,
             qPrintable(record.sound->utc->toString(Qt::ISODateWithMs)));
  }

  // From the menu, the start a SigMF recording's captures hold is offered, and taken.
  void theStartAnIqRecordingHoldsIsOfferedAndTaken() {
    const IqPass pass = renderPass();
    const QString base = m_dir.filePath(QStringLiteral("pass"));
    QString error;
    QVERIFY2(synth::WriteSigmf(base, pass.samples, 48000, pass.centreHz, pass.start,
                               QStringLiteral("ci16_le"), error),
             qPrintable(error));
    const auto [said, offered] = openFromMenu(base + QStringLiteral(".sigmf-meta"), true);
    QCOMPARE(offered, pass.start.toString(Qt::ISODate));
    QVERIFY2(said.contains(QStringLiteral("(from its metadata)")), qPrintable(said));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->records().recordCount(), 1, 60000);
    const TelemetryRecord &record = m_window->records().slot(1);
    QVERIFY(record.sound && record.sound->utc);
    QVERIFY(std::abs(double(pass.start.msecsTo(*record.sound->utc)) / 1000 -
                     pass.sent.frames[0].startSeconds) < 0.1);
  }

  // A start the user says is not known gives no record a time, though the name said
  // one: the beacon is then searched for, not its Doppler predicted from that start.
  void aStartSaidToBeUnknownGivesNoTime() {
    const IqPass pass = renderPass();
    const auto [said, offered] = openFromMenu(writeGqrx(pass), false);
    QCOMPARE(offered, pass.start.toString(Qt::ISODate));
    QVERIFY2(said.contains(QStringLiteral("(from its name)")), qPrintable(said));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->records().recordCount(), 1, 60000);
    const TelemetryRecord &record = m_window->records().slot(1);
    QCOMPARE(record.line, FormatRecordLine(pass.sent.frames[0].line));
    QVERIFY(record.sound && !record.sound->utc);
  }
};

QTEST_MAIN(MainWindowIqRecordingTest)
#include "mainwindow_iqrecording_test.moc"
