// SPDX-License-Identifier: GPL-3.0-or-later
// Sharing from the window, against a real SiDS server on the loopback: nothing goes until
// sharing is on with a call sign and a place; frames heard go as they are stored; the
// Sharing window says of each whether it was sent, waits or was refused, and why; the
// tries grow further apart while the server is down; what waits when the window closes
// goes in the next run. And the Settings page refuses what cannot be shared.
#include "app/sharing/sharingwindow.h"
#include "app/settings/settings_sharingpage.h"
#include "app/shared/archivekeeper.h"
#include "app/shared/orbitstate.h"
#include "app/shared/sharer.h"
#include "app/sharing/sharelistmodel.h"
#include "sidsserver.h"
#include "usersettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

using namespace varnock;
using varnock::testing::SidsServer;

namespace {

constexpr int DeadlineMs = 20'000;  // against a hang only

// Frame n carries n in two code letters, tens then units, each digit looked up in cut: 0 gives TT,
// 12 gives AU. Distinct for 0 to 99; from 100 on the tens would index past the ten letters.
QString frameLine(int n) {
  const QString cut = QStringLiteral("TAUV4E6BDN");
  return QStringLiteral("BJ1SAXWXWTTTTTAA%1%2AUVDAEAUETATNNNAAATTEAUVETTT4TXWXW")
      .arg(cut[n / 10], cut[n % 10]);
}

// Frame n is heard n minutes after 10:20 UTC, so the tests can tell a record by its time alone:
// frame 0 is 10:20:00, frame 3 is 10:23:00.
FromSound heardAt(int n) {
  FromSound sound;
  sound.seconds = n * 60.0;
  sound.utc = QDateTime(QDate(2027, 1, 4), QTime(10, 20), Qt::UTC).addSecs(n * 60);
  sound.confidence = 0.999;
  sound.source = {true, QStringLiteral("USB Audio CODEC"), {}};
  return sound;
}

// Only saves the settings. A Sharer made afterwards starts from them; one already running is told
// through setSettings() or stationChanged().
void setUp(const QString &address, bool enabled = true,
           const QString &station = QStringLiteral("JO22nc")) {
  // The place belongs to the orbit settings and the rest to the share settings, so both have to be
  // saved for sharing to be complete.
  OrbitSettings orbit;
  orbit.station = station;
  orbit.save();
  sharing::ShareSettings settings;
  settings.enabled = enabled;
  settings.callsign = QStringLiteral("PA3XYZ");
  settings.address = address;
  settings.save();
}

}  // namespace

class SharingWindowTest : public QObject {
  Q_OBJECT

  int m_heard = 0;

  // m_heard runs on from call to call, so a second call stores new frames at later times instead
  // of repeating the first ones.
  void hear(ArchiveKeeper &keeper, int count) {
    for (int i = 0; i < count; ++i, ++m_heard) {
      QVERIFY(keeper.storeHeard(frameLine(m_heard), heardAt(m_heard)));
    }
  }

  // What the table shows in one column, top row first.
  static QStringList column(const ShareListModel &model, int column) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row) {
      texts << model.data(model.index(row, column), Qt::DisplayRole).toString();
    }
    return texts;
  }

 private Q_SLOTS:
  // Qt Test runs this before each test function and each data row. With m_heard back at 0, the
  // first frame a test hears is again the one of 10:20, which the expected times rely on.
  void init() {
    UserSettings()->clear();
    QFile::remove(archive::DefaultArchivePath());
    m_heard = 0;
  }

  void nothingGoesUntilSharingIsOnWithACallSignAndAPlace() {
    SidsServer server;
    setUp(server.address(), false);
    ArchiveKeeper keeper;
    Sharer sharer(&keeper);
    // Frames of 10:20 and 10:21, stored while sharing is off.
    hear(keeper, 2);
    QCOMPARE(sharer.whyNotSharing(),
             QStringLiteral("Sharing is off: nothing leaves this machine."));
    setUp(server.address(), true, QString());
    sharer.setSettings(sharing::ShareSettings::Load());
    QVERIFY(sharer.whyNotSharing().contains(u"waits for the station's place"));
    // The frame of 10:22, stored while sharing is on but has no place.
    hear(keeper, 1);
    QTest::qWait(3000);  // longer than a pass waits for records stored
    QVERIFY(server.events().isEmpty());

    // Only the place differs from the settings the sharer was last given, so stationChanged() is
    // enough here.
    setUp(server.address());
    sharer.stationChanged();
    QVERIFY(sharer.whyNotSharing().isEmpty());
    hear(keeper, 2);
    // The events are waited for first: sending() is also false before a pass has begun, so on its
    // own it would not show that anything had gone.
    QTRY_VERIFY_WITH_TIMEOUT(server.events().size() >= 2, DeadlineMs);
    QTRY_VERIFY_WITH_TIMEOUT(!sharer.sending(), DeadlineMs);
    QCOMPARE(server.taken().size(), 2);  // only those stored while sharing was on
    // Frames 3 and 4 went, of 10:23 and 10:24. The three stored before are not sent afterwards.
    QCOMPARE(server.taken().first()[u"timestamp"].toString(),
             QStringLiteral("2027-01-04T10:23:00.000Z"));
  }

  void theWindowSaysOfEachRecordWhatBecameOfItAndWhy() {
    SidsServer server;
    setUp(server.address());
    // Refuses the second of the three frames. The script and the spy below have to be in place
    // before anything is stored.
    server.script(QStringLiteral("refuse 2027-01-04T10:21:00.000Z"));
    ArchiveKeeper keeper;
    Sharer sharer(&keeper);
    QSignalSpy refused(&sharer, &Sharer::refused);
    hear(keeper, 3);
    QTRY_VERIFY_WITH_TIMEOUT(server.events().size() >= 3, DeadlineMs);
    QTRY_VERIFY_WITH_TIMEOUT(!sharer.sending() && refused.size() == 1, DeadlineMs);
    QVERIFY(refused.first().first().toStringList().first().contains(u"400 Bad Request"));
    // Frames 0 to 2 have had their answers by now, so only the frame heard next meets the closed
    // port.
    server.stop();
    hear(keeper, 1);
    QTRY_VERIFY_WITH_TIMEOUT(sharer.statusText().contains(u"1 waiting"), DeadlineMs);
    QVERIFY2(sharer.statusText().contains(u"Connection refused; next try in a minute"),
             qPrintable(sharer.statusText()));

    SharingWindow window(&keeper, &sharer);
    auto *model = qobject_cast<ShareListModel *>(
        window.findChild<QTableView *>(QStringLiteral("ShareList"))->model());
    // Newest first: frame 3 waits, 2 was sent, 1 was refused and 0 was sent.
    QCOMPARE(column(*model, ShareListModel::State),
             (QStringList{"waiting", "sent", "refused", "sent"}));
    const QStringList why = column(*model, ShareListModel::Why);
    QVERIFY2(why[0] == u"127.0.0.1: Connection refused", qPrintable(why[0]));
    // The time of sending lies between address and answer and differs from run to run, so only the
    // two ends are compared.
    QVERIFY2(why[1].startsWith(u"127.0.0.1, ") && why[1].endsWith(u"UTC: 201 Created"),
             qPrintable(why[1]));
    QVERIFY2(why[2].endsWith(u"400 Bad Request: {\"frame\": [\"This frame is not wanted here.\"]}"),
             qPrintable(why[2]));
    QCOMPARE(column(*model, ShareListModel::Utc).last(), QStringLiteral("2027-01-04 10:20:00 UTC"));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("SharingCounts"))->text(),
             QStringLiteral("In the archive: 2 sent, 1 waiting, 1 refused, 0 not sent."));
    QVERIFY(window.findChild<QLabel *>(QStringLiteral("SharingState"))
                ->text()
                .startsWith(QStringLiteral("Sharing is on: each record stored goes to ") +
                            server.address()));

    // While the server stays down, each try comes later than the one before.
    QStringList pauses;
    // sendSoon() asks for a try at once, which spares the test the announced minutes. What follows
    // "next try in " is kept after each failure, full stop included; without those words section()
    // gives an empty string and the comparison below fails.
    for (int i = 0; i < 2; ++i) {
      const QString before = sharer.statusText();
      sharer.sendSoon();
      QTRY_VERIFY_WITH_TIMEOUT(sharer.statusText() != before || !sharer.sending(), DeadlineMs);
      QTRY_VERIFY_WITH_TIMEOUT(!sharer.sending(), DeadlineMs);
      // The waits above can end before the try has begun, as sending() is false then too. This
      // gives it time to run and to fail.
      QTest::qWait(2500);
      pauses << sharer.statusText().section(QStringLiteral("next try in "), 1);
    }
    QCOMPARE(pauses, (QStringList{"a minute.", "2 minutes."}));
  }

  void whatWaitsWhenTheWindowClosesGoesInTheNextRun() {
    SidsServer server;
    setUp(server.address());
    // Stopped only once its address is saved: the settings are not written again, so restart() has
    // to answer at the same one.
    server.stop();
    {
      // The end of this block stands for closing the window. The sharer points to the keeper, so
      // the keeper is declared first and destroyed last.
      ArchiveKeeper keeper;
      Sharer sharer(&keeper);
      hear(keeper, 3);
      QTRY_VERIFY_WITH_TIMEOUT(sharer.statusText().contains(u"3 waiting"), DeadlineMs);
    }
    server.restart();
    ArchiveKeeper keeper;
    Sharer sharer(&keeper);
    // This run hears nothing itself: the three records can only come out of the archive, and they
    // go oldest first, with 10:22 last.
    QTRY_VERIFY_WITH_TIMEOUT(server.events().size() >= 3, DeadlineMs);
    QTRY_VERIFY_WITH_TIMEOUT(!sharer.sending(), DeadlineMs);
    QCOMPARE(server.taken().size(), 3);
    QCOMPARE(server.taken().last()[u"timestamp"].toString(),
             QStringLiteral("2027-01-04T10:22:00.000Z"));
  }

  // An empty problem means that the page accepts the entries; otherwise it is how the message has
  // to begin. Each refused row has one thing wrong, so the message can only be about that.
  void theSettingsPageRefusesWhatCannotBeShared_data() {
    QTest::addColumn<QString>("callsign");
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("problem");
    QTest::newRow("all there") << "pa3xyz"
                               << "JO22nc"
                               << "https://db.satnogs.org/api/telemetry/"
                               << ""
                               << "";
    QTest::newRow("no call sign") << ""
                                  << "JO22nc"
                                  << "https://db.example/"
                                  << ""
                                  << "no call sign is set";
    QTest::newRow("no place") << "PA3XYZ"
                              << ""
                              << "https://db.example/"
                              << ""
                              << "sharing needs the station's place";
    QTest::newRow("a token over http") << "PA3XYZ"
                                       << "JO22nc"
                                       << "http://db.example/"
                                       << "secret"
                                       << "the API token goes only to https:// addresses";
  }

  void theSettingsPageRefusesWhatCannotBeShared() {
    QFETCH(QString, callsign);
    QFETCH(QString, station);
    QFETCH(QString, address);
    QFETCH(QString, token);
    QFETCH(QString, problem);
    ArchiveKeeper keeper;
    Sharer sharer(&keeper);
    // The page asks a function for the place, so the row's station is used without being saved.
    SharingPage page(&sharer, [station] { return station; });
    page.findChild<QCheckBox *>(QStringLiteral("ShareRecords"))->setChecked(true);
    page.findChild<QLineEdit *>(QStringLiteral("ShareCallsign"))->setText(callsign);
    page.findChild<QLineEdit *>(QStringLiteral("ShareAddress"))->setText(address);
    page.findChild<QLineEdit *>(QStringLiteral("ShareToken"))->setText(token);
    QString said;
    QCOMPARE(page.acceptable(said), problem.isEmpty());
    QVERIFY2(problem.isEmpty() ? said.isEmpty() : said.startsWith(problem), qPrintable(said));
  }

  void theStationSetBeforeIsTakenOver() {
    // Where the window kept it before it joined the other settings.
    QSettings earlier(QSettings::NativeFormat, QSettings::UserScope,
                      QStringLiteral("Unknown Organization"), QStringLiteral("Varnock"));
    earlier.setValue(QStringLiteral("orbit/station"), QStringLiteral("IO91wm"));
    earlier.setValue(QStringLiteral("orbit/catalogueNumber"), 36122);
    // Written out before Load() looks for it. init() has emptied the present settings, so the
    // station can only be found here.
    earlier.sync();
    QCOMPARE(OrbitSettings::Load().station, QStringLiteral("IO91wm"));
    // init() does not clear this older place, so the test empties it itself.
    earlier.clear();
  }
};

QTEST_MAIN(SharingWindowTest)
#include "sharingwindow_test.moc"
