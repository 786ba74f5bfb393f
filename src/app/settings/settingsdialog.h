// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// File > Settings…: what the user sets, a page a subject, remembered between runs. Each
// page is a SettingsPage of its own (settings_archivepage.h and those beside it).

#include <QDialog>
#include <QList>

class QListWidget;
class QStackedWidget;

namespace varnock {

class SettingsPage;

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit SettingsDialog(QWidget *parent = nullptr);

  /// Adds a page, in the list's order; the dialog owns it.
  void addPage(SettingsPage *page);
  /// Shows the page of that title.
  void showPage(const QString &title);

  void accept() override;

 private:
  QListWidget *m_subjects = nullptr;
  QStackedWidget *m_pages = nullptr;
  QList<SettingsPage *> m_added;
};

}  // namespace varnock
