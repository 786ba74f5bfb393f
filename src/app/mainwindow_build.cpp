// SPDX-License-Identifier: GPL-3.0-or-later
// Creating the main window's controls at their places.
#include "app/colours.h"
#include "app/entryfield.h"
#include "app/mainwindow.h"
#include "app/mainwindow_geometry.h"
#include "app/recordselector.h"
#include "app/uistyle.h"
#include "chart/channelchart.h"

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

QString indexedName(const char *name, int index) {
  return QStringLiteral("%1_%2").arg(QLatin1StringView(name)).arg(index);
}

using geometry::place;

QGroupBox *createFrame(QWidget *parent, const char *name, const QString &caption,
                       geometry::Twips rect) {
  auto *frame = place(new QGroupBox(caption, parent), QLatin1StringView(name), rect);
  frame->setFont(ui::sansFont(8.25, true));
  ui::setTextColour(frame, ColorFrameCaption);
  frame->setAutoFillBackground(true);
  ui::setBackground(frame, ColorPanel);
  return frame;
}

QLineEdit *createMarker(QWidget *frame, const geometry::Marker &marker) {
  auto *box = place(new QLineEdit(QLatin1StringView(marker.text), frame),
                    indexedName("Text1", marker.index), marker.rect);
  box->setReadOnly(true);
  box->setFont(ui::fixedsysFont(9));
  ui::setBackground(box, ColorPanel);
  return box;
}

/// Return and Enter press a focused button too, as they do in the dialogs of every
/// desktop; outside a dialog Qt gives a button Space alone.
void pressWithReturn(QPushButton *button) {
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto *shortcut = new QShortcut(QKeySequence(key), button);
    shortcut->setContext(Qt::WidgetShortcut);
    QObject::connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
  }
}

}  // namespace

void MainWindow::createMenus() {
  QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("MnuFile"));
  m_openRecordingAction = file->addAction(QStringLiteral("&Open Recording…"));
  m_openRecordingAction->setObjectName(QStringLiteral("MnuFileOpenRecording"));
  m_openRecordingAction->setShortcut(QKeySequence::Open);
  connect(m_openRecordingAction, &QAction::triggered, this, &MainWindow::chooseRecording);
  QAction *listen = file->addAction(QStringLiteral("&Listen…"));
  listen->setObjectName(QStringLiteral("MnuFileListen"));
  connect(listen, &QAction::triggered, this, &MainWindow::showReceiverWindow);
  file->addSeparator();
  QAction *exit = file->addAction(QStringLiteral("E&xit"));
  exit->setObjectName(QStringLiteral("MnuFileExit"));
  // At once, whatever other windows are open.
  connect(exit, &QAction::triggered, this, [] { QCoreApplication::exit(0); });
  QAction *info = menuBar()->addAction(QStringLiteral("&Info"));
  info->setObjectName(QStringLiteral("MenuInfo"));
  connect(info, &QAction::triggered, this, &MainWindow::showAboutWindow);
}

void MainWindow::createPasteArea(QWidget *client) {
  auto *rule = place(new QFrame(client), QStringLiteral("Line1"), geometry::TopRule);
  rule->setAutoFillBackground(true);
  ui::setBackground(rule, ColorFrameCaption);

  m_pasteArea = place(new QPlainTextEdit(client), QStringLiteral("Text3"), geometry::PasteArea);
  m_pasteArea->setFont(ui::courierFont(9));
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
  ui::setBackground(m_pasteArea, ColorPasteArea);
}

void MainWindow::createEntryFrame(QWidget *client) {
  QGroupBox *entryFrame =
      createFrame(client, "Frame1", QStringLiteral("CW Value"), geometry::EntryFrame);

  for (std::size_t m = 0; m < geometry::Markers.size(); ++m) {
    m_markers[m] = createMarker(entryFrame, geometry::Markers[m]);
  }
  for (ChannelIndex i = 0; i < ChannelCount; ++i) {
    auto *field =
        place(new EntryField(entryFrame), indexedName("Text1", i), geometry::entryField(i));
    field->setFont(ui::fixedsysFont(9));
    field->setMaxLength(i == 12 ? 11 : 3);
    field->setCutNumberFilter(i != 12);
    ui::setBackground(field, ColorWhite);
    m_codeFields[std::size_t(i)] = field;
  }

  m_clearButton = place(new QPushButton(QStringLiteral("CLR"), entryFrame),
                        QStringLiteral("Command1"), geometry::ClearButton);
  m_clearButton->setFont(ui::sansFont(8.25));
  pressWithReturn(m_clearButton);
}

void MainWindow::createDataPanel(QWidget *client) {
  QGroupBox *dataPanel =
      createFrame(client, "Frame2", QStringLiteral("Telemetry Data"), geometry::DataPanel);
  auto *selectors = new QButtonGroup(this);

  for (ChannelIndex i = 0; i < ChannelCount; ++i) {
    const auto &row = geometry::PanelRows[std::size_t(i)];
    const auto slot = std::size_t(i);

    auto *name = place(new QLabel(ChannelName(i), dataPanel), indexedName("Label2", i),
                       geometry::nameLabel(i));
    name->setFont(ui::sansFont(8.25));
    ui::setTextColour(name, ColorLabelText);
    if (row.nameTooltip) name->setToolTip(QLatin1StringView(row.nameTooltip));

    auto *value = place(new QLineEdit(dataPanel), indexedName("Text2", i), geometry::valueBox(i));
    value->setReadOnly(true);
    value->setFocusPolicy(Qt::ClickFocus);
    value->setFont(ui::sansFont(8.25, i < FirstNumericChannel));
    ui::setBackground(value, ColorPanel);
    m_valueBoxes[slot] = value;

    if (i < FirstNumericChannel) continue;

    const QString unitText = ChannelUnit(i);
    auto *unit = place(new QLabel(unitText, dataPanel), indexedName("Label3", i),
                       geometry::unitLabel(i, unitText == u"mW"));
    unit->setFont(ui::sansFont(8.25));
    ui::setTextColour(unit, ColorLabelText);

    auto *option =
        place(new QRadioButton(dataPanel), indexedName("Option1", i), geometry::optionButton(i));
    selectors->addButton(option, i);
    m_chartSelectors[slot] = option;
  }
  m_chartSelectors[TemperatureChannel]->setChecked(true);
}

void MainWindow::createChartFrame(QWidget *client) {
  m_chartFrame = createFrame(client, "Frame3", QStringLiteral("Chart"), geometry::ChartFrame);
  m_chart = place(new ChannelChart(m_decimalSeparator, m_chartFrame), QStringLiteral("MSChart1"),
                  geometry::Chart);
  m_chart->setToolTip(QStringLiteral("graphical value"));
}

void MainWindow::createRecordControls(QWidget *client) {
  // Its maximum starts at 1 so that no reachable position lies outside the store.
  m_recordSelector =
      place(new RecordSelector(client), QStringLiteral("HScroll1"), geometry::RecordSelector);
  m_recordSelector->setFocusPolicy(Qt::StrongFocus);

  m_positionIndicator =
      place(new QLineEdit(client), QStringLiteral("Text4"), geometry::PositionIndicator);
  m_positionIndicator->setFrame(false);
  ui::setBackground(m_positionIndicator, ColorPanel);

  m_saveButton = place(new QPushButton(QStringLiteral("Save"), client), QStringLiteral("Save"),
                       geometry::SaveButton);
  m_saveButton->setFont(ui::sansFont(8.25, true));
  pressWithReturn(m_saveButton);
}

void MainWindow::setTabChain() {
  // The entry row from left to right, the markers, then the rest of the window.
  QList<QWidget *> chain(m_codeFields.begin(), m_codeFields.end());
  chain.append(QList<QWidget *>(m_markers.begin(), m_markers.end()));
  chain << m_recordSelector << m_saveButton << m_pasteArea << m_positionIndicator << m_chart;
  for (QRadioButton *option : m_chartSelectors) {
    if (option) chain << option;
  }
  chain << m_clearButton;
  for (qsizetype k = 1; k < chain.size(); ++k) QWidget::setTabOrder(chain[k - 1], chain[k]);

  // The selectors are one tab stop, on the chosen button; arrow keys move within them.
  for (QRadioButton *option : m_chartSelectors) {
    if (!option) continue;
    auto updatePolicy = [option](bool checked) {
      option->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
    };
    updatePolicy(option->isChecked());
    connect(option, &QRadioButton::toggled, option, updatePolicy);
  }
}

}  // namespace varnock
