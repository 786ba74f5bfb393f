// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/stationorbitpage.h"

#include "orbit/station.h"

#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QUrl>

namespace varnock {

// Edits an OrbitSettings in widgets: load() fills them, settings() reads them back, and
// isAcceptable() judges what settings() would return. The widgets hold the only copy of the
// values, so nothing is remembered until a caller saves the result. Controls must be created
// before they are laid out or loaded, as both steps use their pointers. Signals keep the line
// under the station and the enabled boxes in step with the input.
StationOrbitPage::StationOrbitPage(QWidget *parent) : QWidget(parent) {
  createControls();
  layOutControls();
  load(OrbitSettings{});
}

void StationOrbitPage::createControls() {
  m_stationEdit = new QLineEdit(this);
  m_stationEdit->setObjectName(QStringLiteral("StationEdit"));
  m_stationEdit->setAccessibleName(QStringLiteral("Station"));
  m_stationEdit->setAccessibleDescription(
      QStringLiteral("A Maidenhead locator such as JO22nc, or latitude,longitude in degrees "
                     "with an optional height in metres, such as 48.137,11.575,520"));
  m_stationEdit->setPlaceholderText(QStringLiteral("JO22nc or 48.137,11.575,520"));
  // The slot writes to m_stationCheck, which is created just below, so the station text must not
  // be changed before that.
  connect(m_stationEdit, &QLineEdit::textChanged, this, &StationOrbitPage::checkStation);
  m_stationCheck = new QLabel(this);
  m_stationCheck->setObjectName(QStringLiteral("StationCheck"));
  m_stationCheck->setAccessibleName(QStringLiteral("Station place"));
  m_stationCheck->setWordWrap(true);

  m_fromFile = new QRadioButton(QStringLiteral("From a &file"), this);
  m_fromFile->setObjectName(QStringLiteral("ElementsFromFile"));
  m_fromAddress = new QRadioButton(QStringLiteral("From an &address"), this);
  m_fromAddress->setObjectName(QStringLiteral("ElementsFromAddress"));
  auto *source = new QButtonGroup(this);
  source->addButton(m_fromFile);
  source->addButton(m_fromAddress);
  // One connection is enough: the group is exclusive, so switching between the two sources toggles
  // this button either way. The slot uses boxes created further down, so neither button may be
  // checked in between.
  connect(m_fromFile, &QRadioButton::toggled, this, &StationOrbitPage::updateSourceControls);

  m_fileEdit = new QLineEdit(this);
  m_fileEdit->setObjectName(QStringLiteral("ElementFileEdit"));
  m_fileEdit->setAccessibleName(QStringLiteral("Element set file"));
  m_browseButton = new QPushButton(QStringLiteral("&Browse…"), this);
  m_browseButton->setObjectName(QStringLiteral("ElementFileBrowse"));
  m_browseButton->setAccessibleName(QStringLiteral("Browse for the element set file"));
  connect(m_browseButton, &QPushButton::clicked, this, &StationOrbitPage::chooseFile);
  m_addressEdit = new QLineEdit(this);
  m_addressEdit->setObjectName(QStringLiteral("ElementAddressEdit"));
  m_addressEdit->setAccessibleName(QStringLiteral("Element set address"));
  m_addressEdit->setPlaceholderText(
      QStringLiteral("https://celestrak.org/NORAD/elements/gp.php?CATNR=36122"));

  m_catalogueBox = new QSpinBox(this);
  m_catalogueBox->setObjectName(QStringLiteral("CatalogueNumberBox"));
  m_catalogueBox->setAccessibleName(QStringLiteral("Catalogue number"));
  // A value loaded from outside the range is clamped by the box: 0 becomes 1, and settings() then
  // returns 1.
  m_catalogueBox->setRange(1, 339999);
  m_beaconBox = new QDoubleSpinBox(this);
  m_beaconBox->setObjectName(QStringLiteral("BeaconFrequencyBox"));
  m_beaconBox->setAccessibleName(QStringLiteral("Beacon frequency in megahertz"));
  // The box rounds to three decimals, so 437.1234 loads as 437.123 and is saved that way.
  m_beaconBox->setDecimals(3);
  m_beaconBox->setRange(1.0, 100000.0);
  m_beaconBox->setSuffix(QStringLiteral(" MHz"));
}

void StationOrbitPage::layOutControls() {
  auto *fileRow = new QHBoxLayout;
  fileRow->addWidget(m_fileEdit, 1);
  fileRow->addWidget(m_browseButton);
  auto *form = new QFormLayout(this);
  form->addRow(QStringLiteral("&Station:"), m_stationEdit);
  form->addRow(QString(), m_stationCheck);
  form->addRow(QStringLiteral("Element sets:"), m_fromFile);
  form->addRow(QString(), fileRow);
  form->addRow(QString(), m_fromAddress);
  form->addRow(QString(), m_addressEdit);
  form->addRow(QStringLiteral("&Catalogue number:"), m_catalogueBox);
  form->addRow(QStringLiteral("Beacon &frequency:"), m_beaconBox);
}

// The address is selected only when it is set and the file is not. With both set, or neither, the
// file is selected.
void StationOrbitPage::load(const OrbitSettings &settings) {
  m_stationEdit->setText(settings.station);
  m_fileEdit->setText(settings.elementFile);
  m_addressEdit->setText(settings.elementAddress);
  (settings.elementFile.isEmpty() && !settings.elementAddress.isEmpty() ? m_fromAddress
                                                                        : m_fromFile)
      ->setChecked(true);
  m_catalogueBox->setValue(settings.catalogueNumber);
  m_beaconBox->setValue(settings.beaconMHz);
  // Called outright because the signals fire only on a change: an empty station loaded into an
  // empty box emits none, and selecting the address first leaves m_fromFile unchecked, so it does
  // not toggle.
  checkStation();
  updateSourceControls();
}

OrbitSettings StationOrbitPage::settings() const {
  OrbitSettings settings;
  settings.station = m_stationEdit->text().trimmed();
  // Only the chosen source is kept, so that the other cannot take over unseen.
  if (m_fromFile->isChecked()) settings.elementFile = m_fileEdit->text().trimmed();
  if (m_fromAddress->isChecked()) settings.elementAddress = m_addressEdit->text().trimmed();
  settings.catalogueNumber = m_catalogueBox->value();
  settings.beaconMHz = m_beaconBox->value();
  return settings;
}

// An empty station or address passes, as neither has to be given. The file path is not checked
// here at all.
bool StationOrbitPage::isAcceptable(QString &problem) const {
  const OrbitSettings chosen = settings();
  if (!chosen.station.isEmpty() && !orbit::ParseStation(chosen.station, problem)) return false;
  if (m_fromAddress->isChecked() && !chosen.elementAddress.isEmpty()) {
    const QUrl url(chosen.elementAddress);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https")) {
      problem = QStringLiteral("the address should start with https:// or http://");
      return false;
    }
  }
  return true;
}

// Runs at each change of the text, so a half-typed locator shows its problem until it parses. An
// empty box gets a hint of its own and is not parsed.
void StationOrbitPage::checkStation() {
  const QString text = m_stationEdit->text().trimmed();
  QString problem;
  if (text.isEmpty()) {
    m_stationCheck->setText(QStringLiteral("No station: passes and Doppler need one."));
  } else if (const auto station = orbit::ParseStation(text, problem)) {
    m_stationCheck->setText(orbit::StationText(*station));
  } else {
    m_stationCheck->setText(problem.left(1).toUpper() + problem.mid(1) + u'.');
  }
}

void StationOrbitPage::chooseFile() {
  const QString path = QFileDialog::getOpenFileName(
      this, QStringLiteral("Element set file"), m_fileEdit->text(),
      QStringLiteral("Element sets (*.tle *.txt *.3le *.2le);;All files (*)"));
  // An empty path means the dialog was cancelled; the earlier path stays.
  if (!path.isEmpty()) m_fileEdit->setText(path);
}

// Disables the boxes of the source not chosen but leaves their text, so switching back brings it
// into use again.
void StationOrbitPage::updateSourceControls() {
  const bool file = m_fromFile->isChecked();
  m_fileEdit->setEnabled(file);
  m_browseButton->setEnabled(file);
  m_addressEdit->setEnabled(!file);
}

}  // namespace varnock
