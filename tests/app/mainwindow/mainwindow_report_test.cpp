// SPDX-License-Identifier: GPL-3.0-or-later
// Save and Info, through the real window.
#include "app/about/aboutwindow.h"
#include "beaconlines.h"
#include "mainwindow_fixture.h"

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include <unistd.h>

using namespace varnock;
using varnock::testing::FiveGoodLines;

namespace {

const QByteArray Header =
    "Varnock   XW-1 telemetry, decoded by the Varnock developers\r\n"
    "==================================================\r\n"
    "\r\n";

// Names and units are paired by index, so both tables must keep the same order. Entry 2 with the
// value 21 ends in ": 21 C". A value that is not in the list reads as empty, and its name and unit
// are still written.
QByteArray valueLines(const QStringList &values) {
  static const char *const Names[] = {
      "PA Output RF Switch Status    : ", "Transponder Working Status    : ",
      "Transponder Temperature       : ", "Beacon RF Output Power        : ",
      "Beacon Power Supply Volts     : ", "Receiver Power Supply Curr    : ",
      "Linear Transponder ACG Volts  : ", "Transponder RF Output Power   : ",
      "Transponder PA Curr           : ", "Linear Transponder Up Conv    : ",
      "Linear Transponder Volts      : ", "FM Dig S/F Transponder Curr   : ",
      "FM Dig S/F Transponder Volts  : "};
  static const char *const Units[] = {"",    "",    " C",  " mW", " V",  " mA", " V",
                                      " mW", " mA", " mA", " V",  " mA", " V"};
  QByteArray lines;
  for (int k = 0; k < 13; ++k) lines += Names[k] + values.value(k).toUtf8() + Units[k] + "\r\n";
  return lines;
}

QByteArray readAll(const QString &path) {
  QFile file(path);
  // The marker keeps a file that cannot be opened from passing as an empty one.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

/// While it lives, a process running as root checks file access as "nobody", so that
/// permissions count; anyone else stays who they are.
class ActingAsNobody {
 public:
  // Changes the effective user alone; the real user stays root, which is what lets the destructor
  // go back. A failure ends the program, because a save made as root would prove nothing about
  // permissions.
  ActingAsNobody() : m_wasRoot(geteuid() == 0) {
    constexpr uid_t Nobody = 65534;
    if (m_wasRoot && seteuid(Nobody) != 0) qFatal("cannot act as nobody");
  }
  // Without the way back, the tests that follow would run as nobody and lose access to root's
  // files.
  ~ActingAsNobody() {
    if (m_wasRoot && seteuid(0) != 0) qFatal("cannot act as root again");
  }
  // A copy would return to root at its own end, while the first object is still meant to act as
  // nobody.
  ActingAsNobody(const ActingAsNobody &) = delete;
  ActingAsNobody &operator=(const ActingAsNobody &) = delete;

 private:
  // Taken before the switch, so that the destructor undoes just what the constructor did.
  bool m_wasRoot;
};

/// Receives what the window hands to the desktop.
class DesktopStandIn : public QObject {
  Q_OBJECT
 public:
  // Keeps the order of arrival, which the tests compare as well.
  QList<QUrl> opened;
 public Q_SLOTS:
  // Has to be a slot, because QDesktopServices calls it by its name.
  void open(const QUrl &url) { opened << url; }
};

}  // namespace

class MainWindowReportTest : public MainWindowFixture {
  Q_OBJECT

  QTemporaryDir m_dir;
  // The working directory belongs to the whole process, so the one found at the start is handed
  // back at the end.
  QString m_previousDir;

  QString reportPath() const { return m_dir.filePath(QStringLiteral("varnock_telem.txt")); }
  void clickSave() { QTest::mouseClick(find<QPushButton>(QStringLiteral("Save")), Qt::LeftButton); }
  // Looks through the top level of the menu bar, so MenuInfo has to sit there directly. If it does
  // not, nothing is triggered.
  void triggerInfo() {
    for (QAction *action : m_window->menuBar()->actions()) {
      if (action->objectName() == u"MenuInfo") action->trigger();
    }
  }

 private Q_SLOTS:
  // Qt Test runs this once, before the first test. Save asks for no path, so the directory has to
  // be set by then.
  void initTestCase() {
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
  }
  void cleanupTestCase() { QDir::setCurrent(m_previousDir); }

  void savingRightAfterStartWritesEmptyValues() {
    clickSave();
    // Without records the blank line after the header is still there, followed by the names and
    // units with nothing between them.
    QCOMPARE(readAll(reportPath()), Header + "\r\n" + valueLines({}));
    QVERIFY(QToolTip::text().contains(reportPath()));
  }

  void savingWritesRecordsAndThePanelAndReplacesTheOldReport() {
    pasteArea()->setPlainText(FiveGoodLines().join(QStringLiteral("\r\n")));
    // The first report has five record lines and the next one two. Comparing the whole file shows
    // that nothing of the longer one is left.
    clickSave();
    pasteArea()->setPlainText(FiveGoodLines().mid(0, 2).join(QStringLiteral("\r\n")));
    // Text set this way passes no key filter, so a code that does not decode reaches the panel.
    // The report then has ? for this channel while the record line keeps its code: the value lines
    // follow the panel.
    field(9)->setText(QStringLiteral("X"));
    clickSave();
    const QByteArray expected =
        Header + FiveGoodLines()[0].toUtf8() + "\r\n" + FiveGoodLines()[1].toUtf8() + "\r\n\r\n" +
        valueLines({"PA1 Works (Transponder and Beacon)", "Beacon and Linear Transponder", "21",
                    "123", "5.55", "125", "0.1", "2997", "111", "?", "1.23", "500", "0.41"});
    QCOMPARE(readAll(reportPath()), expected);
  }

  void aFolderInTheWayIsReportedAndTheOldReportIsKept() {
    QTemporaryDir other;
    // A directory with the report's name makes the save fail, as no file can take its place.
    QVERIFY(QDir(other.path()).mkdir(QStringLiteral("varnock_telem.txt")));
    QVERIFY(QDir::setCurrent(other.path()));
    QString warning;
    // The message box runs its own event loop inside clickSave(), so the answer is queued before
    // the click. It fires in that loop and closes the box, without which clickSave() would not
    // return.
    QTimer::singleShot(0, this, [&warning] {
      if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
        warning = box->text();
        box->accept();
      }
    });
    clickSave();
    // Comes before the checks, since a failed one returns at once and would leave the next test in
    // the wrong directory.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QVERIFY2(warning.contains(QDir(other.path()).filePath(QStringLiteral("varnock_telem.txt"))),
             qPrintable(warning));
    QVERIFY(QFileInfo(other.filePath(QStringLiteral("varnock_telem.txt"))).isDir());
    // No temporary file may be left beside the folder either.
    QCOMPARE(QDir(other.path()).entryList(QDir::Files), QStringList());
  }

  // A folder the user may not write to can hold a report the user may: Save rewrites it
  // in place, as no temporary file can stand beside it. Root may write anywhere, so as
  // root the test acts as "nobody" while it saves.
  void aReadOnlyFolderWithAWritableReportTakesTheNewReport() {
    QTemporaryDir parent;
    // Group and others alike: "nobody" keeps root's groups.
    const auto readOnlyFolder = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // QTemporaryDir lets in its owner alone, but nobody has to pass through here to reach the
    // report. The owner keeps the right to write, needed for the folder made next.
    QVERIFY(QFile::setPermissions(parent.path(), readOnlyFolder | QFile::WriteOwner));
    const QString folder = QDir(parent.path()).filePath(QStringLiteral("reports"));
    QVERIFY(QDir().mkdir(folder));
    const QString report = QDir(folder).filePath(QStringLiteral("varnock_telem.txt"));
    QFile old(report);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an old report\r\n");
    old.close();
    QVERIFY(QFile::setPermissions(report, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                              QFile::WriteGroup | QFile::ReadOther |
                                              QFile::WriteOther));
    // Comes after the report is created, which an ordinary user could no longer do in a read-only
    // folder.
    QVERIFY(QFile::setPermissions(folder, readOnlyFolder));

    QString warning;
    QTimer::singleShot(0, this, [&warning] {
      if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
        warning = box->text();
        box->accept();
      }
    });
    QVERIFY(QDir::setCurrent(folder));
    {
      // The block ends the change of user right after the save; entering m_dir again needs the
      // rights of its owner.
      const ActingAsNobody nobody;
      clickSave();
    }
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QVERIFY2(warning.isEmpty(), qPrintable(warning));
    QCOMPARE(readAll(report), Header + "\r\n" + valueLines({}));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"varnock_telem.txt"});
  }

  void infoShowsOneAboutWindowWithItsVersion() {
    triggerInfo();
    auto *about = m_window->findChild<AboutWindow *>();
    QVERIFY(about);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    QCOMPARE(about->windowTitle(), QStringLiteral(" Info"));
    QCOMPARE(about->findChild<QLabel *>(QStringLiteral("Label2"))->text(),
             QStringLiteral("Version 0.7    (December 18, 2009)"));
    // A second trigger has to reuse the window that is open.
    triggerInfo();
    QCOMPARE(m_window->findChildren<AboutWindow *>().size(), 1);
    QVERIFY(m_window->isEnabled());  // modeless: the main window still works
    QTest::mouseClick(field(3), Qt::LeftButton);
    QTest::keyClicks(field(3), "AUV");
    QCOMPARE(valueBox(3)->text(), QStringLiteral("123"));
  }

  void linksGoToTheDesktop() {
    DesktopStandIn desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &desktop, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &desktop, "open");
    triggerInfo();
    auto *about = m_window->findChild<AboutWindow *>();
    auto *homepage = about->findChild<QLabel *>(QStringLiteral("Label4"));
    auto *mail = about->findChild<QLabel *>(QStringLiteral("Label5"));
    QTest::mouseClick(homepage, Qt::LeftButton);
    QTest::mouseClick(mail, Qt::LeftButton);
    // The handlers hold for the whole process and a failed comparison returns at once, so they are
    // removed first.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    // Compares with the labels' own text, so what is shown and what is opened agree; the next two
    // checks pin the targets themselves.
    QCOMPARE(desktop.opened, QList<QUrl>({QUrl(homepage->text()), QUrl("mailto:" + mail->text())}));
    QCOMPARE(desktop.opened.first().toString(), QStringLiteral("https://varnock.example.org/"));
    QCOMPARE(desktop.opened.last().toString(), QStringLiteral("mailto:varnock@example.org"));
  }

  void openHomepageTrimsAndOpenMailDoesNot() {
    DesktopStandIn desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &desktop, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &desktop, "open");
    OpenHomepage(QStringLiteral("  https://varnock.example.org/  "));
    OpenMail(QStringLiteral("a@example.org"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    // Reading with value() gives an empty URL if nothing was opened, so the comparison fails
    // instead of running past the end of the list.
    QCOMPARE(desktop.opened.value(0).toString(), QStringLiteral("https://varnock.example.org/"));
    QCOMPARE(desktop.opened.value(1).toString(), QStringLiteral("mailto:a@example.org"));
  }
};

QTEST_MAIN(MainWindowReportTest)
#include "mainwindow_report_test.moc"
