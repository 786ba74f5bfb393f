// SPDX-License-Identifier: GPL-3.0-or-later
// Creating the main window's controls at their places.
#include "app/mainwindow/mainwindow.h"
#include "app/mainwindow/mainwindow_geometry.h"
#include "app/shared/colours.h"
#include "app/shared/uistyle.h"
#include "widgets/channelchart.h"
#include "widgets/entryfield.h"
#include "widgets/recordselector.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

namespace varnock {

namespace {

// The code fields and the markers share the prefix "Text1" and differ by index: fields count from
// 0, markers have 14 to 18, so marker 16 is "Text1_16".
QString indexedName(const char *name, int index) {
  return QStringLiteral("%1_%2").arg(QLatin1StringView(name)).arg(index);
}

using geometry::Place;

// Children inherit the frame's font unless they have their own, which is why the labels, boxes and
// button placed in the frames each set one. Without the automatic fill the panel colour might not
// be painted behind them.
QGroupBox *createFrame(QWidget *parent, const char *name, const QString &caption,
                       geometry::Twips rect) {
  auto *frame = Place(new QGroupBox(caption, parent), QLatin1StringView(name), rect);
  frame->setFont(ui::SansFont(8.25, true));
  ui::SetTextColour(frame, ColorFrameCaption);
  frame->setAutoFillBackground(true);
  ui::SetBackground(frame, ColorPanel);
  return frame;
}

QLineEdit *createMarker(QWidget *frame, const geometry::Marker &marker) {
  auto *box = Place(new QLineEdit(marker.text.toString(), frame),
                    indexedName("Text1", marker.index), marker.rect);
  // Read-only rather than disabled: the marker can still take the focus, and its text can be
  // selected and copied.
  box->setReadOnly(true);
  box->setFont(ui::FixedsysFont(9));
  ui::SetBackground(box, ColorPanel);
  return box;
}

/// Return and Enter press a focused button too, as they do in the dialogs of every
/// desktop; outside a dialog Qt gives a button Space alone.
void pressWithReturn(QPushButton *button) {
  // Qt tells the main Return key from Enter on the keypad, so each needs a shortcut of its own.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto *shortcut = new QShortcut(QKeySequence(key), button);
    // Active only while this very button has the focus. So two buttons can carry the same keys
    // without ambiguity, and Return in the paste area still starts a new line.
    shortcut->setContext(Qt::WidgetShortcut);
    // Going through click() emits clicked as the mouse does, so whatever is connected to the
    // button runs for the keys too, and a disabled button stays still.
    QObject::connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
  }
}

}  // namespace

void MainWindow::createMenus() {
  QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("MnuFile"));
  // Kept as a member, unlike the menu's other actions, so that it can be reached after the menu is
  // built.
  m_openRecordingAction = file->addAction(QStringLiteral("&Open Recording…"));
  m_openRecordingAction->setObjectName(QStringLiteral("MnuFileOpenRecording"));
  m_openRecordingAction->setShortcut(QKeySequence::Open);
  connect(m_openRecordingAction, &QAction::triggered, this, &MainWindow::chooseRecording);
  QAction *listen = file->addAction(QStringLiteral("&Listen…"));
  listen->setObjectName(QStringLiteral("MnuFileListen"));
  connect(listen, &QAction::triggered, this, &MainWindow::showReceiverWindow);
  QAction *passes = file->addAction(QStringLiteral("&Passes…"));
  passes->setObjectName(QStringLiteral("MnuFilePasses"));
  connect(passes, &QAction::triggered, this, &MainWindow::showPassesWindow);
  file->addSeparator();
  QAction *history = file->addAction(QStringLiteral("&History…"));
  history->setObjectName(QStringLiteral("MnuFileHistory"));
  history->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
  connect(history, &QAction::triggered, this, &MainWindow::showHistoryWindow);
  QAction *add = file->addAction(QStringLiteral("&Add to Archive…"));
  add->setObjectName(QStringLiteral("MnuFileAddToArchive"));
  connect(add, &QAction::triggered, this, &MainWindow::addToArchive);
  // The mnemonic is R because Settings, in the same menu, has S.
  QAction *sharing = file->addAction(QStringLiteral("Sha&ring…"));
  sharing->setObjectName(QStringLiteral("MnuFileSharing"));
  connect(sharing, &QAction::triggered, this, &MainWindow::showSharingWindow);
  QAction *settings = file->addAction(QStringLiteral("&Settings…"));
  settings->setObjectName(QStringLiteral("MnuFileSettings"));
  // On macOS this role moves the entry to the application menu, where settings are looked for.
  settings->setMenuRole(QAction::PreferencesRole);
  connect(settings, &QAction::triggered, this, &MainWindow::showSettings);
  file->addSeparator();
  QAction *exit = file->addAction(QStringLiteral("E&xit"));
  exit->setObjectName(QStringLiteral("MnuFileExit"));
  // At once, whatever other windows are open.
  connect(exit, &QAction::triggered, this, [] { QCoreApplication::exit(0); });
  // An action placed straight on the menu bar: it has no menu to open and triggers at once.
  QAction *info = menuBar()->addAction(QStringLiteral("&Info"));
  info->setObjectName(QStringLiteral("MenuInfo"));
  connect(info, &QAction::triggered, this, &MainWindow::showAboutWindow);
}

void MainWindow::createPasteArea(QWidget *client) {
  // A plain QFrame draws no border, so the fill alone makes the line. It is 10800 twips wide
  // against a client area of 8415 and so runs to the right edge.
  auto *rule = Place(new QFrame(client), QStringLiteral("Line1"), geometry::TopRule);
  rule->setAutoFillBackground(true);
  ui::SetBackground(rule, ColorFrameCaption);

  m_pasteArea = Place(new QPlainTextEdit(client), QStringLiteral("Text3"), geometry::PasteArea);
  m_pasteArea->setFont(ui::CourierFont(9));
  // A vertical scroll bar only: long lines wrap, since a horizontal bar would hide a
  // third of a box this low. They wrap anywhere: a beacon line fits the width, and looking
  // for word boundaries makes a pasted megabyte without line breaks take half a minute.
  m_pasteArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_pasteArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_pasteArea->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  m_pasteArea->setWordWrapMode(QTextOption::WrapAnywhere);
  m_pasteArea->setTabChangesFocus(true);  // Tab walks on, as everywhere else in the window
  m_pasteArea->setToolTip(
      QStringLiteral("copy and paste the telemetry here - one record per line"));
  // Dropped text would be inserted at the drop point; the box takes typing and pasting.
  m_pasteArea->setAcceptDrops(false);
  ui::SetBackground(m_pasteArea, ColorPasteArea);
}

void MainWindow::createEntryFrame(QWidget *client) {
  QGroupBox *entryFrame =
      createFrame(client, "Frame1", QStringLiteral("CW Value"), geometry::EntryFrame);

  // Each marker keeps its position in geometry::Markers, not its control index: m_markers[0] is
  // the call sign, whose index is 16.
  for (std::size_t m = 0; m < geometry::Markers.size(); ++m) {
    m_markers[m] = createMarker(entryFrame, geometry::Markers[m]);
  }
  for (ChannelIndex i = 0; i < ChannelCount; ++i) {
    // Fields stand 600 twips apart and are 495 wide, which leaves gaps of 105; field 2 starts at
    // 240 + 600 * 2 = 1440, under the first marker after the call sign.
    auto *field =
        Place(new EntryField(entryFrame), indexedName("Text1", i), geometry::EntryFieldRect(i));
    field->setFont(ui::FixedsysFont(9));
    // Field 12 takes up to 11 characters of any kind; the others take 3 and let through only
    // cut-number characters. describeControls tells these limits by reading them back from the
    // field.
    field->setMaxLength(i == 12 ? 11 : 3);
    field->setCutNumberFilter(i != 12);
    ui::SetBackground(field, ColorWhite);
    m_codeFields[std::size_t(i)] = field;
  }

  // The button sits on the frame's caption line, flush right: 7680 + 495 is the frame's width of
  // 8175.
  m_clearButton = Place(new QPushButton(QStringLiteral("CLR"), entryFrame),
                        QStringLiteral("Command1"), geometry::ClearButton);
  m_clearButton->setFont(ui::SansFont(8.25));
  pressWithReturn(m_clearButton);
}

void MainWindow::createDataPanel(QWidget *client) {
  QGroupBox *dataPanel =
      createFrame(client, "Frame2", QStringLiteral("Telemetry Data"), geometry::DataPanel);
  // Owned by the window, so it outlives this function. It keeps one selector checked at a time,
  // which SelectChartChannel relies on when it recolours only the value boxes.
  auto *selectors = new QButtonGroup(this);

  for (ChannelIndex i = 0; i < ChannelCount; ++i) {
    const auto &row = geometry::PanelRows[std::size_t(i)];
    const auto slot = std::size_t(i);

    auto *name = Place(new QLabel(ChannelName(i), dataPanel), indexedName("Label2", i),
                       geometry::NameLabelRect(i));
    name->setFont(ui::SansFont(8.25));
    ui::SetTextColour(name, ColorLabelText);
    if (row.nameTooltip) name->setToolTip(QLatin1StringView(row.nameTooltip));

    auto *value =
        Place(new QLineEdit(dataPanel), indexedName("Text2", i), geometry::ValueBoxRect(i));
    value->setReadOnly(true);
    // A click reaches the box, to select and copy the value, but Tab passes over it.
    value->setFocusPolicy(Qt::ClickFocus);
    value->setFont(ui::SansFont(8.25, i < FirstNumericChannel));
    ui::SetBackground(value, ColorPanel);
    m_valueBoxes[slot] = value;

    // Channels before the first numeric one have no unit and no selector: their places in the
    // geometry table are -1. Their entries in m_chartSelectors get no button, so code that walks
    // the whole array has to test for null.
    if (i < FirstNumericChannel) continue;

    const QString unitText = ChannelUnit(i);
    // Only "mW" needs the wide label, 375 twips instead of 255.
    auto *unit = Place(new QLabel(unitText, dataPanel), indexedName("Label3", i),
                       geometry::UnitLabelRect(i, unitText == u"mW"));
    unit->setFont(ui::SansFont(8.25));
    ui::SetTextColour(unit, ColorLabelText);

    // The button has no text of its own; nameChartSelectors gives it the name a screen reader
    // says.
    auto *option = Place(new QRadioButton(dataPanel), indexedName("Option1", i),
                         geometry::OptionButtonRect(i));
    selectors->addButton(option, i);
    m_chartSelectors[slot] = option;
  }
  // This emits toggled but not clicked, and wireEvents listens for clicked, so checking the button
  // here neither plots the channel nor colours its value box.
  m_chartSelectors[TemperatureChannel]->setChecked(true);
}

void MainWindow::createChartFrame(QWidget *client) {
  // Kept as a member because PlotChannel replaces the caption "Chart" with the name of the channel
  // plotted.
  m_chartFrame = createFrame(client, "Frame3", QStringLiteral("Chart"), geometry::ChartFrame);
  // The chart is handed the decimal separator as it is made, so m_decimalSeparator must be set
  // before this runs.
  m_chart = Place(new ChannelChart(m_decimalSeparator, m_chartFrame), QStringLiteral("MSChart1"),
                  geometry::Chart);
  m_chart->setToolTip(QStringLiteral("graphical value"));
}

void MainWindow::createRecordControls(QWidget *client) {
  // Its maximum starts at 1 so that no reachable position lies outside the store.
  m_recordSelector =
      Place(new RecordSelector(client), QStringLiteral("HScroll1"), geometry::RecordSelector);
  m_recordSelector->setFocusPolicy(Qt::StrongFocus);

  m_positionIndicator =
      Place(new QLineEdit(client), QStringLiteral("Text4"), geometry::PositionIndicator);
  m_positionIndicator->setFrame(false);
  m_positionIndicator->setReadOnly(true);
  ui::SetBackground(m_positionIndicator, ColorPanel);

  // Empty for a record typed or pasted by hand: it has no time.
  m_heardTime = Place(new QLabel(client), QStringLiteral("HeardTime"), geometry::HeardTime);
  // The label shows a bare time with no caption beside it, so the name says what the time is.
  m_heardTime->setAccessibleName(QStringLiteral("Heard"));
  ui::SetTextColour(m_heardTime, ColorLabelText);

  m_saveButton = Place(new QPushButton(QStringLiteral("Save"), client), QStringLiteral("Save"),
                       geometry::SaveButton);
  m_saveButton->setFont(ui::SansFont(8.25, true));
  pressWithReturn(m_saveButton);
}

// Every control in the chain must exist by now, so this runs after the functions that create them.
void MainWindow::setTabChain() {
  // The entry row from left to right, the markers, then the rest of the window.
  QList<QWidget *> chain(m_codeFields.begin(), m_codeFields.end());
  chain.append(QList<QWidget *>(m_markers.begin(), m_markers.end()));
  chain << m_recordSelector << m_saveButton << m_pasteArea << m_positionIndicator << m_chart;
  for (QRadioButton *option : m_chartSelectors) {
    // Channels without a selector hold null here and must not enter the chain.
    if (option) chain << option;
  }
  chain << m_clearButton;
  // Each call links one pair, and the pairs must be made from front to back: for a, b, c first a
  // to b, then b to c.
  for (qsizetype k = 1; k < chain.size(); ++k) QWidget::setTabOrder(chain[k - 1], chain[k]);

  // The selectors are one tab stop, on the chosen button; arrow keys move within them.
  for (QRadioButton *option : m_chartSelectors) {
    if (!option) continue;
    auto updatePolicy = [option](bool checked) {
      option->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
    };
    // The selector checked in createDataPanel emitted toggled before this connection existed, so
    // the policy is set once by hand. Later a change emits toggled on both the old and the new
    // button, and the tab stop moves with the choice.
    updatePolicy(option->isChecked());
    connect(option, &QRadioButton::toggled, option, updatePolicy);
  }
}

}  // namespace varnock
