// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The orbit as a station works with it: the element set, the tracker made from it for the
// station's place, and the beacon's downlink. Records heard at a known UTC get where the
// satellite was then from it, on the command line and in the archive alike.

#include "orbit/elementset.h"
#include "orbit/tracker.h"

#include <optional>

namespace varnock::orbit {

struct StationOrbit {
  ElementSet set;
  Tracker tracker;  ///< made from `set`, for the station
  double beaconHz = Xw1BeaconHz;
};

/// Where the satellite was from the station at one instant.
struct RecordGeometry {
  double azimuthDeg = 0;    ///< from true north through east, 0..360
  double elevationDeg = 0;  ///< above the horizon, -90..90
  double rangeKm = 0;
  double dopplerHz = 0;  ///< on the beacon's downlink; negative while the satellite recedes
};

/// The geometry at `utc`; nothing where the model gives no position (a decayed orbit).
std::optional<RecordGeometry> GeometryAt(const StationOrbit &orbit, UtcSeconds utc);

}  // namespace varnock::orbit
