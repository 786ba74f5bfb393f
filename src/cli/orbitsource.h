// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The orbit varnock-decode works with: an element set from --tle (or the copy the window
// keeps of the last one it fetched) and the station from --station.

#include "orbit/elementset.h"
#include "orbit/station.h"
#include "orbit/stationorbit.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace varnock::cli {

struct OrbitOptions {
  QString elementFile;  ///< empty: the kept copy of the last fetched sets
  int catalogueNumber = orbit::Xw1CatalogueNumber;
  std::optional<orbit::Station> station;
  double beaconHz = orbit::Xw1BeaconHz;
};

/// The element set and station made into a tracker; nothing, with the reason in
/// `problem`, when there is no station, no readable set or only a deep-space one.
std::optional<orbit::StationOrbit> LoadOrbit(const OrbitOptions &options, QString &problem);

}  // namespace varnock::cli
