// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// From the propagator's frame to the Earth's. SGP4 gives TEME, the true equator and the
// mean equinox of the moment; turning it by Greenwich mean sidereal time (the IAU 1982
// expression, as the published cases use) gives the Earth-fixed frame, without polar
// motion, whose few metres no element set can resolve. UT1 is taken as UTC: the
// difference, under a second, moves a station by under half a kilometre along the
// equator's rotation, inside what an element set predicts.

#include "orbit/sgp4.h"
#include "orbit/utctime.h"
#include "orbit/vector3.h"

namespace varnock::orbit {

/// The Earth's rotation rate against the stars, radians a second.
inline constexpr double EarthRotationRadPerS = 7.29211514670698e-5;

/// Greenwich mean sidereal time at `utc`, radians in 0..2 pi.
double GreenwichMeanSiderealTime(UtcSeconds utc);

/// A TEME state at `utc` in the Earth-fixed frame: position turned with the Earth, and the
/// velocity as seen from the turning Earth.
StateVector TemeToEarthFixed(const StateVector &teme, UtcSeconds utc);

/// A place on the WGS-84 ellipsoid, geodetic latitude and longitude in degrees (north and
/// east positive) and height in metres above the ellipsoid, as Earth-fixed km.
Vector3 GeodeticToEarthFixed(double latitudeDeg, double longitudeDeg, double heightM);

}  // namespace varnock::orbit
