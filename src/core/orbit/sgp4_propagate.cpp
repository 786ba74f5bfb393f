// SPDX-License-Identifier: GPL-3.0-or-later
// Propagating the model: secular drift and drag of the mean elements, the long-period
// J3 terms, Kepler's equation in its equinoctial form, and the short-period J2 terms that
// turn the osculating orbit into position and velocity.
#include "orbit/sgp4.h"

#include "orbit/sgp4constants.h"

#include <cmath>
#include <numbers>

namespace varnock::orbit {

namespace {

// Turns a time offset from the epoch into a state by running the epoch's elements through a chain
// of corrections, each built on the results of the one before. Every call starts again from the
// stored epoch values and changes nothing in the model, so times may be asked for in any order.
// Lengths stay in earth radii until the last lines scale them to km and km/s. Three checks along
// the way end the chain with an error and an empty state instead of a position.
constexpr double TwoPi = 2.0 * std::numbers::pi;

/// The mean elements after secular drift and drag at some time.
struct MeanElements {
  double semiMajorAxis;  ///< earth radii
  double eccentricity;
  double meanMotion;  ///< radians a minute
  double argumentOfPerigee;
  double node;
  double meanAnomaly;
};

Propagation failed(PropagationError error, const QString &problem) {
  return Propagation{std::nullopt, error, problem};
}

QString sinceEpoch(double minutes) {
  return QStringLiteral("%1 min from the epoch").arg(minutes, 0, 'f', 1);
}

/// Solves Kepler's equation for the eccentric longitude E + omega, given the mean one
/// `u` and the eccentricity vector (axn, ayn). Newton steps, each held within 0.95 rad,
/// which converge in a few steps for any elliptic orbit.
double EccentricLongitude(double u, double axn, double ayn) {
  // The mean longitude is the starting guess; with axn and ayn both zero the first correction is
  // zero and it is returned as it is.
  double e = u;
  for (int step = 0; step < 10; ++step) {
    const double sinE = std::sin(e);
    const double cosE = std::cos(e);
    // The residual of Kepler's equation over its slope. With u = 1, axn = 0.1 and ayn = 0 the
    // first step is 0.0841 / 0.9460 = 0.0890, so e becomes 1.0890.
    double delta = (u - ayn * cosE + axn * sinE - e) / (1.0 - cosE * axn - sinE * ayn);
    // Near perigee of a very eccentric orbit the slope comes close to zero and a raw step could
    // overshoot by far; the limit keeps its direction.
    if (std::abs(delta) >= 0.95) delta = delta > 0 ? 0.95 : -0.95;
    e += delta;
    if (std::abs(delta) < 1.0e-12) break;
  }
  return e;
}

}  // namespace

Propagation Sgp4::at(double minutes) const {
  using namespace wgs72;
  const double t = minutes;
  const double t2 = t * t;

  // Secular effects of gravity, then of drag.
  const double driftedAnomaly = m_meanAnomaly + m_meanAnomalyRate * t;
  double argumentOfPerigee = m_argumentOfPerigee + m_perigeeRate * t;
  double meanAnomaly = driftedAnomaly;
  double node = m_raan + m_nodeRate * t + m_nodeDragFactor * t2;
  // This is the square root of the axis's shrinkage, so it is applied twice where the semi-major
  // axis is formed.
  double axisFactor = 1.0 - m_c1 * t;
  double eccentricityLoss = m_bstar * m_c4 * t;
  double longitudeGain = m_t2Factor * t2;
  if (!m_simpleDrag) {
    const double perigeeShift = m_perigeeDragFactor * t;
    // The same expression as m_initialDelta, with the drifted anomaly in place of the initial one,
    // so the shift below is zero at the epoch.
    const double delta = std::pow(1.0 + m_eta * std::cos(driftedAnomaly), 3.0);
    const double anomalyShift = m_anomalyDragFactor * (delta - m_initialDelta);
    meanAnomaly = driftedAnomaly + perigeeShift + anomalyShift;
    // What the anomaly gains the perigee loses: their sum stays the same.
    argumentOfPerigee -= perigeeShift + anomalyShift;
    const double t3 = t2 * t;
    const double t4 = t3 * t;
    axisFactor -= m_d2 * t2 + m_d3 * t3 + m_d4 * t4;
    // Uses the anomaly already shifted above, so it must come after that step.
    eccentricityLoss += m_bstar * m_c5 * (std::sin(meanAnomaly) - m_sinInitialAnomaly);
    longitudeGain += m_t3Factor * t3 + t4 * (m_t4Factor + t * m_t5Factor);
  }
  MeanElements mean{};
  // Kepler's third law gives the epoch's axis, which drag then scales. An axisFactor of 0.999
  // leaves 0.998001 of the axis, and the mean motion below rises by 1 / 0.999^3, about 0.3
  // percent.
  mean.semiMajorAxis = std::pow(Xke / m_meanMotion, 2.0 / 3.0) * axisFactor * axisFactor;
  mean.meanMotion = Xke / std::pow(mean.semiMajorAxis, 1.5);
  mean.eccentricity = m_eccentricity - eccentricityLoss;
  // Must be tested before the floor below, which would hide a negative value. A slight undershoot
  // such as -0.0004 passes here and is then raised to 0.000001.
  if (mean.eccentricity >= 1.0 || mean.eccentricity < -0.001) {
    return failed(PropagationError::MeanEccentricity,
                  QStringLiteral("at %1 the mean eccentricity is %2, outside 0..1: drag has "
                                 "brought the orbit down, or the set is bad")
                      .arg(sinceEpoch(t))
                      .arg(mean.eccentricity, 0, 'f', 6));
  }
  mean.eccentricity = std::max(mean.eccentricity, 1.0e-6);
  meanAnomaly += m_meanMotion * longitudeGain;
  // The sum is taken before the node and perigee are wrapped, and the anomaly is recovered from it
  // afterwards. Whole turns dropped on the way don't matter, since the angles end up in sines and
  // cosines.
  const double longitude = std::fmod(meanAnomaly + argumentOfPerigee + node, TwoPi);
  mean.node = std::fmod(node, TwoPi);
  mean.argumentOfPerigee = std::fmod(argumentOfPerigee, TwoPi);
  mean.meanAnomaly = std::fmod(longitude - mean.argumentOfPerigee - mean.node, TwoPi);

  // Long-period periodics (J3), in the equinoctial elements.
  const double e = mean.eccentricity;
  const double a = mean.semiMajorAxis;
  // The eccentricity as a vector stays well defined for a nearly circular orbit, where the
  // perigee's direction means little.
  const double axn = e * std::cos(mean.argumentOfPerigee);
  const double inverseP = 1.0 / (a * (1.0 - e * e));
  const double ayn = e * std::sin(mean.argumentOfPerigee) + inverseP * m_ayFactor;
  const double meanLongitude =
      mean.meanAnomaly + mean.argumentOfPerigee + mean.node + inverseP * m_longitudeFactor * axn;
  // Taking the node off again leaves an angle counted from the ascending node, as the solver
  // expects.
  const double u = std::fmod(meanLongitude - mean.node, TwoPi);
  const double eccentricLongitude = EccentricLongitude(u, axn, ayn);
  const double sinE = std::sin(eccentricLongitude);
  const double cosE = std::cos(eccentricLongitude);

  // The osculating orbit.
  const double eCosE = axn * cosE + ayn * sinE;
  const double eSinE = axn * sinE - ayn * cosE;
  const double eSq = axn * axn + ayn * ayn;
  const double p = a * (1.0 - eSq);
  // The axis is positive, so this means eSq is above 1. It has to be caught before the square
  // roots of p and 1 - eSq, which would give NaN.
  if (p < 0.0) {
    return failed(PropagationError::SemiLatusRectum,
                  QStringLiteral("at %1 the semi-latus rectum is %2 earth radii: the orbit is no "
                                 "ellipse")
                      .arg(sinceEpoch(t))
                      .arg(p, 0, 'f', 6));
  }
  const double r = a * (1.0 - eCosE);
  const double rDot = std::sqrt(a) * eSinE / r;
  const double rfDot = std::sqrt(p) / r;
  const double betaL = std::sqrt(1.0 - eSq);
  const double k = eSinE / (1.0 + betaL);
  // Sine and cosine of the true angle from the node are both kept, so that atan2 below finds the
  // right quadrant. For a circular orbit they reduce to sinE and cosE.
  const double sinU = a / r * (sinE - ayn - axn * k);
  const double cosU = a / r * (cosE - axn + ayn * k);
  const double sin2u = 2.0 * cosU * sinU;
  const double cos2u = 1.0 - 2.0 * sinU * sinU;

  // Short-period periodics (J2).
  const double j2p = 0.5 * J2 / p;
  const double j2pp = j2p / p;
  const double radius =
      r * (1.0 - 1.5 * j2pp * betaL * m_threeCosSqMinusOne) + 0.5 * j2p * m_oneMinusCosSq * cos2u;
  const double argumentOfLatitude =
      std::atan2(sinU, cosU) - 0.25 * j2pp * m_sevenCosSqMinusOne * sin2u;
  const double nodeK = mean.node + 1.5 * j2pp * m_cosInclination * sin2u;
  const double inclinationK =
      m_inclination + 1.5 * j2pp * m_cosInclination * m_sinInclination * cos2u;
  // The rates from the osculating orbit are in units where mu is 1, while mean.meanMotion is in
  // radians a minute; dividing by Xke brings the correction to the same units.
  const double radialRate = rDot - mean.meanMotion * j2p * m_oneMinusCosSq * sin2u / Xke;
  const double transverseRate =
      rfDot + mean.meanMotion * j2p * (m_oneMinusCosSq * cos2u + 1.5 * m_threeCosSqMinusOne) / Xke;

  // Height is judged against a sphere of the equatorial radius: a radius of 0.99 is reported as
  // 63.8 km below the surface.
  if (radius < 1.0) {
    return failed(PropagationError::Decayed,
                  QStringLiteral("at %1 the satellite would be %2 km below the Earth's surface: "
                                 "it has decayed")
                      .arg(sinceEpoch(t))
                      .arg((1.0 - radius) * EarthRadiusKm, 0, 'f', 1));
  }

  // Unit vectors along the radius and across it in the orbit's plane.
  const double sinLat = std::sin(argumentOfLatitude);
  const double cosLat = std::cos(argumentOfLatitude);
  const double sinNode = std::sin(nodeK);
  const double cosNode = std::cos(nodeK);
  const double sinInc = std::sin(inclinationK);
  const double cosInc = std::cos(inclinationK);
  const double mx = -sinNode * cosInc;
  const double my = cosNode * cosInc;
  const Vector3 along{mx * sinLat + cosNode * cosLat, my * sinLat + sinNode * cosLat,
                      sinInc * sinLat};
  const Vector3 across{mx * cosLat - cosNode * sinLat, my * cosLat - sinNode * sinLat,
                       sinInc * cosLat};
  // Speed of a circular orbit at one earth radius, about 7.905 km/s, which is the unit of both
  // rates.
  const double kmPerSecond = EarthRadiusKm * Xke / 60.0;
  StateVector state;
  state.positionKm = along * (radius * EarthRadiusKm);
  state.velocityKmPerS = (along * radialRate + across * transverseRate) * kmPerSecond;
  return Propagation{state, PropagationError::None, {}};
}

}  // namespace varnock::orbit
