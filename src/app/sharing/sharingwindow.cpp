// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/sharing/sharingwindow.h"

#include "app/shared/archivekeeper.h"
#include "app/shared/sharer.h"
#include "app/sharing/sharelistmodel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace varnock {

namespace {

/// The state box's entries: every record, or those of one state.
const QList<std::pair<QString, std::optional<archive::ShareState>>> Shows = {
    {QStringLiteral("All records"), std::nullopt},
    {QStringLiteral("Waiting"), archive::ShareState::Waiting},
    {QStringLiteral("Refused"), archive::ShareState::Refused},
    {QStringLiteral("Sent"), archive::ShareState::Sent},
    {QStringLiteral("Not sent"), archive::ShareState::Held},
};

}  // namespace

// The order matters: buildControls() puts its layout on the central widget, and reload() writes to
// the labels, the box and the model that buildControls() makes. Qt::Window keeps this a window of
// its own although it has an owner.
SharingWindow::SharingWindow(ArchiveKeeper *keeper, Sharer *sharer, QWidget *owner)
    : QMainWindow(owner, Qt::Window), m_keeper(keeper), m_sharer(sharer) {
  setObjectName(QStringLiteral("SharingWindow"));
  setWindowTitle(QStringLiteral("Sharing"));
  setCentralWidget(new QWidget(this));
  buildControls();
  connect(m_sharer, &Sharer::changed, this, &SharingWindow::reload);
  resize(900, 480);
  reload();
}

void SharingWindow::buildControls() {
  m_state = new QLabel(this);
  m_state->setObjectName(QStringLiteral("SharingState"));
  m_state->setWordWrap(true);
  m_state->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  m_counts = new QLabel(this);
  m_counts->setObjectName(QStringLiteral("SharingCounts"));

  auto *showLabel = new QLabel(QStringLiteral("&Show:"), this);
  m_showBox = new QComboBox(this);
  m_showBox->setObjectName(QStringLiteral("SharingShow"));
  // Added in the order of Shows, so that the box's index is also the index into that list;
  // reload() depends on it.
  for (const auto &show : Shows) m_showBox->addItem(show.first);
  showLabel->setBuddy(m_showBox);
  // The activated signal comes from the user's choice only, not from a change made in code.
  connect(m_showBox, &QComboBox::activated, this, &SharingWindow::reload);
  m_sendNow = new QPushButton(QStringLiteral("Send &now"), this);
  m_sendNow->setObjectName(QStringLiteral("SendNow"));
  m_sendNow->setAccessibleDescription(
      QStringLiteral("Sends what waits without waiting for the next try"));
  // The pass begins after the sharer's short delay, not at the click itself. It does not wait for
  // the retry timer, whose pause may have grown to half an hour. While a pass is running or
  // already due, the click changes nothing.
  connect(m_sendNow, &QPushButton::clicked, m_sharer, &Sharer::sendSoon);
  m_sendAgain = new QPushButton(QStringLiteral("Send refused &again"), this);
  m_sendAgain->setObjectName(QStringLiteral("SendRefusedAgain"));
  m_sendAgain->setAccessibleDescription(
      QStringLiteral("Sends the refused records once more, after what the server said was mended"));
  connect(m_sendAgain, &QPushButton::clicked, m_sharer, &Sharer::sendRefusedAgain);

  m_model = new ShareListModel(this);
  m_list = new QTableView(this);
  m_list->setObjectName(QStringLiteral("ShareList"));
  m_list->setAccessibleName(QStringLiteral("Records shared"));
  // The model has to be set before the column widths below: until then the header has no sections
  // to resize.
  m_list->setModel(m_model);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->setWordWrap(false);
  m_list->verticalHeader()->hide();
  // One height for all rows, taken from the font, so none has to be measured by its contents.
  m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
  m_list->horizontalHeader()->setStretchLastSection(true);
  m_list->setColumnWidth(ShareListModel::Utc, 170);
  m_list->setColumnWidth(ShareListModel::State, 80);
  m_list->setColumnWidth(ShareListModel::Tries, 50);
  // Tab leaves the table for the next control instead of stepping through its cells, which could
  // be thousands; the arrow keys move inside it.
  m_list->setTabKeyNavigation(false);

  auto *row = new QHBoxLayout;
  row->addWidget(showLabel);
  row->addWidget(m_showBox);
  row->addStretch(1);
  row->addWidget(m_sendNow);
  row->addWidget(m_sendAgain);
  // The label's buddy gives the table a shortcut, Alt+R, as the "Show" label does for the box.
  auto *listLabel = new QLabel(QStringLiteral("&Records:"), this);
  listLabel->setBuddy(m_list);
  auto *layout = new QVBoxLayout(centralWidget());
  layout->addWidget(m_state);
  layout->addLayout(row);
  layout->addWidget(listLabel);
  layout->addWidget(m_list, 1);
  layout->addWidget(m_counts);
  setTabOrder(m_showBox, m_sendNow);
  setTabOrder(m_sendNow, m_sendAgain);
  setTabOrder(m_sendAgain, m_list);
}

// Fills the whole window from the sharer and the queue. It runs at each Sharer::changed and each
// choice in the state box, and keeps nothing from one run to the next but what the widgets show.
void SharingWindow::reload() {
  QString state = m_sharer->whyNotSharing();
  if (state.isEmpty()) {
    // One arg() call for both texts, so that an escape such as "%20" in the address is not taken
    // for a placeholder.
    state = QStringLiteral("Sharing is on: each record stored goes to %1 as %2.")
                .arg(m_sharer->settings().address, m_sharer->settings().callsign);
  }
  if (!m_sharer->statusText().isEmpty()) state += u' ' + m_sharer->statusText();
  m_state->setText(state);
  // The button follows the reason: with one given there is no stamp, and sendSoon() would do
  // nothing.
  m_sendNow->setEnabled(m_sharer->whyNotSharing().isEmpty());
  archive::Archive *archive = m_keeper->archiveForSharing();
  if (!archive) {
    m_counts->setText(QStringLiteral("The archive cannot be read: %1")
                          .arg(m_keeper->problem() ? m_keeper->problem()->message() : QString()));
    // With no archive the table is emptied, so that it does not show rows that nothing stands
    // behind. A failed read further down leaves the earlier rows in place instead.
    m_model->setEntries({});
    return;
  }
  archive::ShareQueue queue(*archive, {});
  // An index outside Shows, such as -1 for no choice, gives a default pair whose state is empty,
  // the same as "All records".
  const auto entries = queue.latest(Shows.value(m_showBox->currentIndex()).second, MostRows);
  // The counts take no state, so they do not follow the box: with "Refused" chosen, the line below
  // still tells how many were sent.
  const auto counts = queue.counts();
  if (archive::Failed(entries) || archive::Failed(counts)) {
    m_counts->setText(QStringLiteral("The archive cannot be read just now."));
    return;
  }
  // Both results were checked for failure above; std::get would throw on one that held a problem.
  m_model->setEntries(std::get<QList<archive::ShareEntry>>(entries));
  const auto &c = std::get<archive::ShareCounts>(counts);
  m_counts->setText(QStringLiteral("In the archive: %1 sent, %2 waiting, %3 refused, %4 not sent.")
                        .arg(c.sent)
                        .arg(c.waiting)
                        .arg(c.refused)
                        .arg(c.held));
  m_sendAgain->setEnabled(c.refused > 0);
}

}  // namespace varnock
