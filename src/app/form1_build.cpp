// SPDX-License-Identifier: GPL-3.0-or-later
// Creating the main window's controls at their places.
#include "app/entryfield.h"
#include "app/form1.h"
#include "app/form1_geometry.h"
#include "app/recordselector.h"
#include "chart/channelchart.h"
#include "app/uistyle.h"
#include "decoding/colours.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace varnock {

namespace {

// Builds the main window's controls group by group: each create method makes widgets under a
// parent, puts them at their places from the geometry tables, styles them and stores the pointers
// that the handlers use later. Qt's parent chain owns the widgets, so nothing is deleted here. A
// frame has to exist before its contents, and setTabChain has to follow the create methods, since
// it links widgets from all groups and reads which selector is checked. Controls of one channel
// share its index, in the member arrays and in object names such as Text2_4.
QString indexedName(const char *name, int index) {
  return QStringLiteral("%1_%2").arg(QLatin1StringView(name)).arg(index);
}

using geometry::place;

// Qt passes a parent's font on to its children, so a control placed in the frame needs a font of
// its own where it should not take the caption's.
QGroupBox *createFrame(QWidget *parent, const char *name, const QString &caption,
                       geometry::Twips rect) {
  auto *frame = place(new QGroupBox(caption, parent), QLatin1StringView(name), rect);
  frame->setFont(ui::sansFont(8.25, true));
  ui::setTextColour(frame, ColorFrameCaption);
  frame->setAutoFillBackground(true);
  ui::setBackground(frame, ColorPanel);
  return frame;
}

// Markers share the Text1 name series with the entry fields, so marker.index must stay clear of 0
// to 12 for a lookup by object name to be unambiguous.
QLineEdit *createMarker(QWidget *frame, const geometry::Marker &marker) {
  auto *box = place(new QLineEdit(QLatin1StringView(marker.text), frame),
                    indexedName("Text1", marker.index), marker.rect);
  box->setReadOnly(true);
  box->setFont(ui::fixedsysFont(9));
  ui::setBackground(box, ColorPanel);
  return box;
}

}  // namespace

void Form1::createMenus() {
  QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("MnuFile"));
  QAction *exit = file->addAction(QStringLiteral("E&xit"));
  exit->setObjectName(QStringLiteral("MnuFileExit"));
  connect(exit, &QAction::triggered, this, &Form1::MnuFileExit_Click);
  // An action right in the menu bar, so choosing it opens the window at once with no menu dropping
  // down.
  QAction *info = menuBar()->addAction(QStringLiteral("&Info"));
  info->setObjectName(QStringLiteral("MenuInfo"));
  connect(info, &QAction::triggered, this, &Form1::MenuInfo_Click);
}

void Form1::createPasteArea(QWidget *client) {
  auto *rule = place(new QFrame(client), QStringLiteral("Line1"), geometry::Line1);
  // The rule is just a filled rectangle: without this, a plain child frame would not paint its
  // background colour and the line would not show.
  rule->setAutoFillBackground(true);
  ui::setBackground(rule, ColorFrameCaption);

  m_text3 = place(new QPlainTextEdit(client), QStringLiteral("Text3"), geometry::Text3);
  m_text3->setFont(ui::courierFont(9));
  // A vertical scroll bar only: long lines wrap, since a horizontal bar would hide a
  // third of a box this low. They wrap anywhere: a beacon line fits the width, and looking
  // for word boundaries makes a pasted megabyte without line breaks take half a minute.
  m_text3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_text3->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_text3->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  m_text3->setWordWrapMode(QTextOption::WrapAnywhere);
  m_text3->setTabChangesFocus(true);  // Tab walks on, as everywhere else in the window
  m_text3->setToolTip(
      QStringLiteral("copy and paste the telemetry here - one record per line"));
  // Dropped text would be inserted at the drop point; the box takes typing and pasting.
  m_text3->setAcceptDrops(false);
  ui::setBackground(m_text3, ColorPasteArea);
}

void Form1::createEntryFrame(QWidget *client) {
  m_frame1 = createFrame(client, "Frame1", QStringLiteral("CW Value"), geometry::Frame1);

  // m_markers has room for five, so the geometry table must not hold more.
  for (std::size_t m = 0; m < geometry::Markers.size(); ++m) {
    m_markers[m] = createMarker(m_frame1, geometry::Markers[m]);
  }
  for (ChannelIndex i = 0; i < ChannelCount; ++i) {
    auto *field = place(new EntryField(m_frame1), indexedName("Text1", i), geometry::entryField(i));
    field->setFont(ui::fixedsysFont(9));
    // A longer text is cut to this length even when it comes from setText. Channel 12 is the
    // exception twice over: it takes 11 characters and has the cut number filter off.
    field->setMaxLength(i == 12 ? 11 : 3);
    field->setCutNumberFilter(i != 12);
    ui::setBackground(field, ColorWhite);
    m_text1[std::size_t(i)] = field;
  }

  m_command1 = place(new QPushButton(QStringLiteral("CLR"), m_frame1), QStringLiteral("Command1"),
                     geometry::Command1);
  m_command1->setFont(ui::sansFont(8.25));
}

void Form1::createDataPanel(QWidget *client) {
  m_frame2 = createFrame(client, "Frame2", QStringLiteral("Telemetry Data"), geometry::Frame2);
  // The group is exclusive, so checking one button clears the others; SelectChartChannel relies on
  // that and resets only the value boxes' colours.
  auto *selectors = new QButtonGroup(this);

  for (ChannelIndex i = 0; i < ChannelCount; ++i) {
    const auto &row = geometry::PanelRows[std::size_t(i)];
    const auto slot = std::size_t(i);

    auto *name = place(new QLabel(ChannelName(i), m_frame2), indexedName("Label2", i),
                       geometry::nameLabel(i));
    name->setFont(ui::sansFont(8.25));
    ui::setTextColour(name, ColorLabelText);
    if (row.nameTooltip) name->setToolTip(QLatin1StringView(row.nameTooltip));
    // PlotChannel reads the chart's title from this label and the unit from m_label3, so changing
    // either text changes the chart as well.
    m_label2[slot] = name;

    auto *value = place(new QLineEdit(m_frame2), indexedName("Text2", i), geometry::valueBox(i));
    value->setReadOnly(true);
    // Tab passes the value boxes by, but a click still lets their text be selected and copied.
    value->setFocusPolicy(Qt::ClickFocus);
    value->setFont(ui::sansFont(8.25, i < FirstNumericChannel));
    ui::setBackground(value, ColorPanel);
    m_text2[slot] = value;

    // Channels below this have neither unit nor selector, and their slots in m_label3 and
    // m_option1 stay null; loops over whole arrays must test for that.
    if (i < FirstNumericChannel) continue;

    const QString unitText = ChannelUnit(i);
    // The label's place depends on the unit's exact spelling, so another way of writing mW in
    // ChannelUnit would also change the geometry asked for here.
    auto *unit = place(new QLabel(unitText, m_frame2), indexedName("Label3", i),
                       geometry::unitLabel(i, unitText == u"mW"));
    unit->setFont(ui::sansFont(8.25));
    ui::setTextColour(unit, ColorLabelText);
    m_label3[slot] = unit;

    auto *option = place(new QRadioButton(m_frame2), indexedName("Option1", i),
                         geometry::optionButton(i));
    selectors->addButton(option, i);
    m_option1[slot] = option;
  }
  // setChecked emits toggled but not clicked, and the chart handler listens to clicked, so nothing
  // is plotted at this point, when the chart does not exist yet.
  m_option1[TemperatureChannel]->setChecked(true);
}

void Form1::createChartFrame(QWidget *client) {
  m_frame3 = createFrame(client, "Frame3", QStringLiteral("Chart"), geometry::Frame3);
  // The chart gets the decimal separator at construction, so m_decimalSeparator must be set before
  // this runs.
  m_chart = place(new ChannelChart(m_decimalSeparator, m_frame3), QStringLiteral("MSChart1"),
                  geometry::MSChart1);
  m_chart->setToolTip(QStringLiteral("graphical value"));
}

void Form1::createRecordControls(QWidget *client) {
  // Its maximum starts at 1 so that no reachable position lies outside the store.
  m_hscroll1 = place(new RecordSelector(client), QStringLiteral("HScroll1"), geometry::HScroll1);
  // Lets both Tab and a click reach the selector, which its place in the tab chain depends on.
  m_hscroll1->setFocusPolicy(Qt::StrongFocus);

  m_text4 = place(new QLineEdit(client), QStringLiteral("Text4"), geometry::Text4);
  m_text4->setFrame(false);
  ui::setBackground(m_text4, ColorPanel);

  m_save = place(new QPushButton(QStringLiteral("Save"), client), QStringLiteral("Save"),
                 geometry::Save);
  m_save->setFont(ui::sansFont(8.25, true));
}

void Form1::setTabChain() {
  // The entry row from left to right, the markers, then the rest of the window.
  QList<QWidget *> chain(m_text1.begin(), m_text1.end());
  chain.append(QList<QWidget *>(m_markers.begin(), m_markers.end()));
  chain << m_hscroll1 << m_save << m_text3 << m_text4 << m_chart;
  for (QRadioButton *option : m_option1) {
    if (option) chain << option;
  }
  chain << m_command1;
  // Each call puts the second widget right after the first, so the pairs go from front to back: 0
  // and 1, then 1 and 2, and so on.
  for (qsizetype k = 1; k < chain.size(); ++k) QWidget::setTabOrder(chain[k - 1], chain[k]);

  // The selectors are one tab stop, on the chosen button; arrow keys move within them.
  for (QRadioButton *option : m_option1) {
    if (!option) continue;
    auto updatePolicy = [option](bool checked) {
      option->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
    };
    // toggled reports later changes only, so the starting state is applied by hand. When the
    // choice then moves from channel 4 to 7, both buttons toggle: 4 drops out of the tab order and
    // 7 enters it.
    updatePolicy(option->isChecked());
    connect(option, &QRadioButton::toggled, option, updatePolicy);
  }
}

}  // namespace varnock
