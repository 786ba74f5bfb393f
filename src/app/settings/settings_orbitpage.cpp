// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/settings_orbitpage.h"

#include "app/settings/stationorbitpage.h"
#include "app/shared/orbitstate.h"

#include <QVBoxLayout>

namespace varnock {

// Wraps a StationOrbitPage as a settings page, filled from the remembered settings and asked for
// its values again on apply.
OrbitPage::OrbitPage(OrbitState *state, QWidget *parent) : SettingsPage(parent), m_state(state) {
  setObjectName(QStringLiteral("OrbitPage"));
  m_page = new StationOrbitPage(this);
  m_page->load(OrbitSettings::Load());
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_page);
}

QString OrbitPage::stationText() const { return m_page->settings().station; }

bool OrbitPage::acceptable(QString &problem) const { return m_page->isAcceptable(problem); }

// Saves before reloading, so that a reload that reads the remembered settings finds the new ones.
void OrbitPage::apply() {
  m_page->settings().save();
  m_state->reload();
}

}  // namespace varnock
