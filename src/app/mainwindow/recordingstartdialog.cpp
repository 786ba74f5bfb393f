// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mainwindow/recordingstartdialog.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnock {

// Asks when a recording began, offering its own start if it has one and otherwise today's midnight
// in UTC, left unticked. The tick box decides whether the time counts: it enables the field, and
// start() returns nothing while it is off. Both accessors read the live controls, so accepting the
// dialog stores nothing extra.
RecordingStartDialog::RecordingStartDialog(const QString &name,
                                           const std::optional<QDateTime> &ownStart,
                                           const QString &source, QWidget *parent)
    : QDialog(parent), m_ownStart(ownStart) {
  setObjectName(QStringLiteral("RecordingStart"));
  setWindowTitle(QStringLiteral("Open Recording"));
  // The three values go into one arg() call, so a "%2" inside the name is not taken for a
  // placeholder.
  const QString said =
      ownStart ? QStringLiteral("%1 says it began at %2 UTC (from %3).")
                     .arg(name, ownStart->toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                          source)
               : QStringLiteral("%1 does not say when it began.").arg(name);
  auto *question = new QLabel(said + QStringLiteral(" Records get their UTC time from the "
                                                    "start: change it if it is wrong."),
                              this);
  question->setWordWrap(true);

  m_known = new QCheckBox(QStringLiteral("&Began at (UTC):"), this);
  m_known->setObjectName(QStringLiteral("StartKnown"));
  m_known->setChecked(ownStart.has_value());
  m_startEdit = new QDateTimeEdit(this);
  m_startEdit->setObjectName(QStringLiteral("StartTime"));
  m_startEdit->setAccessibleName(QStringLiteral("Began at, UTC"));
  m_startEdit->setTimeSpec(Qt::UTC);
  m_startEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  // An invalid QTime beside a valid date makes QDateTime use 00:00:00.
  m_startEdit->setDateTime(
      ownStart ? ownStart->toUTC()
               : QDateTime(QDateTime::currentDateTimeUtc().date(), QTime(), Qt::UTC));
  // Set by hand because the box got its state before the connection below existed.
  m_startEdit->setEnabled(m_known->isChecked());
  connect(m_known, &QCheckBox::toggled, m_startEdit, &QWidget::setEnabled);
  auto *row = new QHBoxLayout;
  row->addWidget(m_known);
  row->addWidget(m_startEdit, 1);

  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  buttons->button(QDialogButtonBox::Open)->setDefault(true);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(question);
  layout->addLayout(row);
  layout->addWidget(buttons);
  setMinimumWidth(420);
}

std::optional<QDateTime> RecordingStartDialog::start() const {
  // The field still holds a time when the box is off, so the box is asked first.
  if (!m_known->isChecked()) return std::nullopt;
  return m_startEdit->dateTime().toUTC();
}

// Optionals compare by presence first: two empty ones are equal, one empty and one set differ. Two
// set times compare as instants, whatever their time zone.
bool RecordingStartDialog::overridesOwnStart() const { return start() != m_ownStart; }

}  // namespace varnock
