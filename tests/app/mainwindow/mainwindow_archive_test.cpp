// SPDX-License-Identifier: GPL-3.0-or-later
// The main window and the archive: what is heard goes in as it is heard (a recording
// opened, a frame from the receiver), pasted records on the user's word and when the user
// says they were received, each with where the satellite was when its UTC is known, the
// settings, an archive that cannot be used, and the window storing while varnock-decode
// --store writes the same file.
#include "app/receiver/receiverwindow.h"
#include "app/settings/settingsdialog.h"
#include "archive/archive.h"
#include "archive/archivesettings.h"
#include "archive/readings.h"
#include "beaconlines.h"
#include "beaconsynth.h"
#include "mainwindow_fixture.h"
#include "orbitsettings.h"
#include "recordingwriter.h"
#include "records/telemetryline.h"
#include "usersettings.h"
#include "xw1sets.h"

#include <QAction>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <random>

using namespace varnock;

namespace {

constexpr double RateHz = 8000;

synth::Pass twoFrames() {
  std::mt19937_64 random(21);
  synth::PassSettings settings;
  settings.sampleRateHz = RateHz;
  settings.wpm = 25;
  settings.snrDb = 12;
  return synth::RenderPass({synth::RandomCodes(random), synth::RandomCodes(random)}, settings);
}

QList<archive::ArchivedRecord> recordsIn(const QString &path) {
  archive::ArchiveProblem problem;
  auto opened = archive::Archive::open(path, archive::Archive::Purpose::Read, problem);
  QList<archive::ArchivedRecord> records;
  if (!opened) return records;
  opened->forEachRecord({}, [&](const archive::ArchivedRecord &record) {
    records.append(record);
    return true;
  });
  return records;
}

/// Does `act` with the next modal dialog of type T, then accepts it.
template <typename T>
void inNextDialog(std::function<void(T *)> act) {
  QTimer::singleShot(0, [act] {
    auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
    if (!dialog) qFatal("the dialog did not come up");
    act(dialog);
    dialog->accept();
  });
}

QByteArray contentOf(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class MainWindowArchiveTest : public MainWindowFixture {
  Q_OBJECT

  QTemporaryDir m_dir;
  QString m_archive;

  /// The window, on an archive of its own.
  void openOn(const QString &archivePath, bool storing = true) {
    m_window.reset();
    archive::SaveArchiveSettings({storing, archivePath});
    openWindow();
  }

  bool messageShown() const {
    const QList<QMessageBox *> boxes = m_window->findChildren<QMessageBox *>();
    return std::any_of(boxes.begin(), boxes.end(),
                       [](QMessageBox *box) { return box->isVisible(); });
  }

  /// The text of the message the window showed last; the message is closed.
  QString lastMessage() {
    QString text;
    for (QMessageBox *box : m_window->findChildren<QMessageBox *>()) {
      if (!box->isVisible()) continue;
      text = box->text();
      box->close();
    }
    return text;
  }

  void addToArchive(const QString &when, const QDateTime &at = {}, bool all = true) {
    inNextDialog<QDialog>([when, at, all](QDialog *dialog) {
      dialog
          ->findChild<QRadioButton *>(all ? QStringLiteral("AllRecords")
                                          : QStringLiteral("ShownRecord"))
          ->setChecked(true);
      dialog->findChild<QRadioButton *>(when)->setChecked(true);
      if (at.isValid())
        dialog->findChild<QDateTimeEdit *>(QStringLiteral("ReceivedTime"))->setDateTime(at);
    });
    find<QAction>(QStringLiteral("MnuFileAddToArchive"))->trigger();
  }

  QString record(const QString &name, const synth::Pass &pass) {
    const QString path = m_dir.filePath(name);
    QString error;
    if (!synth::WriteRecording(path, pass.samples, RateHz, synth::RecordingFormat::Wav16, 1,
                               error)) {
      qFatal("%s", qPrintable(error));
    }
    return path;
  }

  /// Feeds a pass to the receiver window as if it came from the sound card.
  void listenTo(const synth::Pass &pass) {
    find<QAction>(QStringLiteral("MnuFileListen"))->trigger();
    auto *receiver = m_window->findChild<ReceiverWindow *>();
    LiveDecoder *live = receiver->listenWithoutDevice(RateHz);
    const std::size_t block = std::size_t(RateHz / 100);
    for (std::size_t at = 0; at < pass.samples.size(); at += block) {
      const auto end =
          pass.samples.begin() + std::ptrdiff_t(std::min(pass.samples.size(), at + block));
      while (!live->push({pass.samples.begin() + std::ptrdiff_t(at), end})) QTest::qWait(5);
    }
    live->finish();
  }

 private Q_SLOTS:
  void init() {
    QLocale::setDefault(QLocale::c());
    UserSettings()->remove(QStringLiteral("orbit"));
    m_archive =
        m_dir.filePath(QStringLiteral("archive-%1.sqlite").arg(QTest::currentTestFunction()));
    openOn(m_archive);
  }

  void pastedRecordsGoInOnTheUsersWordWithTheTimeGiven() {
    pasteArea()->setPlainText(testing::FiveGoodLines().join(u'\n'));
    const QDateTime at(QDate(2026, 1, 4), QTime(10, 21, 33), Qt::UTC);
    addToArchive(QStringLiteral("ReceivedAt"), at);
    QCOMPARE(lastMessage(), QStringLiteral("5 records added to the archive."));
    QList<archive::ArchivedRecord> records = recordsIn(m_archive);
    QCOMPARE(records.size(), 5);
    for (qsizetype i = 0; i < 5; ++i) {
      QCOMPARE(records[i].utcMs, at.toMSecsSinceEpoch());
      QCOMPARE(records[i].readings.front().source.kind, archive::SourceKind::Paste);
      QCOMPARE(records[i].line, testing::FiveGoodLines()[i].remove(u' '));
    }
    // Again: nothing twice, whatever time is given now.
    addToArchive(QStringLiteral("ReceivedNow"));
    QCOMPARE(lastMessage(),
             QStringLiteral("0 records added to the archive; 5 records already there."));
    // Only the record on show, another paste, the time not known.
    pasteArea()->setPlainText(testing::FiveGoodLines().mid(1, 3).join(u'\n'));
    addToArchive(QStringLiteral("ReceivedUnknown"), {}, false);
    QCOMPARE(lastMessage(), QStringLiteral("1 record added to the archive."));
    records = recordsIn(m_archive);
    QCOMPARE(records.size(), 6);
    QVERIFY(!records.last().utcMs);
  }

  void aRecordingOpenedGoesInAsItIsHeardOnce() {
    const synth::Pass pass = twoFrames();
    const QString path = record(QStringLiteral("pass.wav"), pass);
    m_window->openRecording(path);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->records().recordCount(), 2, 60000);
    QList<archive::ArchivedRecord> records = recordsIn(m_archive);
    QCOMPARE(records.size(), 2);
    const QByteArray sha = QCryptographicHash::hash(contentOf(path), QCryptographicHash::Sha256);
    for (const archive::ArchivedRecord &stored : records) {
      const archive::ArchivedReading &reading = stored.readings.front();
      QCOMPARE(reading.source, (archive::Source{archive::SourceKind::Recording, "pass.wav", sha}));
      QVERIFY(reading.offsetSeconds && reading.measured.snrDb && reading.measured.wpm);
    }
    // The same recording under another name adds nothing.
    const QString copy = m_dir.filePath(QStringLiteral("copy.wav"));
    QVERIFY(QFile::copy(path, copy));
    m_window->openRecording(copy);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->records().recordCount(), 4, 60000);
    QCOMPARE(recordsIn(m_archive).size(), 2);
  }

  // With a station and an element set in the settings, whatever is stored with a UTC
  // keeps what the tracker says for it: from a recording, from listening, added by hand.
  void recordsWithAUtcKeepWhereTheSatelliteWas() {
    const QString tle = m_dir.filePath(QStringLiteral("xw1.tle"));
    QFile file(tle);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write((testing::Xw1Line1 + u'\n' + testing::Xw1Line2 + u'\n').toLatin1());
    file.close();
    OrbitSettings settings;
    settings.station = QStringLiteral("JO22nc");
    settings.elementFile = tle;
    settings.save();
    openOn(m_archive);

    // A recording begun during a pass over JO22nc, as the user says.
    m_window->openRecording(
        record(QStringLiteral("pass.wav"), twoFrames()),
        {RecordingJob::Start::Kind::Given, QDateTime(QDate(2016, 12, 18), QTime(7, 40), Qt::UTC)});
    QTRY_COMPARE_WITH_TIMEOUT(m_window->records().recordCount(), 2, 60000);
    listenTo(twoFrames());
    QTRY_COMPARE_WITH_TIMEOUT(m_window->records().recordCount(), 4, 60000);
    const QDateTime at(QDate(2016, 12, 18), QTime(7, 45, 10), Qt::UTC);
    pasteArea()->setPlainText(testing::FiveGoodLines().first());
    addToArchive(QStringLiteral("ReceivedAt"), at);
    pasteArea()->setPlainText(testing::FiveGoodLines().mid(1, 1).join(u'\n'));
    addToArchive(QStringLiteral("ReceivedUnknown"));

    const orbit::StationOrbit orbit{
        testing::Xw1Set(),
        orbit::Tracker(testing::Xw1Model(), *orbit::StationFromLocator(u"JO22nc")),
        orbit::Xw1BeaconHz};
    QList<archive::ArchivedRecord> records = recordsIn(m_archive);
    QCOMPARE(records.size(), 6);
    QMap<archive::SourceKind, int> withGeometry;
    for (const archive::ArchivedRecord &stored : std::as_const(records)) {
      if (!stored.utcMs) {
        QVERIFY(!stored.geometry.known() && !stored.elementSetId);
        continue;
      }
      archive::Reading expected;
      expected.utcMs = stored.utcMs;
      archive::AddGeometry(expected, orbit);
      QVERIFY(expected.geometry.known());
      QCOMPARE(stored.geometry, expected.geometry);
      QVERIFY(stored.elementSetId);
      ++withGeometry[stored.readings.front().source.kind];
    }
    QCOMPARE(withGeometry.value(archive::SourceKind::Recording), 2);
    QCOMPARE(withGeometry.value(archive::SourceKind::SoundInput), 2);
    QCOMPARE(withGeometry.value(archive::SourceKind::Paste), 1);
    QCOMPARE(records[2].utcMs, at.toMSecsSinceEpoch());  // in time order: the paste's third
  }

  void storingOffKeepsWhatIsHeardOut() {
    openOn(m_archive, false);
    m_window->openRecording(record(QStringLiteral("pass.wav"), twoFrames()));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->records().recordCount(), 2, 60000);
    QVERIFY(!QFile::exists(m_archive));
  }

  void settingsSayWhereAndWhether() {
    const QString other = m_dir.filePath(QStringLiteral("elsewhere/mine.sqlite"));
    QStringList subjects;
    inNextDialog<SettingsDialog>([other, &subjects](SettingsDialog *dialog) {
      auto *list = dialog->findChild<QListWidget *>(QStringLiteral("SettingsSubjects"));
      for (int row = 0; row < list->count(); ++row) subjects << list->item(row)->text();
      dialog->findChild<QCheckBox *>(QStringLiteral("StoreHeard"))->setChecked(false);
      dialog->findChild<QLineEdit *>(QStringLiteral("ArchiveFile"))->setText(other);
    });
    find<QAction>(QStringLiteral("MnuFileSettings"))->trigger();
    QCOMPARE(subjects, (QStringList{"Archive", "Station and orbit", "Sharing"}));
    const archive::ArchiveSettings saved = archive::LoadArchiveSettings();
    QCOMPARE(saved.storing, false);
    QCOMPARE(saved.path, other);
    // Added by hand, records go to the new file, storing on or off.
    pasteArea()->setPlainText(testing::FiveGoodLines().first());
    addToArchive(QStringLiteral("ReceivedNow"));
    QCOMPARE(recordsIn(other).size(), 1);
    QCOMPARE(recordsIn(m_archive).size(), 0);
  }

  // Not an archive: said soon after the start, left as it was, and the window works on.
  void anArchiveThatCannotBeUsedIsSaidAndLeftAsItWas() {
    const QString notes = m_dir.filePath(QStringLiteral("notes.sqlite"));
    QFile file(notes);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("my pass notes\n");
    file.close();
    openOn(notes);
    QTRY_VERIFY_WITH_TIMEOUT(messageShown(), 10000);
    const QString said = lastMessage();
    QVERIFY2(said.startsWith(notes + QStringLiteral(" is not a Varnock archive")),
             qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("Nothing heard is stored now")), qPrintable(said));
    m_window->openRecording(record(QStringLiteral("pass.wav"), twoFrames()));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->records().recordCount(), 2, 60000);
    QCOMPARE(contentOf(notes), QByteArray("my pass notes\n"));
  }

  // The window hears a pass from its receiver while varnock-decode stores a log in the
  // same archive: both go in whole.
  void listeningWhileVarnockDecodeStoresLosesNothing() {
    QByteArray log;
    for (int n = 0; n < 20'000; ++n) {
      QStringList codes = {"TTT", "TTA", "AUV", "AUV", "EEE", "AUE", "TAT",
                           "NNN", "AAA", "TTE", "AUV", "ETT", "T4T"};
      const QString cut = QStringLiteral("TAUV4E6BDN");
      codes[5] = QString(cut[n / 100 % 10]) + cut[n / 10 % 10] + cut[n % 10];
      codes[8] = QString(cut[n / 10000 % 10]) + cut[n / 1000 % 10] + u'A';
      log += testing::BeaconLine(codes).toUtf8() + '\n';
    }
    QProcess bulk;
    bulk.start(QStringLiteral(VARNOCK_DECODE), {"--store", "--archive", m_archive, "-"});
    QVERIFY(bulk.waitForStarted());

    bulk.write(log);
    bulk.closeWriteChannel();
    listenTo(twoFrames());
    QTRY_COMPARE_WITH_TIMEOUT(m_window->records().recordCount(), 2, 60000);
    QVERIFY(bulk.waitForFinished(180000));
    QCOMPARE(bulk.exitCode(), 0);
    QCOMPARE(lastMessage(), QString());  // storing never stopped
    const QList<archive::ArchivedRecord> records = recordsIn(m_archive);
    QCOMPARE(records.size(), 20'002);
    // The two heard, with their times, first: the log's have none.
    for (int i = 0; i < 2; ++i) {
      QCOMPARE(records[i].readings.front().source.kind, archive::SourceKind::SoundInput);
      QVERIFY(records[i].utcMs);
      QCOMPARE(FormatRecordLine(records[i].line), m_window->records().slot(i + 1).line);
    }
  }
};

QTEST_MAIN(MainWindowArchiveTest)
#include "mainwindow_archive_test.moc"
