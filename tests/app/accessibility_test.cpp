// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a screen reader gets it: each control's accessible name, description,
// value, role and state, read through Qt's accessibility interfaces.
#include "app/about/aboutwindow.h"
#include "app/shared/screenreadernotice.h"
#include "beaconlines.h"
#include "mainwindow_fixture.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>

using namespace varnock;
using varnock::testing::BeaconLine;
using varnock::testing::FiveGoodLines;

namespace {

// Looks up the interface Qt keeps for an object; Qt owns it, so callers must not delete it. A
// missing interface ends the whole test run through qFatal, because QVERIFY expands to a bare
// return and cannot stand in a function that returns a value. The other helpers can therefore use
// the result without a check of their own.
QAccessibleInterface *accessible(QObject *object) {
  QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(object);
  if (!interface) qFatal("no accessible interface for %s", qPrintable(object->objectName()));
  return interface;
}

QString nameOf(QObject *object) { return accessible(object)->text(QAccessible::Name); }
QString descriptionOf(QObject *object) {
  return accessible(object)->text(QAccessible::Description);
}
// For a value box or the position box this is the spoken form, which may differ from the text on
// the screen: "123 mW" for a box that shows "123".
QString valueOf(QObject *object) { return accessible(object)->text(QAccessible::Value); }

/// The whole text a screen reader reads through the text interface.
QString textOf(QObject *object) {
  // The end offset is exclusive, so characterCount() takes in the last character. The placeholder
  // text keeps a control without a text interface apart from one whose text is empty.
  QAccessibleTextInterface *text = accessible(object)->textInterface();
  return text ? text->text(0, text->characterCount()) : QStringLiteral("<no text interface>");
}

// Builds the 13 codes of one record with the given temperature code at index 2, the temperature's
// channel number; the other twelve stay fixed. "AUA" gives 21 C, "AUV" 23 C, and "UTT" a record
// without a temperature value.
QStringList codesWithTemperature(const QString &temperature) {
  return {"TTT", "TTA", temperature, "AUV", "EEE", "AUE", "TAT",
          "NNN", "AAA", "TTE",       "AUV", "ETT", "T4T"};
}

// Wording expected inside the first code field's description. It is compared letter by letter, so
// a change to the window's text has to be made here too.
const QString CutNumberCharacters = QStringLiteral(
    "the cut-number letters A U V E B D N T in either case, the digits 4 and 6, full stop "
    "or underscore");

}  // namespace

// Runs the real window and compares what its accessibility interfaces report with fixed texts.
// QtTest calls init() before each data row and cleanup() after it, so a row starts with empty
// records of announcements and opened links. The private slots are the tests, and a slot ending in
// _data supplies the rows for the one it is named after. The whole run takes place in a temporary
// working folder, because saving writes the report to the current directory.
class AccessibilityTest : public MainWindowFixture {
  Q_OBJECT

  QTemporaryDir m_dir;
  // Working directory from before the run, kept so that cleanupTestCase() can go back to it.
  QString m_previousDir;
  // Texts of the notice's announced signal in the order they came, filled by the connection made
  // in init().
  QStringList m_announced;

  QLabel *caption(int k) const { return find<QLabel>(QStringLiteral("Label2_%1").arg(k)); }
  // Selectors exist for channels 2 to 12; channels 0 and 1 have none, so k must not be below 2.
  QRadioButton *selector(int k) const {
    return find<QRadioButton>(QStringLiteral("Option1_%1").arg(k));
  }
  QWidget *chart() const { return find<QWidget>(QStringLiteral("MSChart1")); }
  // Finds the notice by its type, not by an object name. It needs an open window, so it can be
  // called only after MainWindowFixture::init().
  ScreenReaderNotice *notice() const {
    auto *notice = m_window->findChild<ScreenReaderNotice *>();
    if (!notice) qFatal("no notice");
    return notice;
  }
  // Replaces the whole content of the paste area, so a second call stands for a new paste and does
  // not add to the first. Lines are joined with CR LF, and no line break follows the last one.
  void paste(const QStringList &lines) {
    pasteArea()->setPlainText(lines.join(QStringLiteral("\r\n")));
  }
  // Opens the window through its menu action, as a user would, and then finds it among the main
  // window's children. The result is null if the action created no such child.
  AboutWindow *openAbout() {
    m_window->findChild<QAction *>(QStringLiteral("MenuInfo"))->trigger();
    return m_window->findChild<AboutWindow *>();
  }

 private Q_SLOTS:
  // Runs once before the first test. The relative report name used in cleanup() and the path
  // expected in noticesAreAnnounced_data() both depend on this change of directory.
  void initTestCase() {
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
  }
  // Leaves the temporary folder before m_dir is destroyed and deletes it; some systems refuse to
  // remove a directory that is a process's current one.
  void cleanupTestCase() { QDir::setCurrent(m_previousDir); }

  // One row per kind of control, in the state of a freshly opened window with nothing pasted. The
  // role column is an int, and QtTest demands the exact column type, hence the int() casts around
  // the role values.
  void eachControlSaysWhatItIs_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    const int text = QAccessible::EditableText;
    // The characters a code takes are said once, on the field the window starts in; the
    // other fields say only, briefly, what entering them does.
    const QString emptiedOnEntry = QStringLiteral("Entering empties it.");
    QTest::newRow("first code field, where the window starts")
        << "Text1_0" << text << "Code 0, PA Output RF Switch Status"
        << "Takes 3 characters: " + CutNumberCharacters + ". " + emptiedOnEntry;
    // The caption of channel 9 ends in a blank on the screen; the accessible name has to come
    // without it.
    QTest::newRow("code field of a caption ending in a blank")
        << "Text1_9" << text << "Code 9, Linear Transponder Up Conv" << emptiedOnEntry;
    QTest::newRow("free code field")
        << "Text1_12" << text << "Code 12, FM Dig S/F Transponder Volts" << emptiedOnEntry;
    // A marker says once, briefly, where it stands; its text, read as its value, says the
    // rest.
    QTest::newRow("call sign marker") << "Text1_16" << text << "Call sign"
                                      << "";
    // Marker numbers follow the position in the window, not the object name: Text1_17 is marker 1
    // and Text1_15 is marker 4.
    QTest::newRow("first XW marker") << "Text1_17" << text << "Marker 1 of 4"
                                     << "";
    QTest::newRow("last XW marker") << "Text1_15" << text << "Marker 4 of 4"
                                    << "";
    QTest::newRow("value box") << "Text2_4" << text << "Beacon Power Supply Volts value"
                               << "";
    QTest::newRow("chart selector")
        << "Option1_2" << int(QAccessible::RadioButton) << "Chart Transponder Temperature"
        << "";
    QTest::newRow("paste area") << "Text3" << text << "Telemetry to decode"
                                << "copy and paste the telemetry here - one record per line";
    QTest::newRow("CLR") << "Command1" << int(QAccessible::Button) << "Clear pasted telemetry"
                         << "Empties the paste area, and with it the records";
    QTest::newRow("Save") << "Save" << int(QAccessible::Button) << "Save report"
                          << "Writes the report to varnock_telem.txt in the working folder";
    QTest::newRow("position indicator") << "Text4" << text << "Record position"
                                        << "";
    // The control is a QScrollBar but has to report itself as a spin box, a role whose value can
    // be a text such as "Record 1 of 5".
    QTest::newRow("record selector") << "HScroll1" << int(QAccessible::SpinBox) << "Record selector"
                                     << "";
    // Holds only while no plot has been made; after a paste the chart takes the name of its
    // channel.
    QTest::newRow("empty chart") << "MSChart1" << int(QAccessible::Chart) << "Empty"
                                 << "Paste beacon lines to chart a channel";
  }
  void eachControlSaysWhatItIs() {
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QWidget *widget = find<QWidget>(control);
    QCOMPARE(int(accessible(widget)->role()), role);
    QCOMPARE(nameOf(widget), name);
    QCOMPARE(descriptionOf(widget), description);
  }

  // Every control Tab or a click can reach has a name of its own, so that a list of them
  // tells each from the others. The tree is walked as a screen reader walks it.
  void everyFocusableControlHasAUniqueName() {
    // Maps each name found so far to its control's object name, so that a clash can report both
    // controls.
    QMap<QString, QString> controlByName;
    // Work list for a breadth-first walk: interfaces are taken from the front and their children
    // added at the back, starting from the main window.
    QList<QAccessibleInterface *> pending{accessible(m_window.get())};
    while (!pending.isEmpty()) {
      QAccessibleInterface *interface = pending.takeFirst();
      // Children are queued before the skip below, so a container that cannot take the focus still
      // has its contents visited.
      for (int i = 0; i < interface->childCount(); ++i) pending << interface->child(i);
      const QAccessible::State state = interface->state();
      if (!state.focusable || state.invisible) continue;
      const QString name = interface->text(QAccessible::Name);
      // An interface need not stand for a QObject, so the object can be null and gets a
      // placeholder name for the messages.
      QObject *object = interface->object();
      const QString control = object ? object->objectName() : QStringLiteral("<no object>");
      QVERIFY2(!name.trimmed().isEmpty(), qPrintable(control + QStringLiteral(" has no name")));
      QVERIFY2(!controlByName.contains(name),
               qPrintable(name + QStringLiteral(" names ") + controlByName.value(name) +
                          QStringLiteral(" and ") + control));
      // Duplicates have failed by now, so the map's size is the number of controls visited. The
      // closing check wants at least 13 + 13 + 11 + 5 + 6 = 48, which stops a walk that found next
      // to nothing from passing.
      controlByName.insert(name, control);
    }
    // Codes, values, selectors, markers, and the six others at least.
    QVERIFY(controlByName.size() >= 13 + 13 + 11 + 5 + 6);
  }

  void everyChannelIsNamedOnItsFieldValueAndSelector_data() {
    QTest::addColumn<int>("channel");
    for (int k = 0; k < 13; ++k) QTest::addRow("channel %d", k) << k;
  }
  // Derives the expected names from the visible caption, so that field, value box and selector
  // cannot drift apart from it. For channel 9 they are "Code 9, Linear Transponder Up Conv",
  // "Linear Transponder Up Conv value" and "Chart Linear Transponder Up Conv".
  void everyChannelIsNamedOnItsFieldValueAndSelector() {
    QFETCH(int, channel);
    // The caption the eye reads beside the value box, without its trailing blanks.
    const QString shown = caption(channel)->text().trimmed();
    // Without this, an empty caption could match names that lack a caption as well, such as "Code
    // 3, ".
    QVERIFY(!shown.isEmpty());
    QCOMPARE(nameOf(field(channel)), QStringLiteral("Code %1, %2").arg(channel).arg(shown));
    QCOMPARE(nameOf(valueBox(channel)), shown + QStringLiteral(" value"));
    QAccessibleInterface *value = accessible(valueBox(channel));
    QCOMPARE(value->role(), QAccessible::EditableText);
    // The value box and the code field share the editable text role; the read-only state is what
    // tells them apart for the listener.
    QVERIFY(value->state().readOnly);
    QVERIFY(!accessible(field(channel))->state().readOnly);
    if (channel >= 2) QCOMPARE(nameOf(selector(channel)), QStringLiteral("Chart ") + shown);
  }

  // Types keys into a channel's field, then takes some back. The shown column is the text on the
  // screen and the spoken one what the interface returns: the unit is added in speech only, and
  // "?" becomes "not decoded".
  void valueBoxesReadTheirValueWithUnitOrNotDecoded_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("backspaces");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("spoken");
    // An untouched box is silent; "not decoded" is kept for input that was tried and failed.
    QTest::newRow("nothing typed") << 3 << "" << 0 << ""
                                   << "";
    QTest::newRow("power") << 3 << "AUV" << 0 << "123"
                           << "123 mW";
    // T stands for 0, A for 1 and V for 3. A leading T makes the temperature negative, so TAV
    // reads -13, whereas AUV reads 23.
    QTest::newRow("temperature below zero") << 2 << "TAV" << 0 << "-13"
                                            << "-13 C";
    QTest::newRow("volts") << 4 << "EEE" << 0 << "5.55"
                           << "5.55 V";
    QTest::newRow("status without a unit")
        << 0 << "ttt" << 0 << "PA1 Works (Transponder and Beacon)"
        << "PA1 Works (Transponder and Beacon)";
    QTest::newRow("too short") << 6 << "AU" << 0 << "?"
                               << "not decoded";
    QTest::newRow("out of range") << 2 << "UTT" << 0 << "?"
                                  << "not decoded";
    // AUV decodes to 123 first; one Backspace leaves AU, and the old value must not linger in the
    // box or in speech.
    QTest::newRow("a decoded code cut short") << 3 << "AUV" << 1 << "?"
                                              << "not decoded";
    // Four characters give no value in channel 12, while three plain digits do: 123 reads 1.23 V
    // in the next row.
    QTest::newRow("free field, too long") << 12 << "AUV4" << 0 << "?"
                                          << "not decoded";
    QTest::newRow("free field, digits") << 12 << "123" << 0 << "1.23"
                                        << "1.23 V";
  }
  void valueBoxesReadTheirValueWithUnitOrNotDecoded() {
    QFETCH(int, channel);
    QFETCH(QString, keys);
    QFETCH(int, backspaces);
    QFETCH(QString, shown);
    QFETCH(QString, spoken);
    // Clicking enters the field, which empties it, so the typed keys are its whole content.
    QTest::mouseClick(field(channel), Qt::LeftButton);
    QTest::keyClicks(field(channel), keys);
    for (int i = 0; i < backspaces; ++i) QTest::keyClick(field(channel), Qt::Key_Backspace);
    QCOMPARE(valueBox(channel)->text(), shown);  // the screen is as it was
    QCOMPARE(valueOf(valueBox(channel)), spoken);
    // A screen reader may take the content from the value or from the text interface, so both have
    // to give the spoken form.
    QCOMPARE(textOf(valueBox(channel)), spoken);
    QVERIFY(accessible(valueBox(channel))->state().readOnly);
  }

  // Each description gives the record count, the extremes with the records they occur in, and
  // whether any record lacks a value.
  void theChartIsNamedAndSummedUpAfterEachPlot_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("selected");  // -1: the paste's own plot
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("after a paste")
        << FiveGoodLines() << -1 << "Transponder Temperature"
        << "Transponder Temperature over 5 records: lowest 21 C in record 1, highest 25 C in "
           "record 5; every record has a value.";
    // With the same value throughout there is no lowest or highest to tell, so the value is given
    // once with its range of records.
    QTest::newRow("another channel chosen")
        << FiveGoodLines() << 3 << "Beacon RF Output Power"
        << "Beacon RF Output Power over 5 records: 123 mW in records 1 to 5; every record has a "
           "value.";
    // UTT yields no value, so record 2 is left out of the extremes, 21 C in record 1 and 23 C in
    // record 3, and is named at the end. It still counts among the 3 records.
    QTest::newRow("a record without a value")
        << QStringList{BeaconLine(codesWithTemperature("AUA")),
                       BeaconLine(codesWithTemperature("UTT")),
                       BeaconLine(codesWithTemperature("AUV"))}
        << -1 << "Transponder Temperature"
        << "Transponder Temperature over 3 records: lowest 21 C in record 1, highest 23 C in "
           "record 3; no value in record 2.";
  }
  void theChartIsNamedAndSummedUpAfterEachPlot() {
    QFETCH(QStringList, lines);
    QFETCH(int, selected);
    QFETCH(QString, name);
    QFETCH(QString, description);
    paste(lines);
    // The click has to follow the paste, since a paste plots the temperature by itself and would
    // replace the chosen channel.
    if (selected >= 0) selector(selected)->click();
    QCOMPARE(nameOf(chart()), name);
    QCOMPARE(descriptionOf(chart()), description);
    QCOMPARE(accessible(chart())->role(), QAccessible::Chart);
    QCOMPARE(accessible(chart())->childCount(), 0);  // one object, not a scroll area's parts
  }

  void aNewPasteRenamesTheChart() {
    paste(FiveGoodLines());
    // Moves the chart away from the temperature first; otherwise the name would be right even if
    // the second paste changed nothing.
    selector(3)->click();
    paste(FiveGoodLines().mid(0, 2));
    QCOMPARE(nameOf(chart()), QStringLiteral("Transponder Temperature"));
    QVERIFY(descriptionOf(chart()).contains(QStringLiteral("over 2 records")));
  }

  // The selector starts on record 1 after a paste, so two steps reach record 3, and nine steps
  // stop at the last of the five records. The cleared row steps first, to show that no old
  // position survives.
  void theRecordSelectorSaysWhereItIs_data() {
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("clear");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("indicator");
    // The selector reads as a spin box whose value says where it is; the position box
    // beside it shows "#3 / 5" and reads it in words.
    QTest::newRow("after a paste") << 0 << false << "Record 1 of 5"
                                   << ""
                                   << "Record 1 of 5";
    QTest::newRow("two steps on") << 2 << false << "Record 3 of 5"
                                  << ""
                                  << "Record 3 of 5";
    QTest::newRow("past the end") << 9 << false << "Record 5 of 5"
                                  << ""
                                  << "Record 5 of 5";
    QTest::newRow("cleared") << 2 << true << "No records"
                             << ""
                             << "No records";
  }
  void theRecordSelectorSaysWhereItIs() {
    QFETCH(int, steps);
    QFETCH(bool, clear);
    QFETCH(QString, value);
    QFETCH(QString, description);
    QFETCH(QString, indicator);
    auto *recordSelector = find<QScrollBar>(QStringLiteral("HScroll1"));
    paste(FiveGoodLines());
    for (int i = 0; i < steps; ++i)
      recordSelector->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Clearing comes after the steps and empties the paste area, which takes the records with it.
    if (clear) find<QPushButton>(QStringLiteral("Command1"))->click();
    QCOMPARE(valueOf(recordSelector), value);
    QCOMPARE(descriptionOf(recordSelector), description);
    QCOMPARE(valueOf(find(QStringLiteral("Text4"))), indicator);
  }

  // The names of the two links are the addresses themselves; the description says what opening
  // them does.
  void theAboutWindowSaysWhatItShows_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("picture") << "Image1" << int(QAccessible::Graphic)
                             << "Varnock: a small satellite over the Earth"
                             << "";
    QTest::newRow("homepage") << "Label4" << int(QAccessible::Link) << Homepage.toString()
                              << "Opens the homepage in the web browser";
    QTest::newRow("mail") << "Label5" << int(QAccessible::Link) << MailAddress.toString()
                          << "Starts an e-mail to this address";
  }
  void theAboutWindowSaysWhatItShows() {
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(QString, description);
    AboutWindow *about = openAbout();
    QCOMPARE(nameOf(about), QStringLiteral("Info"));
    auto *widget = about->findChild<QWidget *>(control);
    QVERIFY(widget);
    QCOMPARE(int(accessible(widget)->role()), role);
    QCOMPARE(nameOf(widget), name);
    QCOMPARE(descriptionOf(widget), description);
    // The picture has no such states. For a link, the value repeats the address that also serves
    // as its name.
    if (role == QAccessible::Link) {
      QVERIFY(accessible(widget)->state().focusable);
      QVERIFY(accessible(widget)->state().linked);
      QCOMPARE(valueOf(widget), name);
    }
  }

  // A screen reader opens a link through the interface's press action.
  void theLinksOpenThroughTheirPressAction() {
    AboutWindow *about = openAbout();
    // Sends both schemes to openUrl() so that no browser or mail program starts. Qt calls the
    // handler by its name, which is why openUrl() has to be a slot taking a QUrl.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "openUrl");
    for (const char *name : {"Label4", "Label5"}) {
      QAccessibleActionInterface *actions =
          accessible(about->findChild<QWidget *>(QLatin1StringView(name)))->actionInterface();
      QVERIFY(actions);
      QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
      actions->doAction(QAccessibleActionInterface::pressAction());
    }
    // URL handlers hold for the whole process, so they are taken out again before later tests run.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    // The order is that of the loop, homepage first. The mail label shows the bare address, but
    // the opened URL carries "mailto:" in front.
    QCOMPARE(m_opened, QList<QUrl>({QUrl(Homepage.toString()),
                                    QUrl(QStringLiteral("mailto:") + MailAddress.toString())}));
  }

  // The expected path is built from QDir::current(), which is already the temporary folder because
  // QtTest runs initTestCase() before any data function.
  void noticesAreAnnounced_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QStringList>("announced");
    // A paste says how many records there are now; the lines not kept follow in the same
    // breath, so that neither cuts the other off.
    QTest::newRow("saved report") << 5 << true
                                  << QStringList{QStringLiteral("5 records."),
                                                 QStringLiteral("Report saved to ") +
                                                     QDir::toNativeSeparators(
                                                         QDir::current().absoluteFilePath(
                                                             QStringLiteral("varnock_telem.txt")))};
    QTest::newRow("more than a hundred lines")
        << 105 << false
        << QStringList{QStringLiteral(
               "100 records. 5 more telemetry lines were pasted; only the first 100 are kept.")};
  }
  void noticesAreAnnounced() {
    QFETCH(int, lines);
    QFETCH(bool, save);
    QFETCH(QStringList, announced);
    QStringList pasted;
    // Repeats the five good lines until the wanted number is reached; 105 lines make 100 records
    // and 5 lines over.
    for (int i = 0; i < lines; ++i) pasted << FiveGoodLines()[i % 5];
    paste(pasted);
    if (save) find<QPushButton>(QStringLiteral("Save"))->click();
    // Comparing the whole list also catches an announcement too many, not just a missing one.
    QCOMPARE(m_announced, announced);
    const QString words = announced.last();
    QCOMPARE(notice()->text(), words);
    QAccessibleInterface *interface = accessible(notice());
    QCOMPARE(interface->role(), QAccessible::Notification);
    // Orca reads the labels inside a notification.
    QCOMPARE(interface->childCount(), 1);
    QCOMPARE(interface->child(0)->text(QAccessible::Name), words);
  }

  // Each keystroke in the paste area parses it again; the notice it brings is read once,
  // and again only once it has gone and come back.
  void theLongPasteNoticeIsReadOncePerLongPaste() {
    QStringList lines;
    // 101 lines are one more than are kept, the smallest paste that brings the notice.
    for (int i = 0; i < 101; ++i) lines << FiveGoodLines()[i % 5];
    paste(lines);
    QTest::mouseClick(pasteArea(), Qt::LeftButton);
    // Puts the cursor behind the last line, so that Return and "x" add to the end and leave the
    // pasted records as they are.
    QTest::keyClick(pasteArea(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(pasteArea(), Qt::Key_Return);
    QTest::keyClicks(pasteArea(), "x");
    // The paste itself made the one announcement; the two keystrokes added none.
    QCOMPARE(m_announced.size(), 1);
    // Three lines make the long-paste notice go away, which allows it to be read again. The next
    // paste has 101 + 4 = 105 lines, hence "5 more".
    paste(lines.mid(0, 3));
    paste(lines + lines.mid(0, 4));
    QCOMPARE(m_announced,
             QStringList({QStringLiteral("100 records. 1 more telemetry lines were pasted; only "
                                         "the first 100 are kept."),
                          QStringLiteral("3 records."),
                          QStringLiteral("100 records. 5 more telemetry lines were pasted; only "
                                         "the first 100 are kept.")}));
  }

 public Q_SLOTS:
  // Stands in for the browser and the mail program. QtTest takes only private slots as tests, so
  // this public one is not run as a test.
  void openUrl(const QUrl &url) { m_opened << url; }

 protected Q_SLOTS:
  // Empties the lists, lets the fixture set up the window, and only then connects, as notice()
  // needs that window. Announcements made while the window is being set up are therefore not
  // recorded.
  void init() {
    m_announced.clear();
    m_opened.clear();
    MainWindowFixture::init();
    connect(notice(), &ScreenReaderNotice::announced, this,
            [this](const QString &text) { m_announced << text; });
  }
  // Removes the report so that the next row cannot find an old one. The name is relative to the
  // temporary folder, and the call does nothing if no report was saved.
  void cleanup() {
    MainWindowFixture::cleanup();
    QFile::remove(QStringLiteral("varnock_telem.txt"));
  }

 private:
  // URLs passed to openUrl(), in the order they were opened.
  QList<QUrl> m_opened;
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
