// SPDX-License-Identifier: GPL-3.0-or-later
// The main window driven as a user drives it: click, type, tab, press buttons.
#include "app/shared/colours.h"
#include "mainwindow_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest>

using namespace varnock;

// Clicks, types, tabs and pastes in a real window, then reads the field's text, its value box and
// its background colour. Text reaches a field by key presses, by an input method or by direct
// insertion; the first two pass a filter, the last does not, and whatever arrives is decoded.
// Channels 0 to 11 take three characters, channel 12 takes eleven without a filter. The way focus
// arrives matters too: Tab clears a field, while a click or a return to the window keeps it, so
// tests click a field before they type.
class MainWindowTest : public MainWindowFixture {
  Q_OBJECT

 private Q_SLOTS:
  void layoutFollowsTheTwipTable() {
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Varnock"));
    QCOMPARE(m_window->centralWidget()->size(), QSize(561, 744));
    // The menu bar's height depends on style and font, so it is asked for and added to the fixed
    // 744 of the content.
    QCOMPARE(m_window->size(), QSize(561, 744 + m_window->menuBar()->sizeHint().height()));
    QVERIFY(!(m_window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(find<QPlainTextEdit>(QStringLiteral("Text3"))->geometry(), QRect(8, 8, 545, 57));
    QCOMPARE(find<QGroupBox>(QStringLiteral("Frame1"))->title(), QStringLiteral("CW Value"));
    QCOMPARE(field(0)->geometry(), QRect(16, 56, 33, 22));
    // Twelve columns of 40 pixels: fields 33 wide with a gap of 7.
    QCOMPARE(field(12)->geometry(), QRect(16 + 480, 56, 33, 22));
    QCOMPARE(field(16)->text(), QStringLiteral("BJ1SA"));
    QCOMPARE(field(16)->geometry(), QRect(16, 24, 73, 22));
    QCOMPARE(field(15)->geometry(), QRect(56, 88, 33, 22));
    QCOMPARE(find<QLabel>(QStringLiteral("Label2_9"))->text(),
             QStringLiteral("Linear Transponder Up Conv "));
    QCOMPARE(find<QLabel>(QStringLiteral("Label2_5"))->geometry(), QRect(296, 120, 145, 17));
    QCOMPARE(find<QLabel>(QStringLiteral("Label2_4"))->toolTip(), QStringLiteral("right side"));
    QCOMPARE(valueBox(0)->geometry(), QRect(176, 24, 265, 19));
    QCOMPARE(valueBox(10)->geometry(), QRect(192, 176, 41, 19));
    QCOMPARE(find<QLabel>(QStringLiteral("Label3_7"))->geometry(), QRect(240, 120, 25, 17));
    QCOMPARE(find<QLabel>(QStringLiteral("Label3_8"))->geometry(), QRect(240, 136, 17, 17));
    QCOMPARE(find<QRadioButton>(QStringLiteral("Option1_3"))->geometry(), QRect(280, 80, 17, 17));
    QVERIFY(find<QRadioButton>(QStringLiteral("Option1_2"))->isChecked());
    QCOMPARE(find<QScrollBar>(QStringLiteral("HScroll1"))->geometry(), QRect(8, 712, 73, 25));
    QCOMPARE(find<QPushButton>(QStringLiteral("Save"))->geometry(), QRect(496, 712, 57, 25));
    QCOMPARE(find(QStringLiteral("Text4"))->geometry(), QRect(88, 720, 49, 19));
  }

  void controlsStartAsTheWindowOpens() {
    QCOMPARE(QApplication::focusWidget(), field(0));
    // An empty field is white before anything is typed; it is not yet marked as invalid.
    QCOMPARE(base(field(0)), rgb(ColorWhite));
    for (int i = 0; i < 13; ++i) {
      QVERIFY(field(i)->text().isEmpty());
      // Empty as well, and not ?, which appears once a field has changed to something that does
      // not decode.
      QVERIFY(valueBox(i)->text().isEmpty());
      QVERIFY(valueBox(i)->isReadOnly());
      QCOMPARE(field(i)->maxLength(), i == 12 ? 11 : 3);
    }
    QVERIFY(field(17)->isReadOnly());
  }

  // Letters stand for digits, in either case: T is 0, A 1, U 2, V 3, E 5 and N 9. The field shows
  // what was typed, less the refused keys, and is not turned into capitals.
  void typingDecodes_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("fieldText");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("valid");
    QTest::newRow("lower-case letters") << 3 << "auv"
                                        << "auv"
                                        << "123" << true;
    QTest::newRow("digit 1 refused") << 3 << "a1uv"
                                     << "auv"
                                     << "123" << true;
    // Of the digits, 4 and 6 have no letter here and are typed as they are: 6T4 is 604.
    QTest::newRow("digits 4 and 6 pass") << 5 << "6T4"
                                         << "6T4"
                                         << "604" << true;
    QTest::newRow("other letters refused") << 8 << "xAyUzV"
                                           << "AUV"
                                           << "123" << true;
    QTest::newRow("status channel 0") << 0 << "ttt"
                                      << "ttt"
                                      << "PA1 Works (Transponder and Beacon)" << true;
    QTest::newRow("status channel 1") << 1 << "TAT"
                                      << "TAT"
                                      << "Beacon and FM Transponder" << true;
    // The first character is the sign: T means below zero, so TAV is -13.
    QTest::newRow("temperature below zero") << 2 << "TAV"
                                            << "TAV"
                                            << "-13" << true;
    QTest::newRow("temperature 200") << 2 << "UTT"
                                     << "UTT"
                                     << "?" << false;
    // EEE is 555, shown in hundredths as 5.55.
    QTest::newRow("volts") << 4 << "EEE"
                           << "EEE"
                           << "5.55" << true;
    // The fourth N finds the field full. NNN is 999, and this channel shows three times that,
    // 2997.
    QTest::newRow("at most three") << 7 << "NNNN"
                                   << "NNN"
                                   << "2997" << true;
    QTest::newRow("too short") << 6 << "AU"
                               << "AU"
                               << "?" << false;
    // Both characters pass the filter though neither is a digit; the value is then 0 and counts as
    // valid.
    QTest::newRow("full stop and underscore") << 9 << "_._"
                                              << "_._"
                                              << "0" << true;
    // Unfiltered, but still three characters long. The x in front leaves no number to read, so the
    // value is 0.
    QTest::newRow("field 12 takes anything") << 12 << "x1!"
                                             << "x1!"
                                             << "0" << true;
    // The field has room for eleven characters, but a code of four is still no code.
    QTest::newRow("field 12 four characters") << 12 << "AUV4"
                                              << "AUV4"
                                              << "?" << false;
    QTest::newRow("field 12 digits") << 12 << "123"
                                     << "123"
                                     << "1.23" << true;
    QTest::newRow("field 12 eleven at most") << 12 << "abcdefghijklmn"
                                             << "abcdefghijk"
                                             << "?" << false;
  }
  void typingDecodes() {
    QFETCH(int, channel);
    QFETCH(QString, keys);
    QFETCH(QString, fieldText);
    QFETCH(QString, value);
    QFETCH(bool, valid);
    QTest::mouseClick(field(channel), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), field(channel));
    QTest::keyClicks(field(channel), keys);
    QCOMPARE(field(channel)->text(), fieldText);
    QCOMPARE(valueBox(channel)->text(), value);
    // The colour is checked apart from the text, because ? can stand in a field that counts as
    // valid.
    QCOMPARE(base(field(channel)), rgb(valid ? ColorValid : ColorInvalid));
  }

  void controlCharactersAreDiscarded() {
    QLineEdit *f = field(3);
    f->setFocus();
    QTest::keyClicks(f, "AU");
    QTest::keyClick(f, Qt::Key_Return);
    QTest::keyClick(f, Qt::Key_Escape);
    // Had this been pasted, AU would have become AUV and the value 123.
    QApplication::clipboard()->setText(QStringLiteral("V"));
    QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
    QKeyEvent controlV(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
    QApplication::sendEvent(f, &controlV);  // as X11 delivers it
    QCOMPARE(f->text(), QStringLiteral("AU"));
    QTest::keyClick(f, Qt::Key_Left);  // no character: the cursor moves
    // The cursor stands between A and U by now, so Backspace takes the A and Delete then takes the
    // U.
    QTest::keyClick(f, Qt::Key_Backspace);
    QCOMPARE(f->text(), QStringLiteral("U"));
    QTest::keyClick(f, Qt::Key_Delete);
    QCOMPARE(f->text(), QString());
    // Emptied by hand, the field shows ?, unlike an untouched one.
    QCOMPARE(valueBox(3)->text(), QStringLiteral("?"));
  }

  void fieldTwelvePastesThroughCtrlV() {
    QLineEdit *f = field(12);
    QTest::mouseClick(f, Qt::LeftButton);
    QApplication::clipboard()->setText(QStringLiteral("TAV"));
    QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f->text(), QStringLiteral("TAV"));
    // TAV is 013, in hundredths 0.13. No sign is read here, unlike in channel 2.
    QCOMPARE(valueBox(12)->text(), QStringLiteral("0.13"));
  }

  // A paste from the context menu inserts without key presses; whatever arrives decodes.
  void textThatBypassesTheFilterStillDecodes_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("valid");
    // The minus sign cannot be typed in this channel, but an insertion brings it in; the result
    // must be refused, not shown as -12.
    QTest::newRow("negative number") << 5 << "-12"
                                     << "?" << false;
    // An X is neither sign, so no temperature can be shown, yet the field keeps the colour of a
    // valid one.
    QTest::newRow("sign flag unknown") << 2 << "X12"
                                       << "?" << true;
    QTest::newRow("NUL characters") << 3 << QString(3, QChar(0)) << "0" << true;
    // One half of a surrogate pair is a single unit, too short for a code.
    QTest::newRow("lone surrogate") << 12 << QString(QChar(0xD800)) << "?" << false;
    // Full upper-casing makes two letters of the first one, four in all; the code must still count
    // as three characters long.
    QTest::newRow("sharp s") << 4 << QString::fromUtf8("ßAA") << "0" << true;
  }
  void textThatBypassesTheFilterStillDecodes() {
    QFETCH(int, channel);
    QFETCH(QString, pasted);
    QFETCH(QString, value);
    QFETCH(bool, valid);
    QTest::mouseClick(field(channel), Qt::LeftButton);
    // QLineEdit::insert() sends no key event, as with the context menu.
    field(channel)->insert(pasted);
    QCOMPARE(valueBox(channel)->text(), value);
    QCOMPARE(base(field(channel)), rgb(valid ? ColorValid : ColorInvalid));
  }

  // Compose and dead keys, IBus and Fcitx commit text without key presses; it passes the
  // same filter as typing. Text still being composed is only shown.
  void inputMethodTextIsFilteredAsTyping_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<QStringList>("commits");
    QTest::addColumn<QString>("fieldText");
    QTest::addColumn<QString>("value");
    // Nothing gets through, so the text never changes and the value box stays empty instead of
    // showing ?.
    QTest::newRow("digits and a letter refused") << 3 << QStringList{"19x"} << ""
                                                 << "";
    // The filter works on single characters, not on whole commits: a9U loses its 9 and keeps the
    // rest, x adds nothing, and v completes the code.
    QTest::newRow("good characters kept") << 3 << QStringList{"a9U", "x", "v"} << "aUv"
                                          << "123";
    // The accented letter is dropped, not taken for a plain E. Otherwise the field would be full
    // one letter early.
    QTest::newRow("accented letter refused") << 4 << QStringList{"E", "\u00c9", "EE"} << "EEE"
                                             << "5.55";
    // The number is read as far as it goes: 19 before the x, in hundredths 0.19.
    QTest::newRow("field 12 unfiltered") << 12 << QStringList{"19x"} << "19x"
                                         << "0.19";
  }
  void inputMethodTextIsFilteredAsTyping() {
    QFETCH(int, channel);
    QFETCH(QStringList, commits);
    QFETCH(QString, fieldText);
    QFETCH(QString, value);
    QTest::mouseClick(field(channel), Qt::LeftButton);
    // Text in composition is no part of text(), so this 1 must not show up in the result. The
    // first commit replaces it.
    QInputMethodEvent composing(QStringLiteral("1"), {});
    QApplication::sendEvent(field(channel), &composing);
    for (const QString &commit : commits) {
      QInputMethodEvent event;
      event.setCommitString(commit);
      QApplication::sendEvent(field(channel), &event);
    }
    QCOMPARE(field(channel)->text(), fieldText);
    QCOMPARE(valueBox(channel)->text(), value);
  }

  // The field is filled by the program first, so that there is something for Tab to clear.
  void tabbingIntoAFieldClearsIt() {
    field(5)->setText(QStringLiteral("AUV"));
    QCOMPARE(valueBox(5)->text(), QStringLiteral("123"));
    QCOMPARE(base(field(5)), rgb(ColorValid));
    QTest::mouseClick(field(4), Qt::LeftButton);
    QTest::keyClick(field(4), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), field(5));
    QVERIFY(field(5)->text().isEmpty());
    QCOMPARE(valueBox(5)->text(), QStringLiteral("?"));
    // White, although the value box shows ?: a field just entered is not marked as wrong.
    QCOMPARE(base(field(5)), rgb(ColorWhite));
  }

  void returningToTheWindowKeepsTheField() {
    QTest::mouseClick(field(6), Qt::LeftButton);
    QTest::keyClicks(field(6), "AUV");
    // A second window takes the activation away. When it comes back, the field gets the focus
    // again for a reason other than Tab and must keep its text.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QCOMPARE(QApplication::focusWidget(), field(6));
    QCOMPARE(field(6)->text(), QStringLiteral("AUV"));
  }

  void tabWalksTheWholeWindowInOrder() {
    QStringList visited;
    // 26 presses cover the 25 stops and the first one again, which shows that the walk closes into
    // a ring. Text3 is a text editor, so it has to pass Tab on instead of inserting it.
    for (int step = 0; step < 26; ++step) {
      visited << QApplication::focusWidget()->objectName();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QStringList expected;
    for (int i = 0; i < 13; ++i) expected << QStringLiteral("Text1_%1").arg(i);
    // Text1_14 and Text1_15 come after Text1_18, so the numbers do not give the order. Of the
    // radio buttons just Option1_2 is a stop, being the checked one of its group.
    expected << "Text1_16"
             << "Text1_17"
             << "Text1_18"
             << "Text1_14"
             << "Text1_15"
             << "HScroll1"
             << "Save"
             << "Text3"
             << "Text4"
             << "MSChart1"
             << "Option1_2"
             << "Command1"
             << "Text1_0";
    QCOMPARE(visited, expected);
  }

  void clrEmptiesThePasteArea() {
    auto *pasteArea = find<QPlainTextEdit>(QStringLiteral("Text3"));
    pasteArea->setPlainText(QStringLiteral("BJ1SA XW XW"));
    field(3)->setText(QStringLiteral("AUV"));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("Command1")), Qt::LeftButton);
    QVERIFY(pasteArea->toPlainText().isEmpty());
  }

  void longPasteLinesWrapWithoutAHorizontalBar() {
    auto *pasteArea = find<QPlainTextEdit>(QStringLiteral("Text3"));
    // One line of 240 characters, far wider than the area, without a line break.
    pasteArea->setPlainText(QStringLiteral("BJ1SA XW XW ").repeated(20));
    // Lets pending layout and resize events run before the scroll bars are read.
    QApplication::processEvents();
    QCOMPARE(pasteArea->horizontalScrollBar()->maximum(), 0);
    QVERIFY(!pasteArea->horizontalScrollBar()->isVisible());
    // Wrapping has to make more rows than the area can show, or the check above would prove
    // little.
    QVERIFY(pasteArea->verticalScrollBar()->maximum() > 0);
  }

  // The colours as a user sees them, written out as red, green and blue: every other
  // test compares against the program's own constants, which a byte-order slip would
  // change on both sides.
  void theColoursAreTheRightOnes() {
    auto *name = find<QLabel>(QStringLiteral("Label2_3"));
    auto *frame = find<QGroupBox>(QStringLiteral("Frame2"));
    QCOMPARE(base(find<QPlainTextEdit>(QStringLiteral("Text3"))), QColor(0xF0, 0xF0, 0xF0));
    QCOMPARE(base(valueBox(3)), QColor(0xE0, 0xE0, 0xE0));
    QCOMPARE(frame->palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
    QCOMPARE(frame->palette().color(QPalette::WindowText), QColor(0x80, 0x80, 0x80));
    QCOMPARE(name->palette().color(QPalette::WindowText), QColor(0x40, 0x40, 0x40));
    QCOMPARE(base(field(0)), QColor(0xFF, 0xFF, 0xFF));
    QTest::mouseClick(field(3), Qt::LeftButton);
    QTest::keyClicks(field(3), "AUV");
    QCOMPARE(base(field(3)), QColor(0xC0, 0xFF, 0xC0));  // light green
    // Leaves AU, which is too short.
    QTest::keyClick(field(3), Qt::Key_Backspace);
    // Red, yellow and blue are the colours that reveal swapped bytes: light red would turn into
    // light blue. Greys, white and this light green read the same both ways.
    QCOMPARE(base(field(3)), QColor(0xFF, 0xC0, 0xC0));  // light red
    // Picks channel 4, whose value box alone of the two checked next turns yellow.
    QTest::mouseClick(find<QRadioButton>(QStringLiteral("Option1_4")), Qt::LeftButton);
    QCOMPARE(base(valueBox(4)), QColor(0xFF, 0xFF, 0xC0));  // light yellow
    QCOMPARE(base(valueBox(5)), QColor(0xFF, 0xFF, 0xFF));
    m_window->findChild<QAction *>(QStringLiteral("MenuInfo"))->trigger();
    // The label is found through the main window because the Info window is its child; it exists
    // once the action has run.
    auto *link = m_window->findChild<QLabel *>(QStringLiteral("Label4"));
    QVERIFY(link);
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0x00, 0x00, 0xFF));  // blue
  }

  void commaLocaleShowsCommas() {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Opens the window again, so that it is built with the German locale as the default.
    openWindow();
    QTest::mouseClick(field(4), Qt::LeftButton);
    QTest::keyClicks(field(4), "EEE");
    QCOMPARE(valueBox(4)->text(), QStringLiteral("5,55"));
  }
};

QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
