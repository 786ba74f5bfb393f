// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The station and where its element sets come from, as the user set them in the window's
// "Station and orbit" page; varnock-decode --store reads them too (usersettings.h).

#include "orbit/elementset.h"
#include "orbit/tracker.h"

#include <QString>

namespace varnock {

struct OrbitSettings {
  QString station;         ///< a locator or latitude,longitude[,height]; empty: not set
  QString elementFile;     ///< used when not empty
  QString elementAddress;  ///< fetched when there is no file
  int catalogueNumber = orbit::Xw1CatalogueNumber;
  double beaconMHz = orbit::Xw1BeaconHz / 1e6;

  static OrbitSettings Load();
  void save() const;
};

}  // namespace varnock
