// SPDX-License-Identifier: GPL-3.0-or-later
#include "orbitsettings.h"

#include "usersettings.h"

namespace varnock {

namespace {
const QString Group = QStringLiteral("orbit");
const QString StationKey = QStringLiteral("orbit/station");
const QString FileKey = QStringLiteral("orbit/elementFile");
const QString AddressKey = QStringLiteral("orbit/elementAddress");
const QString CatalogueKey = QStringLiteral("orbit/catalogueNumber");
const QString BeaconKey = QStringLiteral("orbit/beaconMHz");

/// Where the window kept these before they joined the others: a file of Qt's choosing,
/// for an application without an organisation.
std::unique_ptr<QSettings> EarlierSettings() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                     QStringLiteral("Unknown Organization"),
                                     QStringLiteral("Varnock"));
}
}  // namespace

OrbitSettings OrbitSettings::Load() {
  std::unique_ptr<QSettings> settings = UserSettings();
  // A station set before is still the station, until the settings are saved again.
  if (!settings->childGroups().contains(Group)) {
    std::unique_ptr<QSettings> earlier = EarlierSettings();
    if (earlier->childGroups().contains(Group)) settings = std::move(earlier);
  }
  OrbitSettings loaded;
  loaded.station = settings->value(StationKey).toString();
  loaded.elementFile = settings->value(FileKey).toString();
  loaded.elementAddress = settings->value(AddressKey).toString();
  loaded.catalogueNumber = settings->value(CatalogueKey, loaded.catalogueNumber).toInt();
  loaded.beaconMHz = settings->value(BeaconKey, loaded.beaconMHz).toDouble();
  return loaded;
}

void OrbitSettings::save() const {
  const std::unique_ptr<QSettings> settings = UserSettings();
  settings->setValue(StationKey, station);
  settings->setValue(FileKey, elementFile);
  settings->setValue(AddressKey, elementAddress);
  settings->setValue(CatalogueKey, catalogueNumber);
  settings->setValue(BeaconKey, beaconMHz);
}

}  // namespace varnock
