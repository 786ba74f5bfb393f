// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The archive's page of the Settings dialog: whether what is heard is stored, and where.

#include "app/settings/settingspage.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace varnock {

class ArchiveKeeper;

class ArchivePage : public SettingsPage {
  Q_OBJECT

 public:
  explicit ArchivePage(ArchiveKeeper *keeper, QWidget *parent = nullptr);

  QString title() const override { return QStringLiteral("Archive"); }
  void apply() override;

 private:
  void chooseFile();

  ArchiveKeeper *m_keeper;
  QCheckBox *m_storing = nullptr;
  QLineEdit *m_file = nullptr;
};

}  // namespace varnock
