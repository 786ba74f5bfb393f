// SPDX-License-Identifier: GPL-3.0-or-later
// Every function of the window reached and worked with the keyboard alone.
#include "app/about/aboutwindow.h"
#include "app/shared/screenreadernotice.h"
#include "beaconlines.h"
#include "mainwindow_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>

using namespace varnock;
using varnock::testing::FiveGoodLines;

using Keys = QList<int>;

// Drives the window with key events sent to whatever widget has the focus, as a keyboard would. A
// typical test pastes lines, reaches a control with tabTo(), works it with press(), and then
// compares the visible state and the chart's accessible name. Links are caught by openUrl() and
// collected in m_opened, which init() empties before each data row.
class KeyboardTest : public MainWindowFixture {
  Q_OBJECT

  QList<QUrl> m_opened;

  void paste(const QStringList &lines) {
    pasteArea()->setPlainText(lines.join(QStringLiteral("\r\n")));
  }
  // The accessible name carries no trailing blank, unlike the frame's title from chartCaption(),
  // so the two are compared with different expectations.
  QString chartName() const {
    return QAccessible::queryAccessibleInterface(find<QWidget>(QStringLiteral("MSChart1")))
        ->text(QAccessible::Name);
  }
  QString chartCaption() const { return find<QGroupBox>(QStringLiteral("Frame3"))->title(); }

  /// Presses Tab (or Shift+Tab) until `name` has the focus; fails when a round of the
  /// window misses it.
  bool tabTo(const QString &name, bool back = false) {
    // The focus is tested before each press, so a control that already has it needs no key. A
    // round of the fresh window takes 25 presses, as tabAndBacktabWalkTheSameRound() shows, so 60
    // allow more than two rounds before giving up.
    for (int presses = 0; presses < 60; ++presses) {
      QWidget *focus = QApplication::focusWidget();
      // No widget has the focus, for instance when no window is active, so there is nothing to
      // send a key to.
      if (!focus) return false;
      if (focus->objectName() == name) return true;
      if (back) {
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier still
        // set.
        QTest::keyClick(focus, Qt::Key_Backtab, Qt::ShiftModifier);
      } else {
        QTest::keyClick(focus, Qt::Key_Tab);
      }
    }
    return false;
  }
  // Asks for the focus widget anew for every key, because an arrow key can move the focus to
  // another selector and the next key must go there.
  static void press(const Keys &keys) {
    for (int key : keys) QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
  }

 private Q_SLOTS:
  void chartSelectorsFollowTheArrowKeys_data() {
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<int>("channel");
    // The selectors stand in two columns, as the panel has them: 2, 6 to 10 on the left,
    // 3 to 5, 11 and 12 on the right.
    QTest::newRow("down") << Keys{Qt::Key_Down} << 6;
    // Round brackets give five copies of the key; braces would make a list of two numbers. From 2
    // the steps go to 6, 7, 8, 9 and 10.
    QTest::newRow("down the left column") << Keys(5, Qt::Key_Down) << 10;
    QTest::newRow("down twice and up") << Keys{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << 6;
    QTest::newRow("right") << Keys{Qt::Key_Right} << 3;
    QTest::newRow("right and down") << Keys{Qt::Key_Right, Qt::Key_Down, Qt::Key_Down} << 5;
    // Right leads from 2 to 3; the four Downs then pass 4, 5 and 11 to reach 12.
    QTest::newRow("right and down the column")
        << Keys{Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << 12;
    QTest::newRow("right and back left") << Keys{Qt::Key_Right, Qt::Key_Left} << 2;
  }
  // An arrow key has to do three things at once: set the selector, move the focus to it and chart
  // its channel.
  void chartSelectorsFollowTheArrowKeys() {
    QFETCH(Keys, keys);
    QFETCH(int, channel);
    paste(FiveGoodLines());
    QVERIFY(tabTo(QStringLiteral("Option1_2")));
    press(keys);
    auto *selector = find<QRadioButton>(QStringLiteral("Option1_%1").arg(channel));
    QVERIFY(selector->isChecked());
    QCOMPARE(QApplication::focusWidget(), selector);
    const QString caption = find<QLabel>(QStringLiteral("Label2_%1").arg(channel))->text();
    QCOMPARE(chartCaption(), caption);
    QCOMPARE(chartName(), caption.trimmed());
  }

  // A paste charts the temperature whichever selector is set; Tab reaches the set one,
  // and Space charts its channel again.
  void spaceOnTheChosenSelectorChartsItAgain() {
    paste(FiveGoodLines());
    QVERIFY(tabTo(QStringLiteral("Option1_2")));
    // Goes from 2 to 3, 4 and 5, so that selector 5 stays set while the next paste charts the
    // temperature.
    press({Qt::Key_Right, Qt::Key_Down, Qt::Key_Down});
    paste(FiveGoodLines().mid(0, 3));
    QCOMPARE(chartName(), QStringLiteral("Transponder Temperature"));
    // Takes the focus away from selector 5; otherwise tabTo() would find it there at once and Tab
    // would not be tried.
    QTest::mouseClick(field(0), Qt::LeftButton);
    QVERIFY(tabTo(QStringLiteral("Option1_5")));
    press({Qt::Key_Space});
    QCOMPARE(chartName(), QStringLiteral("Receiver Power Supply Curr"));
    QVERIFY(find<QRadioButton>(QStringLiteral("Option1_5"))->isChecked());
  }

  // Positions count from 1, where a paste leaves the selector. Page Down and Page Up move by a
  // single record like the arrows, and steps past either end stay on the first or last record.
  void theRecordSelectorSteps_data() {
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<int>("position");
    QTest::newRow("right") << Keys{Qt::Key_Right} << 2;
    QTest::newRow("right twice and left") << Keys{Qt::Key_Right, Qt::Key_Right, Qt::Key_Left} << 2;
    QTest::newRow("down") << Keys{Qt::Key_Down, Qt::Key_Down} << 3;
    QTest::newRow("page down") << Keys{Qt::Key_PageDown, Qt::Key_PageDown} << 3;
    QTest::newRow("end") << Keys{Qt::Key_End} << 5;
    QTest::newRow("end and page up") << Keys{Qt::Key_End, Qt::Key_PageUp} << 4;
    QTest::newRow("end and up") << Keys{Qt::Key_End, Qt::Key_Up} << 4;
    QTest::newRow("end and home") << Keys{Qt::Key_End, Qt::Key_Home} << 1;
    QTest::newRow("left at the start") << Keys{Qt::Key_Left} << 1;
    QTest::newRow("past the end") << Keys(7, Qt::Key_Right) << 5;
  }
  void theRecordSelectorSteps() {
    QFETCH(Keys, keys);
    QFETCH(int, position);
    paste(FiveGoodLines());
    // Backwards, so as not to pass the code fields, which entering empties.
    QVERIFY(tabTo(QStringLiteral("HScroll1"), true));
    press(keys);
    QCOMPARE(indicator(), QStringLiteral("#%1 / 5").arg(position));
    // Record r has temperature code "AU" and the r-th cut digit.
    QCOMPARE(field(2)->text().left(2), QStringLiteral("AU"));
    // The five records hold 21 to 25 C in order, so position 3 must show 23. This proves that the
    // record itself was loaded and not just the indicator changed.
    QCOMPARE(valueBox(2)->text(), QString::number(20 + position));
  }

  void buttonsPressWithSpaceReturnAndEnter_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("space") << int(Qt::Key_Space);
    QTest::newRow("return") << int(Qt::Key_Return);
    QTest::newRow("enter") << int(Qt::Key_Enter);
  }
  void buttonsPressWithSpaceReturnAndEnter() {
    QFETCH(int, key);
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    // Goes back to the old folder even when a check returns early. It is declared after dir and so
    // runs before it, which means the process has left the folder when QTemporaryDir deletes it.
    auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });
    paste(FiveGoodLines());

    QVERIFY(tabTo(QStringLiteral("Save")));
    // The Enter key of the number pad arrives with the keypad modifier, unlike Return.
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    const QString report = dir.filePath(QStringLiteral("varnock_telem.txt"));
    QVERIFY(QFile::exists(report));
    QCOMPARE(m_window->findChild<ScreenReaderNotice *>()->text(),
             QStringLiteral("Report saved to ") + QDir::toNativeSeparators(report));

    // Clearing comes second, because the report needs the records that this button removes.
    QVERIFY(tabTo(QStringLiteral("Command1")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    QVERIFY(pasteArea()->toPlainText().isEmpty());
    QCOMPARE(m_window->records().recordCount(), 0);
  }

  // The expected URL for the mail link has the "mailto:" scheme in front of the address.
  void aboutWindowLinksOpenWithTheKeyboard_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("opened");
    const QString mail = QStringLiteral("mailto:") + MailAddress.toString();
    QTest::newRow("homepage, return") << "Label4" << int(Qt::Key_Return) << Homepage.toString();
    QTest::newRow("homepage, space") << "Label4" << int(Qt::Key_Space) << Homepage.toString();
    QTest::newRow("mail, return") << "Label5" << int(Qt::Key_Return) << mail;
    QTest::newRow("mail, enter") << "Label5" << int(Qt::Key_Enter) << mail;
  }
  void aboutWindowLinksOpenWithTheKeyboard() {
    QFETCH(QString, link);
    QFETCH(int, key);
    QFETCH(QString, opened);
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "openUrl");
    // The handlers hold for the whole process; the guard removes them on every way out, a failed
    // check included.
    auto unset = qScopeGuard([] {
      QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
      QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    });
    QTest::keyClick(m_window.get(), Qt::Key_I, Qt::AltModifier);  // the Info menu
    auto *about = m_window->findChild<AboutWindow *>();
    QVERIFY(about);
    // The window system activates it a moment later; the homepage link then has the focus.
    QTRY_COMPARE(QApplication::activeWindow(), about);
    QVERIFY(tabTo(link));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    // Comparing the whole list also shows that one key press opened the link just once.
    QCOMPARE(m_opened, QList<QUrl>{QUrl(opened)});
  }

  // The tab order ends where it began; a keyboard user is never stuck in a control.
  void tabAndBacktabWalkTheSameRound() {
    // Forward notes the focus before each Tab, while backward notes it after each Shift+Tab and
    // puts it in front. Both lists then start at the first code field and can be compared
    // directly.
    QStringList forward;
    QStringList backward;
    // The number of Tab stops in a fresh window. It has to change, here and in the loop below,
    // when a control joins or leaves the tab order.
    for (int step = 0; step < 25; ++step) {
      forward << QApplication::focusWidget()->objectName();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), field(0));
    for (int step = 0; step < 25; ++step) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
      backward.prepend(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(backward, forward);
  }

 public Q_SLOTS:
  // Called by name through QDesktopServices, so it has to remain a slot taking a QUrl.
  void openUrl(const QUrl &url) { m_opened << url; }

 protected Q_SLOTS:
  void init() {
    m_opened.clear();
    MainWindowFixture::init();
  }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
