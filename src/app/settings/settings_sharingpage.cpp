// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/settings_sharingpage.h"

#include "app/shared/sharer.h"
#include "net/sidsclient.h"
#include "orbit/station.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace varnock {

// Edits the sharer's settings and its API token, which travel by separate ways: the settings go
// over as one value in apply(), the token through setToken() and forgetToken(). The controls must
// be created before they are laid out, and the note under the token box follows the sharer's
// tokenChanged signal. The station is not edited here but fetched through the callback when the
// page is checked. The sharer is used through a plain pointer and must outlive the page.
SharingPage::SharingPage(Sharer *sharer, std::function<QString()> station, QWidget *parent)
    : SettingsPage(parent), m_sharer(sharer), m_station(std::move(station)) {
  setObjectName(QStringLiteral("SharingPage"));
  createControls();
  layOutControls();
  connect(m_sharer, &Sharer::tokenChanged, this, &SharingPage::showTokenNote);
}

void SharingPage::createControls() {
  const sharing::ShareSettings &settings = m_sharer->settings();
  m_enabled =
      new QCheckBox(QStringLiteral("S&hare every record stored with a telemetry database"), this);
  m_enabled->setObjectName(QStringLiteral("ShareRecords"));
  m_enabled->setChecked(settings.enabled);
  m_callsign = new QLineEdit(settings.callsign, this);
  m_callsign->setObjectName(QStringLiteral("ShareCallsign"));
  m_callsign->setAccessibleName(QStringLiteral("Call sign"));
  m_callsign->setPlaceholderText(QStringLiteral("PA3XYZ"));
  m_address = new QLineEdit(settings.address, this);
  m_address->setObjectName(QStringLiteral("ShareAddress"));
  m_address->setAccessibleName(QStringLiteral("Server address"));
  m_address->setMinimumWidth(360);
  m_withGaps =
      new QCheckBox(QStringLiteral("Also records with &groups not read (??? for each)"), this);
  m_withGaps->setObjectName(QStringLiteral("ShareWithGaps"));
  m_withGaps->setChecked(settings.withGaps);
  m_token = new QLineEdit(this);
  m_token->setObjectName(QStringLiteral("ShareToken"));
  m_token->setAccessibleName(QStringLiteral("API token"));
  m_token->setEchoMode(QLineEdit::Password);
  // The box starts empty even when a token is kept; only this placeholder tells the two cases
  // apart, and the token itself is not shown.
  m_token->setPlaceholderText(m_sharer->hasToken()
                                  ? QStringLiteral("kept; type another to replace it")
                                  : QStringLiteral("none; SatNOGS DB takes frames without one"));
  m_tokenNote = new QLabel(m_sharer->tokenNote(), this);
  m_tokenNote->setObjectName(QStringLiteral("ShareTokenNote"));
  m_tokenNote->setWordWrap(true);
  m_whatGoes = new QLabel(
      QStringLiteral("Each record with a UTC goes as it was heard: the beacon line, its time, "
                     "your call sign and the station's place, and where the satellite was when "
                     "that is known. Nothing leaves this machine while this is off; what waits "
                     "stays in the archive."),
      this);
  m_whatGoes->setWordWrap(true);
}

void SharingPage::layOutControls() {
  auto *forget = new QPushButton(QStringLiteral("&Forget the token"), this);
  forget->setObjectName(QStringLiteral("ForgetToken"));
  // Acts at the click rather than in apply(), so Cancel does not hold it back. The box is cleared
  // too, or a token typed there would be set by a later apply().
  connect(forget, &QPushButton::clicked, this, [this] {
    m_token->clear();
    m_sharer->forgetToken();
  });
  auto *tokenRow = new QHBoxLayout;
  tokenRow->addWidget(m_token, 1);
  tokenRow->addWidget(forget);
  auto *form = new QFormLayout(this);
  form->addRow(m_enabled);
  form->addRow(QStringLiteral("&Call sign:"), m_callsign);
  form->addRow(QStringLiteral("Ser&ver:"), m_address);
  form->addRow(QString(), m_withGaps);
  form->addRow(QStringLiteral("API &token:"), tokenRow);
  form->addRow(QString(), m_tokenNote);
  form->addRow(m_whatGoes);
}

// With sharing off nothing is checked, so half-filled fields do not block OK, though apply() still
// hands them over. With it on, the first check that fails fills `problem` and ends the search.
bool SharingPage::acceptable(QString &problem) const {
  if (!m_enabled->isChecked()) return true;
  if (!sharing::CallsignFrom(m_callsign->text(), problem)) return false;
  // Asked anew at each check, so a station just typed on the other page counts before it is
  // applied. The callback must be set: calling an empty std::function throws.
  const QString station = m_station();
  if (station.isEmpty()) {
    problem = QStringLiteral(
        "sharing needs the station's place: set it on the Station and "
        "orbit page");
    return false;
  }
  if (!orbit::ParseStation(station, problem)) return false;
  if (const auto why = sharing::WhyNotShareAddress(m_address->text())) {
    problem = *why;
    return false;
  }
  // A blank box does not mean no token: with one kept by the sharer, a box holding only spaces
  // still gives true. The check below gets just the word "set" or an empty string, not the token.
  const bool token = !m_token->text().trimmed().isEmpty() || m_sharer->hasToken();
  if (const auto why = net::SidsClient::WhyTokenMayNotGo(
          QUrl(m_address->text().trimmed()), token ? QStringLiteral("set") : QString())) {
    problem = *why;
    return false;
  }
  return true;
}

// The call sign is stored trimmed and in capitals, so " pa3xyz " becomes "PA3XYZ".
void SharingPage::apply() {
  sharing::ShareSettings settings;
  settings.enabled = m_enabled->isChecked();
  settings.callsign = m_callsign->text().trimmed().toUpper();
  settings.address = m_address->text().trimmed();
  settings.withGaps = m_withGaps->isChecked();
  const QString token = m_token->text().trimmed();
  m_token->clear();  // held no longer than needed
  // An empty box leaves the kept token alone; removing it is the Forget button's work. A new token
  // is handed over before the settings, so it is in place when they arrive.
  if (!token.isEmpty()) m_sharer->setToken(token);
  m_sharer->setSettings(settings);
}

void SharingPage::showTokenNote(const QString &note) { m_tokenNote->setText(note); }

}  // namespace varnock
