// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The WGS-72 gravity constants that element sets are fitted with. The station's place is
// on WGS-84 (earthframes.h); the two must not be mixed inside the propagator, whose
// published results are on these.

#include <cmath>

namespace varnock::orbit::wgs72 {

inline constexpr double MuKm3PerS2 = 398600.8;
inline constexpr double EarthRadiusKm = 6378.135;
/// sqrt(mu) in earth radii^1.5 a minute.
inline const double Xke =
    60.0 / std::sqrt(EarthRadiusKm * EarthRadiusKm * EarthRadiusKm / MuKm3PerS2);
inline constexpr double J2 = 0.001082616;
inline constexpr double J3 = -0.00000253881;
inline constexpr double J4 = -0.00000165597;
inline constexpr double J3OverJ2 = J3 / J2;

}  // namespace varnock::orbit::wgs72
