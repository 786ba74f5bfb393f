// SPDX-License-Identifier: GPL-3.0-or-later
#include "orbit/tracker.h"

#include "orbit/earthframes.h"

#include <cmath>
#include <numbers>

namespace varnock::orbit {

namespace {
// Works out the station's position and local axes once, at construction, then turns each instant's
// propagated state into angles, range and range rate. The state is first brought into the
// Earth-fixed frame, where the station's vectors are. The Doppler is taken from the same look, so
// an instant without a position has neither.
constexpr double DegreesToRadians = std::numbers::pi / 180.0;
constexpr double RadiansToDegrees = 180.0 / std::numbers::pi;
}  // namespace

Tracker::Tracker(const Sgp4 &model, const Station &station)
    : m_model(model),
      m_station(station),
      m_stationKm(
          GeodeticToEarthFixed(station.latitudeDeg, station.longitudeDeg, station.heightM)) {
  const double lat = station.latitudeDeg * DegreesToRadians;
  const double lon = station.longitudeDeg * DegreesToRadians;
  // The three axes are perpendicular unit vectors, so a dot product with each gives that component
  // of the line of sight directly.
  m_east = {-std::sin(lon), std::cos(lon), 0.0};
  m_north = {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)};
  m_up = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

std::optional<LookAngles> Tracker::look(UtcSeconds utc, QString *problem) const {
  const Propagation propagated = m_model.atUtc(utc);
  if (!propagated.state) {
    if (problem) *problem = propagated.problem;
    return std::nullopt;
  }
  const StateVector fixed = TemeToEarthFixed(*propagated.state, utc);
  const Vector3 lineOfSight = fixed.positionKm - m_stationKm;
  LookAngles angles;
  angles.rangeKm = lineOfSight.norm();
  angles.elevationDeg = std::asin(lineOfSight.dot(m_up) / angles.rangeKm) * RadiansToDegrees;
  double azimuth = std::atan2(lineOfSight.dot(m_east), lineOfSight.dot(m_north)) * RadiansToDegrees;
  // atan2 gives -180..180 degrees; due west comes out as -90 and becomes 270.
  if (azimuth < 0) azimuth += 360.0;
  angles.azimuthDeg = azimuth;
  // The station stands still in the Earth-fixed frame.
  angles.rangeRateKmPerS = lineOfSight.dot(fixed.velocityKmPerS) / angles.rangeKm;
  return angles;
}

std::optional<double> Tracker::dopplerHz(UtcSeconds utc, double frequencyHz) const {
  const std::optional<LookAngles> angles = look(utc);
  if (!angles) return std::nullopt;
  return DopplerShiftHz(frequencyHz, angles->rangeRateKmPerS);
}

}  // namespace varnock::orbit
