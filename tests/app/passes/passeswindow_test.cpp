// SPDX-License-Identifier: GPL-3.0-or-later
// The passes window, the receiver's satellite line and the "Station and orbit" page, on
// settings of their own and XW-1's set of 2016-12-18.
#include "app/passes/passeswindow.h"
#include "app/passes/satelliteline.h"
#include "app/settings/stationorbitpage.h"
#include "app/shared/orbitstate.h"
#include "orbit/elementset.h"
#include "usersettings.h"
#include "xw1sets.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace varnock;

// Each test saves the orbit settings it needs, lets an OrbitState load them, and asks a window or
// line built on that state for its text at a chosen time. Expected values come from the same
// tracker and pass prediction, so the tests check what is shown rather than the orbit model. The
// page test needs no saved settings: it is given them directly and asked for them back.
class PassesWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  // Set in initTestCase from the element set. Times in the tests are offsets from it, so the
  // results do not depend on the day they run.
  orbit::UtcSeconds m_epoch = 0;

  // Call this before OrbitState::reload(), which picks up what is saved here. The element file is
  // given even when the station is empty, so a missing station is then the one thing lacking.
  void useSettings(const QString &station) {
    OrbitSettings settings;
    settings.station = station;
    settings.elementFile = m_dir.filePath("xw1.tle");
    settings.save();
  }

 private Q_SLOTS:
  void initTestCase() {
    // Test mode moves the standard paths to places of their own, so it is switched on before the
    // settings are first touched and cleared.
    QStandardPaths::setTestModeEnabled(true);
    UserSettings()->clear();
    QVERIFY(testing::WriteXw1SetFile(m_dir.filePath("xw1.tle")));
    m_epoch = testing::Xw1Set().epoch;
  }
  void cleanupTestCase() { UserSettings()->clear(); }

  void theTableListsThePassesAndTheLabelCountsDown() {
    useSettings(QStringLiteral("JO22nc"));
    OrbitState state;
    state.reload();
    QVERIFY(state.tracker());
    PassesWindow window(&state);
    const orbit::UtcSeconds from = m_epoch + 3600;
    window.showPassesFrom(from);
    const auto *table = window.findChild<QTableWidget *>(QStringLiteral("PassTable"));
    // 2 * 86400 seconds is two days, the span the table has to cover from the given time: its row
    // count must equal the number of passes predicted for it.
    const auto expected = orbit::PredictPasses(*state.tracker(), from, from + 2 * 86400).passes;
    QCOMPARE(table->rowCount(), expected.size());
    const orbit::Pass &first = expected.front();
    // The rise is rounded to the nearest second before it is formatted, so a rise at 10.6 s is
    // expected as 11.
    QCOMPARE(table->item(0, 0)->text(),
             orbit::DateTimeFrom(std::round(first.aos)).toString("yyyy-MM-dd hh:mm:ss"));
    QCOMPARE(table->item(0, 3)->text(), QString::number(first.maxElevationDeg, 'f', 1) + u'°');
    const auto *next = window.findChild<QLabel *>(QStringLiteral("NextPassLabel"));
    QVERIFY2(next->text().startsWith(
                 QStringLiteral("Next pass in %1: rises ").arg(SpanText(first.aos - from))),
             qPrintable(next->text()));
    // The moment of closest approach lies between rise and set, so the same label must now count
    // down to the set of this pass instead of the rise of the next.
    window.showPassesFrom(first.tca);
    QVERIFY2(next->text().startsWith(
                 QStringLiteral("Up now, sets in %1: ").arg(SpanText(first.los - first.tca))),
             qPrintable(next->text()));
    // Ten years on, the set is said to be old.
    window.showPassesFrom(m_epoch + 3650 * 86400.0);
    // The window is never shown, so isVisible() would be false for the label in either case.
    // isHidden() tells whether the label itself has been hidden.
    QVERIFY(!window.findChild<QLabel *>(QStringLiteral("OrbitNoticeLabel"))->isHidden());
  }

  void withoutAStationTheWindowSaysWhatIsMissing() {
    useSettings(QString());
    OrbitState state;
    state.reload();
    PassesWindow window(&state);
    QCOMPARE(window.findChild<QTableWidget *>(QStringLiteral("PassTable"))->rowCount(), 0);
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("OrbitNoticeLabel"))->text(),
             QStringLiteral("No station yet: give its locator or latitude and longitude."));
  }

  void theSatelliteLineGivesDopplerWhileUpAndTheRiseOtherwise() {
    useSettings(QStringLiteral("JO22nc"));
    OrbitState state;
    state.reload();
    SatelliteLine line(&state);
    const orbit::Pass pass = *orbit::NextPass(*state.tracker(), m_epoch + 3600);
    line.showAt(pass.aos + 60);
    // The tracker answers in hertz and the line shows kilohertz with a sign and three decimals:
    // 2345.6 Hz would read +2.346 kHz.
    const double doppler = *state.tracker()->dopplerHz(pass.aos + 60, orbit::Xw1BeaconHz) / 1000.0;
    QVERIFY2(line.text().startsWith(QStringLiteral("Satellite up: azimuth ")),
             qPrintable(line.text()));
    QVERIFY2(line.text().endsWith(QString::asprintf("Doppler %+.3f kHz", doppler)),
             qPrintable(line.text()));
    // 600 seconds before the rise, hence the 10 min 0 s in the text.
    line.showAt(pass.aos - 600);
    QCOMPARE(line.text(), QStringLiteral("Satellite below the horizon: rises in 10 min 0 s, up "
                                         "to %1°")
                              .arg(pass.maxElevationDeg, 0, 'f', 1));
  }

  void thePageChecksTheStationAndKeepsOnlyTheChosenSource() {
    StationOrbitPage page;
    OrbitSettings given;
    given.station = QStringLiteral("48.137,11.575,520");
    given.elementAddress = QStringLiteral("https://example.org/xw1.tle");
    page.load(given);
    QVERIFY(page.findChild<QRadioButton *>(QStringLiteral("ElementsFromAddress"))->isChecked());
    const auto *check = page.findChild<QLabel *>(QStringLiteral("StationCheck"));
    QCOMPARE(check->text(), QStringLiteral("48.1370° N, 11.5750° E, 520 m"));
    auto *station = page.findChild<QLineEdit *>(QStringLiteral("StationEdit"));
    station->clear();
    // Typed key by key into the emptied field, as a user would, so the check has to follow the
    // typing and judge an unfinished locator.
    QTest::keyClicks(station, QStringLiteral("JO2"));
    QVERIFY2(check->text().startsWith(QStringLiteral("'JO2' is neither a locator")),
             qPrintable(check->text()));
    QString problem;
    QVERIFY(!page.isAcceptable(problem));
    station->setText(QStringLiteral("JO22nc"));
    // Filled in while the address is still the chosen source, to show that settings() goes by the
    // choice and not by which fields hold text.
    page.findChild<QLineEdit *>(QStringLiteral("ElementFileEdit"))->setText("/tmp/x.tle");
    QCOMPARE(page.settings().elementFile, QString());  // the file is not the chosen source
    QCOMPARE(page.settings().elementAddress, given.elementAddress);
    // Every control has a name a screen reader can say.
    for (const QWidget *control : page.findChildren<QWidget *>()) {
      // Limited to line edits placed directly on the page; those inside other widgets, such as the
      // editor within a spin box, are passed over.
      if (qobject_cast<const QLineEdit *>(control) && control->parent() == &page) {
        QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
      }
    }
  }
};

QTEST_MAIN(PassesWindowTest)
#include "passeswindow_test.moc"
