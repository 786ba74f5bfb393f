// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The sharing page of the Settings dialog: whether records go to a telemetry database,
// under which call sign, to which address, with or without gaps, and the API token.

#include "app/settings/settingspage.h"

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace varnock {

class Sharer;

class SharingPage : public SettingsPage {
  Q_OBJECT

 public:
  /// `station` gives the station's place as it stands on the dialog's other page.
  SharingPage(Sharer *sharer, std::function<QString()> station, QWidget *parent = nullptr);

  QString title() const override { return QStringLiteral("Sharing"); }
  bool acceptable(QString &problem) const override;
  void apply() override;

 private:
  void createControls();
  void layOutControls();
  void showTokenNote(const QString &note);

  Sharer *m_sharer;
  std::function<QString()> m_station;
  QCheckBox *m_enabled = nullptr;
  QLineEdit *m_callsign = nullptr;
  QLineEdit *m_address = nullptr;
  QCheckBox *m_withGaps = nullptr;
  QLineEdit *m_token = nullptr;
  QLabel *m_tokenNote = nullptr;
  QLabel *m_whatGoes = nullptr;
};

}  // namespace varnock
