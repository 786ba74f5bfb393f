// SPDX-License-Identifier: GPL-3.0-or-later
#include "orbit/stationorbit.h"

namespace varnock::orbit {

// Joins one look from the tracker with the Doppler on this orbit's own beacon frequency, and
// passes an empty look on as empty.
std::optional<RecordGeometry> GeometryAt(const StationOrbit &orbit, UtcSeconds utc) {
  const std::optional<LookAngles> look = orbit.tracker.look(utc);
  if (!look) return std::nullopt;
  return RecordGeometry{look->azimuthDeg, look->elevationDeg, look->rangeKm,
                        DopplerShiftHz(orbit.beaconHz, look->rangeRateKmPerS)};
}

}  // namespace varnock::orbit
