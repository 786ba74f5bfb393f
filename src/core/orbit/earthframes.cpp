// SPDX-License-Identifier: GPL-3.0-or-later
#include "orbit/earthframes.h"

#include <cmath>
#include <numbers>

namespace varnock::orbit {

namespace {
constexpr double TwoPi = 2.0 * std::numbers::pi;
constexpr double DegreesToRadians = std::numbers::pi / 180.0;
// WGS-84: the GPS ellipsoid, on which locators and latitudes are given.
constexpr double Wgs84EquatorKm = 6378.137;
constexpr double Wgs84Flattening = 1.0 / 298.257223563;
}  // namespace

double GreenwichMeanSiderealTime(UtcSeconds utc) {
  const double centuries = DaysSinceJ2000(utc) / 36525.0;
  // Seconds of sidereal time; 876600 hours is the solar time of a Julian century.
  const double seconds = 67310.54841 + (876600.0 * 3600.0 + 8640184.812866) * centuries +
                         0.093104 * centuries * centuries -
                         6.2e-6 * centuries * centuries * centuries;
  double angle = std::fmod(seconds * TwoPi / SecondsPerDay, TwoPi);
  if (angle < 0) angle += TwoPi;
  return angle;
}

StateVector TemeToEarthFixed(const StateVector &teme, UtcSeconds utc) {
  const double theta = GreenwichMeanSiderealTime(utc);
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  auto turned = [&](const Vector3 &v) {
    return Vector3{c * v.x + s * v.y, -s * v.x + c * v.y, v.z};
  };
  StateVector fixed;
  fixed.positionKm = turned(teme.positionKm);
  // Less the frame's own motion, omega x r, at the satellite.
  const Vector3 &r = fixed.positionKm;
  fixed.velocityKmPerS = turned(teme.velocityKmPerS) -
                         Vector3{-EarthRotationRadPerS * r.y, EarthRotationRadPerS * r.x, 0.0};
  return fixed;
}

Vector3 GeodeticToEarthFixed(double latitudeDeg, double longitudeDeg, double heightM) {
  const double lat = latitudeDeg * DegreesToRadians;
  const double lon = longitudeDeg * DegreesToRadians;
  const double eSq = Wgs84Flattening * (2.0 - Wgs84Flattening);
  const double sinLat = std::sin(lat);
  // The radius of curvature in the prime vertical.
  const double n = Wgs84EquatorKm / std::sqrt(1.0 - eSq * sinLat * sinLat);
  const double h = heightM / 1000.0;
  return {(n + h) * std::cos(lat) * std::cos(lon), (n + h) * std::cos(lat) * std::sin(lon),
          (n * (1.0 - eSq) + h) * sinLat};
}

}  // namespace varnock::orbit
