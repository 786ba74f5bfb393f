// SPDX-License-Identifier: GPL-3.0-or-later
// Pasting beacon lines and stepping through the records, through the real window.
#include "app/shared/accessibleinterfaces.h"
#include "beaconlines.h"
#include "heardat.h"
#include "mainwindow_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

#include <functional>

using namespace varnock;
using varnock::testing::BeaconLine;
using varnock::testing::FiveGoodLines;
using varnock::testing::HeardAt;

namespace {
const QString Crlf = QStringLiteral("\r\n");

// Records count from 1 and the list from 0, so record 3 reads entry 2. The first three words of
// the line are skipped and the 13 codes after them returned, in the order the code fields show
// them.
QStringList recordCodes(int record) { return FiveGoodLines()[record - 1].split(u' ').mid(3, 13); }

}  // namespace

// Most tests put text into the paste area and read the result in two places: the record store,
// through m_window->records(), and the widgets that show one record. Store slots count from 1,
// like the position in the "#1 / 5" indicator, while code fields and channel values count from 0.
class MainWindowRecordsTest : public MainWindowFixture {
  Q_OBJECT

  QScrollBar *selector() const { return find<QScrollBar>(QStringLiteral("HScroll1")); }
  // Uses the scroll bar's own single step, which stops at the maximum, so a test may ask for more
  // steps than there are records and end on the last one.
  void step(int times) {
    for (int i = 0; i < times; ++i) selector()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  }
  // Replaces the whole text of the paste area without going through the clipboard, so lines
  // already there are lost. A test that must keep them inserts at the cursor or sends Ctrl+V
  // instead.
  void paste(const QStringList &lines, const QString &separator = Crlf) {
    pasteArea()->setPlainText(lines.join(separator));
  }
  /// How many times the code fields change while `action` runs. Every line a parse keeps
  /// passes through the entry row, setting each of the 13 fields where it differs, and
  /// the record shown then sets them once more: this is the parse's work in the window,
  /// counted rather than timed.
  int fieldChangesDuring(const std::function<void()> &action) {
    int changes = 0;
    // The connections are kept so that they can be cut before returning. The lambdas hold a
    // reference to the local counter while their context object, the test, lives on, so a later
    // field change would otherwise write to a variable that is gone.
    QList<QMetaObject::Connection> counting;
    for (int i = 0; i < ChannelCount; ++i) {
      counting << connect(field(i), &QLineEdit::textChanged, this, [&changes] { ++changes; });
    }
    action();
    for (const QMetaObject::Connection &connection : counting) disconnect(connection);
    return changes;
  }
  // The second insertion counts the first one too, so the order is good 1, bad, good 2, good 3,
  // bad, good 4, good 5. The bad lines thus sit between good ones, where a wrongly counted line
  // would shift the records after it.
  QStringList fiveGoodAndTwoBad() const {
    QStringList lines = FiveGoodLines();
    lines.insert(1, QStringLiteral("BJ1SA XW XW TTT"));
    lines.insert(4, QStringLiteral("73 de BJ1SA"));
    return lines;
  }

 private Q_SLOTS:
  void pastingShowsTheFirstRecord() {
    paste(fiveGoodAndTwoBad());
    QCOMPARE(indicator(), QStringLiteral("#1 / 5"));
    QCOMPARE(m_window->records().recordCount(), 5);
    QCOMPARE(fieldTexts(), recordCodes(1));
    QCOMPARE(valueBox(2)->text(), QStringLiteral("21"));
    // The fifth record is the seventh line pasted: slots are numbered by lines kept, not by lines
    // in the text.
    QCOMPARE(m_window->records().slot(5).line, FiveGoodLines()[4]);
    QCOMPARE(m_window->records().slot(3).value(2), 23.0);
    QCOMPARE(m_window->records().slot(3).value(4), 5.55);
    QCOMPARE(m_window->records().slot(3).value(7), 2997.0);
  }

  void steppingShowsEachRecord() {
    paste(fiveGoodAndTwoBad());
    step(2);
    QCOMPARE(indicator(), QStringLiteral("#3 / 5"));
    QCOMPARE(fieldTexts(), recordCodes(3));
    QCOMPARE(valueBox(12)->text(), QStringLiteral("0.43"));
    // Five steps from record 3 would lead to 8; the selector stops at 5.
    step(5);
    QCOMPARE(indicator(), QStringLiteral("#5 / 5"));
  }

  // The text is joined with a bare line feed, then with a bare carriage return. If either failed
  // to separate, the five lines would run together into one and the count would not be 5.
  void lineFeedsFromALinuxClipboardSeparateLines() {
    paste(FiveGoodLines(), QStringLiteral("\n"));
    QCOMPARE(indicator(), QStringLiteral("#1 / 5"));
    paste(FiveGoodLines(), QStringLiteral("\r"));
    QCOMPARE(indicator(), QStringLiteral("#1 / 5"));
  }

  void lowerCaseAndExtraBlanksAreAccepted() {
    paste(
        {QStringLiteral("  ") + FiveGoodLines()[2].toLower().replace(u' ', QStringLiteral("  "))});
    QCOMPARE(indicator(), QStringLiteral("#1 / 1"));
    QCOMPARE(field(2)->text(), QStringLiteral("AUV"));  // the record's display form
    QCOMPARE(valueBox(2)->text(), QStringLiteral("23"));
  }

  void tabsAndWrongLengthsAreSkipped() {
    const QString good = FiveGoodLines()[0];
    // Three spoiled copies come before the good line: the blank at index 11, just before the first
    // code, turned into a tab; the first code one letter short; the first code one letter long. A
    // count of 1 means that none of them was kept.
    paste({QString(good).replace(11, 1, u'\t'), QString(good).remove(12, 1),
           QString(good).insert(12, u'T'), good});
    QCOMPARE(indicator(), QStringLiteral("#1 / 1"));
  }

  void rePastingFewerLinesMovesTheSelectorBack() {
    paste(FiveGoodLines());
    step(4);
    QCOMPARE(indicator(), QStringLiteral("#5 / 5"));
    QStringList shown;
    // Connected after the steps, so the list holds just the texts set by the second paste.
    connect(find(QStringLiteral("Text4")), &QLineEdit::textChanged, this,
            [&shown](const QString &text) { shown << text; });
    paste(FiveGoodLines().mid(2));  // records 3, 4 and 5 of before become 1, 2 and 3
    // The order shows how the window gets there: the new count is written while the position is
    // still 5, then the selector's lower maximum pulls the position back to 3. That slot now holds
    // what was record 5, hence the codes expected next.
    QCOMPARE(shown, QStringList({"#5 / 3", "#3 / 3"}));
    QCOMPARE(fieldTexts(), recordCodes(5));
    // A shorter paste lowers the count but does not wipe the slots above it, so slot 4 still holds
    // the fourth line of the first paste.
    QCOMPARE(m_window->records().slot(4).line, FiveGoodLines()[3]);  // left behind
  }

  void clrEmptiesTheStoreAndPositionZeroShowsNothing() {
    paste(FiveGoodLines());
    step(2);
    QTest::mouseClick(find<QPushButton>(QStringLiteral("Command1")), Qt::LeftButton);
    QCOMPARE(indicator(), QStringLiteral("#1 / 0"));
    QCOMPARE(m_window->records().recordCount(), 0);
    QCOMPARE(fieldTexts(), recordCodes(1));  // slot 1 as the earlier paste left it
    QCOMPARE(selector()->minimum(), 0);

    // One step down from 1 reaches position 0, which has no slot. The indicator follows, but the
    // code fields keep what they showed before.
    selector()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(indicator(), QStringLiteral("#0 / 0"));
    QCOMPARE(fieldTexts(), recordCodes(1));
  }

  // Unlike after Command1, slot 1 has never been filled here. Showing it therefore blanks the
  // fields, including the code typed by hand just before, and the value box falls back to a
  // question mark.
  void emptyPasteBeforeAnyRecordShowsEmptyFields() {
    field(3)->setText(QStringLiteral("AUV"));
    pasteArea()->setPlainText(QStringLiteral("x"));
    QCOMPARE(indicator(), QStringLiteral("#1 / 0"));
    QCOMPARE(fieldTexts(), QStringList(13, QString()));
    QCOMPARE(valueBox(3)->text(), QStringLiteral("?"));
  }

  void moreThanAHundredLinesKeepAHundredAndSaySo() {
    QStringList lines;
    for (int i = 0; i < 150; ++i) lines << FiveGoodLines()[i % 5];
    paste(lines);
    QCOMPARE(indicator(), QStringLiteral("#1 / 100"));
    QCOMPARE(m_window->records().recordCount(), 100);
    // 150 lines less the 100 kept leaves 50, the number the tool tip has to give.
    QVERIFY(find(QStringLiteral("Text4"))->toolTip().contains(QStringLiteral("50")));
    step(150);
    QCOMPARE(indicator(), QStringLiteral("#100 / 100"));
    // A paste that fits must also take away the notice left by the one before.
    paste(lines.mid(0, 3));
    QVERIFY(find(QStringLiteral("Text4"))->toolTip().isEmpty());
  }

  void codesThatDoNotDecodeAreStoredAsMissing() {
    // The line is kept as a record even though some codes have no value. Channels count from 0, so
    // value(2) belongs to UTT and value(5) to -12, both missing, while value(3) belongs to AUV and
    // is 123. The same AUV in channel 2 reads 23, as the lower case test shows.
    paste({BeaconLine({"TTT", "TTA", "UTT", "AUV", "EEE", "-12", "TAT", "NNN", "AAA", "TTE", "AUV",
                       "ETT", "T4T"})});
    const TelemetryRecord &record = m_window->records().slot(1);
    QVERIFY(!record.value(2).has_value());
    QVERIFY(!record.value(5).has_value());
    QCOMPARE(record.value(3), 123.0);
  }

  void commaLocaleStoresTheSameNumbers() {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The window is opened again after the default locale changes, so that it is built under the
    // German one. The comma belongs to the display; the stored number stays 5.55.
    openWindow();
    paste(FiveGoodLines());
    QCOMPARE(valueBox(4)->text(), QStringLiteral("5,55"));
    QCOMPARE(m_window->records().slot(2).value(4), 5.55);
  }

  // Whatever is pasted ends in a consistent store and window, with work in the window
  // for the lines kept only (the bench times the largest pastes).
  void anyPasteLeavesAConsistentWindow_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("notKept");
    const QString good = FiveGoodLines()[0];
    QString tenMegabytes;
    tenMegabytes.reserve(5 << 20);
    for (int i = 0; tenMegabytes.size() < (5 << 20); ++i) {  // 5 M UTF-16 units: 10 MB
      // A good line comes first and then at each 1000th place; the rest are 60 copies of one
      // printable character. About 85,900 lines of 61 units fill the 5,242,880 units, so the good
      // ones are numbers 0, 1000 and so on to 85,000: 86 records.
      tenMegabytes += (i % 1000 == 0 ? good : QString(60, QChar(u'!' + i % 90))) + u'\n';
    }
    QStringList hundredThousand;
    for (int i = 0; i < 100000; ++i) hundredThousand << FiveGoodLines()[i % 5];
    QTest::newRow("NUL characters") << QString(5000, QChar(0)) << 0 << 0;
    QTest::newRow("lone surrogates") << QString(3000, QChar(0xDC00)) << 0 << 0;
    // Full upper-casing turns a sharp s into SS, which would make the line one character longer.
    // The line has to count as a record all the same.
    QTest::newRow("sharp s in a code") << QString(good).replace(12, 1, QChar(0xDF)) << 1 << 0;
    QTest::newRow("one megabyte line")
        << QStringLiteral("BJ1SA") + QString(1 << 20, u'T') << 0 << 0;
    QTest::newRow("52 characters that are not telemetry") << QString(52, u'X') << 0 << 0;
    QTest::newRow("ten megabytes") << tenMegabytes << 86 << 0;
    QTest::newRow("100,000 lines") << hundredThousand.join(u'\n') << 100 << 99900;
  }
  void anyPasteLeavesAConsistentWindow() {
    QFETCH(QString, text);
    QFETCH(int, records);
    QFETCH(int, notKept);
    const int changes = fieldChangesDuring([&] { pasteArea()->setPlainText(text); });
    // Each kept line may change all the fields once, and showing the record once more. For 100,000
    // lines with 100 kept the limit is 13 times 101, or 1313, so lines past the hundredth must not
    // reach the fields.
    QVERIFY2(changes <= ChannelCount * (records + 1), qPrintable(QString::number(changes)));
    QCOMPARE(indicator(), QStringLiteral("#1 / %1").arg(records));
    QCOMPARE(m_window->records().recordCount(), records);
    // With nothing left out, the number looked for is 0 and must not appear, which an empty tool
    // tip satisfies.
    QCOMPARE(find(QStringLiteral("Text4"))->toolTip().contains(QString::number(notKept)),
             notKept > 0);
    QCOMPARE(field(0)->text().isEmpty(), records == 0);
  }

  // A keystroke parses the paste area once, as the paste did, however much it holds (the
  // bench times it).
  void aKeystrokeInALargePasteAreaParsesItOnce() {
    QStringList lines;
    for (int i = 0; i < 10000; ++i) lines << FiveGoodLines()[i % 5];
    const int pasted = fieldChangesDuring([&] { paste(lines); });
    pasteArea()->moveCursor(QTextCursor::End);
    const int typed = fieldChangesDuring([&] { QTest::keyClick(pasteArea(), Qt::Key_X); });
    // More than zero proves that the key caused a parse. No more than the paste proves that it was
    // a single one, since a second pass through the entry row would add about as many changes
    // again.
    QVERIFY2(typed > 0 && typed <= pasted,
             qPrintable(QStringLiteral("%1 %2").arg(typed).arg(pasted)));
    QCOMPARE(indicator(), QStringLiteral("#1 / 100"));
  }

  // Lines the program adds (from a recording, from the receiver) end with a line break:
  // a paste at the end starts a line of its own instead of running on into the last one.
  void pastingAfterAddedLinesKeepsEveryLine_data() {
    QTest::addColumn<QString>("typedBefore");
    QTest::addColumn<int>("pasted");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("notKept");
    QTest::newRow("one line") << QString() << 1 << 3 << QString();
    QTest::newRow("one line, after a note typed without a line break")
        << QStringLiteral("heard at AOS") << 1 << 3 << QString();
    // The two added lines count towards the limit: 2 and 120 make 122, so 22 are left out.
    QTest::newRow("120 lines")
        << QString() << 120 << 100
        << QStringLiteral("22 more telemetry lines were pasted; only the first 100 are kept");
  }
  void pastingAfterAddedLinesKeepsEveryLine() {
    QFETCH(QString, typedBefore);
    QFETCH(int, pasted);
    QFETCH(int, records);
    QFETCH(QString, notKept);
    pasteArea()->setPlainText(typedBefore);
    const QString heard = FiveGoodLines()[0].remove(u' ');
    // The text before may lack a final line break, so the first added line has to start a line of
    // its own. A count of 2 shows that neither ran into the note or into the other.
    m_window->appendHeardLines({{heard, HeardAt(2.0)}, {heard, HeardAt(60.0)}});
    QCOMPARE(m_window->records().recordCount(), 2);

    QStringList lines;
    for (int i = 0; i < pasted; ++i) lines << FiveGoodLines()[i % 5];
    QGuiApplication::clipboard()->setText(lines.join(u'\n'));
    pasteArea()->setFocus();
    QTest::keyClick(pasteArea(), Qt::Key_End, Qt::ControlModifier);
    // A real paste from the clipboard at the cursor, because the paste() helper would replace the
    // added lines. The clipboard text brings no leading break, so the separation must come from
    // the break after the last added line.
    QTest::keyClick(pasteArea(), Qt::Key_V, Qt::ControlModifier);

    QCOMPARE(m_window->records().recordCount(), records);
    QCOMPARE(indicator(), QStringLiteral("#1 / %1").arg(records));
    QCOMPARE(find(QStringLiteral("Text4"))->toolTip(), notKept);
    if (!typedBefore.isEmpty()) {
      QCOMPARE(pasteArea()->toPlainText().split(u'\n').first(), typedBefore);
    }
    QCOMPARE(m_window->records().slot(3).line, FiveGoodLines()[0]);
    QVERIFY(!m_window->records().slot(3).sound);  // pasted by hand: no time
  }

  // The window says when the record on show was heard, beside the indicator and in what
  // the indicator reads; a record pasted by hand has no time, and nothing is said.
  void theRecordOnShowSaysWhenItWasHeard() {
    const QString line = FiveGoodLines()[1].remove(u' ');
    m_window->appendHeardLines(
        {{line, HeardAt(2.04, QDateTime(QDate(2024, 5, 1), QTime(12, 0, 2), Qt::UTC))},
         {line, HeardAt(60.0)}});
    pasteArea()->moveCursor(QTextCursor::End);
    // Inserted at the end rather than set as the whole text, so the two lines above stay and keep
    // their times.
    pasteArea()->insertPlainText(FiveGoodLines()[0]);
    QCOMPARE(m_window->records().recordCount(), 3);
    auto *heard = find<QLabel>(QStringLiteral("HeardTime"));
    auto *position = find(QStringLiteral("Text4"));
    const QStringList shown = {QStringLiteral("Heard at 2.0 s (2024-05-01 12:00:02 UTC)"),
                               QStringLiteral("Heard at 60.0 s"), QString()};
    const QStringList spoken = {
        QStringLiteral("Record 1 of 3, heard at 2.0 s (2024-05-01 12:00:02 UTC)"),
        QStringLiteral("Record 2 of 3, heard at 60.0 s"), QStringLiteral("Record 3 of 3")};
    for (int record = 1; record <= 3; ++record) {
      QCOMPARE(indicator(), QStringLiteral("#%1 / 3").arg(record));
      QCOMPARE(heard->text(), shown[record - 1]);
      QCOMPARE(SpokenText(position), spoken[record - 1]);
      // The checks come before the step, as the window starts on record 1. The step after record 3
      // has nowhere to go and changes nothing.
      step(1);
    }
  }
};

QTEST_MAIN(MainWindowRecordsTest)
#include "mainwindow_records_test.moc"
