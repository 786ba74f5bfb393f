// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a station sees of the satellite at any instant: where to point (azimuth and
// elevation), how far it is, how fast that distance changes, and so the Doppler on the
// beacon. One propagation and a few rotations an instant, about a microsecond's work:
// callers may ask as often as their signal needs, thousands of times a second.

#include "orbit/sgp4.h"
#include "orbit/station.h"
#include "orbit/utctime.h"
#include "orbit/vector3.h"

#include <QString>

#include <optional>

namespace varnock::orbit {

/// The beacon's downlink, Hz.
inline constexpr double Xw1BeaconHz = 435.790e6;
inline constexpr double SpeedOfLightKmPerS = 299792.458;

struct LookAngles {
  double azimuthDeg = 0;    ///< from true north through east, 0..360
  double elevationDeg = 0;  ///< above the horizon, -90..90
  double rangeKm = 0;
  double rangeRateKmPerS = 0;  ///< positive while the satellite moves away
};

/// The Doppler shift on `frequencyHz` for a source whose distance changes at
/// `rangeRateKmPerS`: negative while it recedes. First order in v/c; the second-order
/// term is a quarter of a hertz at 70 cm.
inline double DopplerShiftHz(double frequencyHz, double rangeRateKmPerS) {
  return -frequencyHz * rangeRateKmPerS / SpeedOfLightKmPerS;
}

class Tracker {
 public:
  Tracker(const Sgp4 &model, const Station &station);

  /// Where the satellite is from the station at `utc`; nothing where the model gives no
  /// position (a decayed orbit), with the model's reason in `problem` if given.
  std::optional<LookAngles> look(UtcSeconds utc, QString *problem = nullptr) const;
  /// The Doppler shift on `frequencyHz` at `utc`, Hz.
  std::optional<double> dopplerHz(UtcSeconds utc, double frequencyHz) const;

  const Sgp4 &model() const { return m_model; }
  const Station &station() const { return m_station; }

 private:
  Sgp4 m_model;
  Station m_station;
  Vector3 m_stationKm;  ///< Earth-fixed
  // The local east, north and up directions at the station, Earth-fixed.
  Vector3 m_east;
  Vector3 m_north;
  Vector3 m_up;
};

}  // namespace varnock::orbit
