// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mainwindow/addtoarchivedialog.h"

#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace varnock {

namespace {
/// XW-1 was launched in 2009: nothing was received from it before.
const QDateTime Earliest(QDate(2009, 11, 1), QTime(0, 0), Qt::UTC);
}  // namespace

// Builds two independent questions. Radio buttons with the same parent exclude each other, so each
// set must stay a child of its own group box; under one parent, choosing a time would undo the
// choice of records.
AddToArchiveDialog::AddToArchiveDialog(int records, int shown, QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AddToArchiveDialog"));
  setWindowTitle(QStringLiteral("Add to Archive"));

  auto *which = new QGroupBox(QStringLiteral("Records"), this);
  m_all = new QRadioButton(records == 1
                               ? QStringLiteral("The &record of the paste area")
                               : QStringLiteral("All %1 &records of the paste area").arg(records),
                           which);
  m_all->setObjectName(QStringLiteral("AllRecords"));
  m_shown = new QRadioButton(QStringLiteral("Only record #%1, on &show").arg(shown), which);
  m_shown->setObjectName(QStringLiteral("ShownRecord"));
  // With one record both answers would mean the same, and shown is 0 when none is on show. So 5
  // records with number 3 shown enable the button, while 1 record with number 1 shown does not.
  m_shown->setEnabled(shown > 0 && records > 1);
  m_all->setChecked(true);
  auto *whichLayout = new QVBoxLayout(which);
  whichLayout->addWidget(m_all);
  whichLayout->addWidget(m_shown);

  auto *when = new QGroupBox(QStringLiteral("Received"), this);
  m_now = new QRadioButton(QStringLiteral("&Now"), when);
  m_now->setObjectName(QStringLiteral("ReceivedNow"));
  m_at = new QRadioButton(QStringLiteral("&At this time (UTC):"), when);
  m_at->setObjectName(QStringLiteral("ReceivedAt"));
  m_time = new QDateTimeEdit(QDateTime::currentDateTimeUtc(), when);
  m_time->setObjectName(QStringLiteral("ReceivedTime"));
  // The edit works in local time by default; this makes its digits UTC, as the label beside it
  // says.
  m_time->setTimeSpec(Qt::UTC);
  m_time->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  m_time->setDateTimeRange(Earliest, QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC));
  m_time->setAccessibleName(QStringLiteral("Time received, UTC"));
  // toggled fires only on a change, so the starting state is set by hand to match "Not known",
  // checked below. From then on the connection enables the field when its button is chosen and
  // disables it when another is.
  m_time->setEnabled(false);
  m_unknown = new QRadioButton(QStringLiteral("Not &known"), when);
  m_unknown->setObjectName(QStringLiteral("ReceivedUnknown"));
  m_unknown->setChecked(true);
  connect(m_at, &QRadioButton::toggled, m_time, &QWidget::setEnabled);
  auto *whenLayout = new QVBoxLayout(when);
  whenLayout->addWidget(m_now);
  auto *atRow = new QHBoxLayout;
  atRow->addWidget(m_at);
  atRow->addWidget(m_time);
  whenLayout->addLayout(atRow);
  whenLayout->addWidget(m_unknown);

  auto *note =
      new QLabel(QStringLiteral("Records heard in sound keep the time they were heard. A record "
                                "already in the archive is not added again."),
                 this);
  note->setWordWrap(true);

  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Only the label changes: the button keeps its accept role, so pressing it still emits accepted.
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Add"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(which);
  layout->addWidget(when);
  layout->addWidget(note);
  layout->addWidget(buttons);
}

// Reads the buttons as they stand and does not tell whether the dialog was accepted; the caller
// takes that from the dialog's result.
AddToArchiveDialog::Choice AddToArchiveDialog::choice() const {
  Choice choice;
  choice.all = m_all->isChecked();
  choice.when = m_now->isChecked() ? When::Now : m_at->isChecked() ? When::At : When::Unknown;
  // Filled in whatever the answer, so look at when first. The field starts at the time the dialog
  // was built and does not tick on: for Now it is not the moment Add was pressed.
  choice.at = m_time->dateTime().toUTC();
  return choice;
}

}  // namespace varnock
