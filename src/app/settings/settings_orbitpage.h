// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The station and orbit as a page of the Settings dialog.

#include "app/settings/settingspage.h"

namespace varnock {

class OrbitState;
class StationOrbitPage;

class OrbitPage : public SettingsPage {
  Q_OBJECT

 public:
  explicit OrbitPage(OrbitState *state, QWidget *parent = nullptr);

  QString title() const override { return QStringLiteral("Station and orbit"); }
  bool acceptable(QString &problem) const override;
  void apply() override;
  /// The station as the page holds it now, applied or not.
  QString stationText() const;

 private:
  OrbitState *m_state;
  StationOrbitPage *m_page = nullptr;
};

}  // namespace varnock
