// SPDX-License-Identifier: GPL-3.0-or-later
// Building the History window's controls.
#include "app/history/historywindow.h"
#include "app/history/passlistmodel.h"
#include "app/shared/accessibleinterfaces.h"
#include "app/shared/screenreadernotice.h"
#include "decoding/channels.h"
#include "widgets/timechart.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace varnock {

namespace {

/// The range box's entries, in the order of HistoryWindow::Range.
const QStringList RangeNames = {
    QStringLiteral("This pass"),   QStringLiteral("Its day"),    QStringLiteral("Its week"),
    QStringLiteral("Its 30 days"), QStringLiteral("Everything"), QStringLiteral("From and to"),
};

// The box works in UTC, so its value turns into the archive's milliseconds and back with no local
// offset. The spoken name carries "UTC" because the visible label beside the box does not.
QDateTimeEdit *timeBox(QWidget *parent, const QString &name, const QString &spoken) {
  auto *box = new QDateTimeEdit(parent);
  box->setObjectName(name);
  box->setTimeSpec(Qt::UTC);
  box->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  box->setAccessibleName(spoken);
  return box;
}

}  // namespace

// The controls come first, as layOut() needs all of them. The handlers connected on the way use
// the timers and the notice made further down, so no step before those may change a control once
// it is connected.
void HistoryWindow::buildControls() {
  QWidget *rangeRow = createRangeControls();
  createChannelList();
  createChart();
  createPassList();
  m_status = new QLabel(this);
  m_status->setObjectName(QStringLiteral("HistoryStatus"));
  // Lets the user select and copy the text, which can hold the archive's path.
  m_status->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  m_notice = new ScreenReaderNotice(this);
  m_describeTimer = new QTimer(this);
  // Each start begins the 250 ms again: view changes at 0, 100 and 200 ms give one summary, at 450
  // ms, instead of one for each step of a drag.
  m_describeTimer->setSingleShot(true);
  m_describeTimer->setInterval(250);
  connect(m_describeTimer, &QTimer::timeout, this, &HistoryWindow::describeChart);
  m_reloadTimer = new QTimer(this);
  // The same waiting for stored records, with a full second of quiet before the archive is read
  // again.
  m_reloadTimer->setSingleShot(true);
  m_reloadTimer->setInterval(1000);
  connect(m_reloadTimer, &QTimer::timeout, this, &HistoryWindow::reload);
  layOut(rangeRow);
}

QWidget *HistoryWindow::createRangeControls() {
  auto *row = new QWidget(this);
  auto *rangeLabel = new QLabel(QStringLiteral("&Show:"), row);
  m_rangeBox = new QComboBox(row);
  m_rangeBox->setObjectName(QStringLiteral("RangeBox"));
  m_rangeBox->addItems(RangeNames);
  // The entry's index is the Range's number. A filled box stands on entry 0, so the starting
  // range, Everything, is set as entry 4.
  m_rangeBox->setCurrentIndex(int(m_range));
  rangeLabel->setBuddy(m_rangeBox);
  // activated comes only from the user's choice, not from setCurrentIndex, so the code can move
  // the box to match the view without starting rangeChosen().
  connect(m_rangeBox, &QComboBox::activated, this, &HistoryWindow::rangeChosen);

  auto *fromLabel = new QLabel(QStringLiteral("&From:"), row);
  m_from = timeBox(row, QStringLiteral("FromTime"), QStringLiteral("From, UTC"));
  fromLabel->setBuddy(m_from);
  auto *toLabel = new QLabel(QStringLiteral("&To:"), row);
  m_to = timeBox(row, QStringLiteral("ToTime"), QStringLiteral("To, UTC"));
  toLabel->setBuddy(m_to);
  // Unlike activated, dateTimeChanged also comes when code sets the box; m_showingDates tells
  // datesEdited() which it was.
  for (QDateTimeEdit *box : {m_from, m_to}) {
    connect(box, &QDateTimeEdit::dateTimeChanged, this, &HistoryWindow::datesEdited);
  }
  auto *utc = new QLabel(QStringLiteral("UTC"), row);

  m_exportButton = new QPushButton(QStringLiteral("&Export CSV…"), row);
  m_exportButton->setObjectName(QStringLiteral("ExportCsv"));
  m_exportButton->setAccessibleDescription(
      QStringLiteral("Writes the records of the stretch shown, every channel in its units"));
  connect(m_exportButton, &QPushButton::clicked, this, &HistoryWindow::chooseCsvFile);
  m_pngButton = new QPushButton(QStringLiteral("Save &PNG…"), row);
  m_pngButton->setObjectName(QStringLiteral("SavePng"));
  m_pngButton->setAccessibleDescription(QStringLiteral("Saves the chart as a picture"));
  connect(m_pngButton, &QPushButton::clicked, this, &HistoryWindow::choosePngFile);

  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(rangeLabel);
  layout->addWidget(m_rangeBox);
  layout->addSpacing(12);
  layout->addWidget(fromLabel);
  layout->addWidget(m_from);
  layout->addWidget(toLabel);
  layout->addWidget(m_to);
  layout->addWidget(utc);
  // Takes the spare width, which keeps the two file buttons at the right end.
  layout->addStretch(1);
  layout->addWidget(m_exportButton);
  layout->addWidget(m_pngButton);
  return row;
}

// Each row carries its channel number as user data, since rows start at 0 and channels at
// FirstNumericChannel. Readers of the list take the number from there, not from the row.
void HistoryWindow::createChannelList() {
  m_channelList = new QListWidget(this);
  m_channelList->setObjectName(QStringLiteral("ChannelList"));
  m_channelList->setAccessibleName(QStringLiteral("Channels to chart"));
  for (ChannelIndex k = FirstNumericChannel; k < ChannelCount; ++k) {
    auto *item = new QListWidgetItem(
        QStringLiteral("%1 (%2)").arg(ChannelName(k).trimmed(), ChannelUnit(k)), m_channelList);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(m_channels.contains(k) ? Qt::Checked : Qt::Unchecked);
    item->setData(Qt::UserRole, k);
  }
  m_channelList->setCurrentRow(0);
  // Connected after the rows are filled. Setting an item's flags or check also emits itemChanged,
  // and channelToggled() would then replace m_channels from a half-filled list. The row is passed
  // on so that a refused channel can be unchecked.
  connect(m_channelList, &QListWidget::itemChanged, this,
          [this](QListWidgetItem *item) { channelToggled(m_channelList->row(item)); });
}

void HistoryWindow::createChart() {
  m_chart = new TimeChart(m_decimalSeparator, this);
  m_chart->setObjectName(QStringLiteral("HistoryChart"));
  m_chart->setAccessibleName(QStringLiteral("History chart"));
  UseOwnAccessibleInterface(m_chart);
  // The chart asks with a trace number and a record index; tipText() checks both against what is
  // loaded now.
  m_chart->setTipText([this](int trace, std::size_t index) { return tipText(trace, index); });
  // A view moved in the chart turns the range into "From and to" and updates the two boxes.
  connect(m_chart, &TimeChart::viewChanged, this, &HistoryWindow::viewMoved);
}

void HistoryWindow::createPassList() {
  m_passModel = new PassListModel(this);
  // Looks at m_archive on each call, because load() replaces it. No archive, a failed query and a
  // pass without an elevation all come out as no value.
  m_passModel->setHighestElevation([this](const archive::Pass &pass) -> std::optional<double> {
    if (!m_archive) return std::nullopt;
    const auto highest = m_archive->highestElevation(pass.firstMs, pass.lastMs);
    if (archive::ProblemIn(highest)) return std::nullopt;
    return std::get<std::optional<double>>(highest);
  });
  m_passList = new QTableView(this);
  m_passList->setObjectName(QStringLiteral("PassList"));
  m_passList->setAccessibleName(QStringLiteral("Passes"));
  m_passList->setModel(m_passModel);
  m_passList->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_passList->setSelectionMode(QAbstractItemView::SingleSelection);
  m_passList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_passList->verticalHeader()->hide();
  // The row height follows the font: a font 16 pixels high gives rows of 22.
  m_passList->verticalHeader()->setDefaultSectionSize(m_passList->fontMetrics().height() + 6);
  m_passList->horizontalHeader()->setStretchLastSection(true);
  // Tab leaves the table for the next control instead of walking through its cells, as the tab
  // order set in layOut() expects.
  m_passList->setTabKeyNavigation(false);
  // The selection model exists only once setModel() has run, and another setModel() would bring a
  // new one without this connection.
  connect(m_passList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &HistoryWindow::passChosen);
}

// The labels' buddies give the lists their shortcut keys. The window's letters are S, F, T, E, P,
// H and A; a new label or button needs one that is still free.
void HistoryWindow::layOut(QWidget *rangeRow) {
  auto *channelsLabel = new QLabel(QStringLiteral("C&hannels:"), this);
  channelsLabel->setBuddy(m_channelList);
  auto *side = new QWidget(this);
  auto *sideLayout = new QVBoxLayout(side);
  sideLayout->setContentsMargins(0, 0, 0, 0);
  sideLayout->addWidget(channelsLabel);
  sideLayout->addWidget(m_channelList);

  auto *splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(side);
  splitter->addWidget(m_chart);
  // Pane 1 is the chart: it takes the extra width when the window grows, and the list keeps its
  // own. The starting sizes add up to the window's 1000.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({230, 770});

  auto *passesLabel = new QLabel(QStringLiteral("P&asses:"), this);
  passesLabel->setBuddy(m_passList);
  m_passList->setMinimumHeight(150);

  auto *layout = new QVBoxLayout(centralWidget());
  layout->addWidget(rangeRow);
  // Spare height is shared three to one between the chart and the passes.
  layout->addWidget(splitter, 3);
  layout->addWidget(passesLabel);
  layout->addWidget(m_passList, 1);
  layout->addWidget(m_status);

  // Each call puts its second widget after its first, so the calls form a chain in reading order.
  // A new control has to be linked in at its place.
  setTabOrder(m_rangeBox, m_from);
  setTabOrder(m_from, m_to);
  setTabOrder(m_to, m_exportButton);
  setTabOrder(m_exportButton, m_pngButton);
  setTabOrder(m_pngButton, m_channelList);
  setTabOrder(m_channelList, m_chart);
  setTabOrder(m_chart, m_passList);
}

}  // namespace varnock
