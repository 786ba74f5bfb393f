// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/settingsdialog.h"

#include "app/settings/settingspage.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace varnock {

// Shows a list of subjects beside a stack of pages and applies the pages together on OK. The list
// row, the stack index and the position in m_added are the same number for a page, so pages must
// be added through addPage() alone. Cancel closes the dialog without calling apply() on a page.
SettingsDialog::SettingsDialog(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SettingsDialog"));
  setWindowTitle(QStringLiteral("Settings"));

  m_subjects = new QListWidget(this);
  m_subjects->setObjectName(QStringLiteral("SettingsSubjects"));
  m_subjects->setAccessibleName(QStringLiteral("Subjects"));
  m_subjects->setMaximumWidth(140);
  m_pages = new QStackedWidget(this);
  connect(m_subjects, &QListWidget::currentRowChanged, m_pages, &QStackedWidget::setCurrentIndex);

  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto *row = new QHBoxLayout;
  row->addWidget(m_subjects);
  row->addWidget(m_pages, 1);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(row, 1);
  layout->addWidget(buttons);
}

void SettingsDialog::addPage(SettingsPage *page) {
  m_added.append(page);
  // The stack becomes the page's parent and deletes it with the dialog; m_added only refers to it.
  m_pages->addWidget(page);
  m_subjects->addItem(page->title());
  // The current row is -1 until one is chosen, so the first page added is the one shown at the
  // start.
  if (m_subjects->currentRow() < 0) m_subjects->setCurrentRow(0);
}

void SettingsDialog::showPage(const QString &title) {
  for (qsizetype i = 0; i < m_added.size(); ++i) {
    if (m_added[i]->title() == title) m_subjects->setCurrentRow(int(i));
  }
}

void SettingsDialog::accept() {
  // Nothing is applied while a page holds what cannot be: that page is shown, with why.
  for (SettingsPage *page : std::as_const(m_added)) {
    QString problem;
    if (page->acceptable(problem)) continue;
    showPage(page->title());
    // Pages give the reason as a bare clause: "sharing needs…" is shown as "Sharing needs…" with a
    // full stop added.
    QMessageBox::warning(this, page->title(), problem.left(1).toUpper() + problem.mid(1) + u'.');
    return;
  }
  // A loop of its own, entered only once every page has passed; applying inside the first loop
  // could leave earlier pages applied when a later one fails.
  for (SettingsPage *page : std::as_const(m_added)) page->apply();
  QDialog::accept();
}

}  // namespace varnock
