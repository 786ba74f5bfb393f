// SPDX-License-Identifier: GPL-3.0-or-later
// Setting the model up from a set's mean elements: the recovered mean motion and
// semi-major axis, the secular rates from J2 and J4, and the drag coefficients. The
// propagation itself is in sgp4_propagate.cpp.
#include "orbit/sgp4.h"

#include "orbit/sgp4constants.h"

#include <cmath>
#include <numbers>

namespace varnock::orbit {

namespace {

constexpr double DegreesToRadians = std::numbers::pi / 180.0;
constexpr double TwoPi = 2.0 * std::numbers::pi;
/// Orbits this long or longer need the deep-space terms.
constexpr double DeepSpacePeriodMinutes = 225.0;

/// Kozai's mean motion (radians a minute) turned back into the Brouwer mean motion the
/// model works with, from the first-order J2 relation between the two.
double RecoveredMeanMotion(double kozaiMeanMotion, double eccentricity, double cosInclination) {
  using namespace wgs72;
  const double betaSq = 1.0 - eccentricity * eccentricity;
  const double a1 = std::pow(Xke / kozaiMeanMotion, 2.0 / 3.0);
  const double d1 =
      0.75 * J2 * (3.0 * cosInclination * cosInclination - 1.0) / (std::sqrt(betaSq) * betaSq);
  const double delta1 = d1 / (a1 * a1);
  const double a0 =
      a1 * (1.0 - delta1 * delta1 - delta1 * (1.0 / 3.0 + 134.0 * delta1 * delta1 / 81.0));
  const double delta0 = d1 / (a0 * a0);
  return kozaiMeanMotion / (1.0 + delta0);
}

}  // namespace

std::optional<Sgp4> Sgp4::FromElements(const ElementSet &set, QString &problem) {
  using namespace wgs72;
  if (!(set.eccentricity >= 0.0 && set.eccentricity < 1.0) || !(set.meanMotionRevPerDay > 0.0)) {
    problem =
        QStringLiteral("the element set of %1 has no elliptic orbit").arg(set.catalogueNumber);
    return std::nullopt;
  }
  Sgp4 model;
  model.m_epoch = set.epoch;
  model.m_inclination = set.inclinationDeg * DegreesToRadians;
  model.m_raan = set.raanDeg * DegreesToRadians;
  model.m_eccentricity = set.eccentricity;
  model.m_argumentOfPerigee = set.argumentOfPerigeeDeg * DegreesToRadians;
  model.m_meanAnomaly = set.meanAnomalyDeg * DegreesToRadians;
  model.m_bstar = set.bstarPerEarthRadius;
  model.m_cosInclination = std::cos(model.m_inclination);
  model.m_sinInclination = std::sin(model.m_inclination);

  const double kozai = set.meanMotionRevPerDay * TwoPi / 1440.0;
  model.m_meanMotion = RecoveredMeanMotion(kozai, model.m_eccentricity, model.m_cosInclination);
  model.m_semiMajorAxis = std::pow(Xke / model.m_meanMotion, 2.0 / 3.0);
  if (model.periodMinutes() >= DeepSpacePeriodMinutes) {
    problem = QStringLiteral(
                  "the orbit of %1 takes %2 minutes: orbits of %3 minutes or more "
                  "need the deep-space model, which Varnock does not have")
                  .arg(set.catalogueNumber)
                  .arg(model.periodMinutes(), 0, 'f', 1)
                  .arg(DeepSpacePeriodMinutes);
    return std::nullopt;
  }
  model.initialiseDrag();
  return model;
}

double Sgp4::periodMinutes() const { return TwoPi / m_meanMotion; }

void Sgp4::initialiseDrag() {
  using namespace wgs72;
  const double e = m_eccentricity;
  const double a = m_semiMajorAxis;
  const double n = m_meanMotion;
  const double cosSq = m_cosInclination * m_cosInclination;
  const double betaSq = 1.0 - e * e;
  const double beta = std::sqrt(betaSq);
  m_threeCosSqMinusOne = 3.0 * cosSq - 1.0;
  m_oneMinusCosSq = 1.0 - cosSq;
  m_sevenCosSqMinusOne = 7.0 * cosSq - 1.0;

  // The atmosphere's density parameter s and (q0 - s)^4, lowered for a perigee under
  // 156 km as the revised model does, and held at 20 km under a 98 km perigee.
  const double perigeeKm = (a * (1.0 - e) - 1.0) * EarthRadiusKm;
  m_simpleDrag = perigeeKm < 220.0;
  double sKm = 78.0;
  if (perigeeKm < 156.0) sKm = perigeeKm < 98.0 ? 20.0 : perigeeKm - 78.0;
  const double s = sKm / EarthRadiusKm + 1.0;
  const double q0MinusSToFourth = std::pow((120.0 - sKm) / EarthRadiusKm, 4.0);

  const double xi = 1.0 / (a - s);
  m_eta = a * e * xi;
  const double etaSq = m_eta * m_eta;
  const double eEta = e * m_eta;
  const double psiSq = std::abs(1.0 - etaSq);
  const double coef = q0MinusSToFourth * std::pow(xi, 4.0);
  const double coef1 = coef / std::pow(psiSq, 3.5);
  const double c2 =
      coef1 * n *
      (a * (1.0 + 1.5 * etaSq + eEta * (4.0 + etaSq)) +
       0.375 * J2 * xi / psiSq * m_threeCosSqMinusOne * (8.0 + 3.0 * etaSq * (8.0 + etaSq)));
  m_c1 = m_bstar * c2;
  const double c3 = e > 1.0e-4 ? -2.0 * coef * xi * J3OverJ2 * n * m_sinInclination / e : 0.0;
  m_c4 = 2.0 * n * coef1 * a * betaSq *
         (m_eta * (2.0 + 0.5 * etaSq) + e * (0.5 + 2.0 * etaSq) -
          J2 * xi / (a * psiSq) *
              (-3.0 * m_threeCosSqMinusOne * (1.0 - 2.0 * eEta + etaSq * (1.5 - 0.5 * eEta)) +
               0.75 * m_oneMinusCosSq * (2.0 * etaSq - eEta * (1.0 + etaSq)) *
                   std::cos(2.0 * m_argumentOfPerigee)));
  m_c5 = 2.0 * coef1 * a * betaSq * (1.0 + 2.75 * (etaSq + eEta) + eEta * etaSq);

  // Secular rates of the mean anomaly, the perigee and the node from J2 (to second
  // order) and J4.
  const double cosFourth = cosSq * cosSq;
  const double pInvSq = 1.0 / (a * betaSq * a * betaSq);
  const double k1 = 1.5 * J2 * pInvSq * n;
  const double k2 = 0.5 * k1 * J2 * pInvSq;
  const double k4 = -0.46875 * J4 * pInvSq * pInvSq * n;
  m_meanAnomalyRate = n + 0.5 * k1 * beta * m_threeCosSqMinusOne +
                      0.0625 * k2 * beta * (13.0 - 78.0 * cosSq + 137.0 * cosFourth);
  m_perigeeRate = -0.5 * k1 * (1.0 - 5.0 * cosSq) +
                  0.0625 * k2 * (7.0 - 114.0 * cosSq + 395.0 * cosFourth) +
                  k4 * (3.0 - 36.0 * cosSq + 49.0 * cosFourth);
  const double firstOrderNodeRate = -k1 * m_cosInclination;
  m_nodeRate =
      firstOrderNodeRate +
      (0.5 * k2 * (4.0 - 19.0 * cosSq) + 2.0 * k4 * (3.0 - 7.0 * cosSq)) * m_cosInclination;
  m_nodeDragFactor = 3.5 * betaSq * firstOrderNodeRate * m_c1;

  m_perigeeDragFactor = m_bstar * c3 * std::cos(m_argumentOfPerigee);
  m_anomalyDragFactor = e > 1.0e-4 ? -2.0 / 3.0 * coef * m_bstar / eEta : 0.0;
  m_t2Factor = 1.5 * m_c1;
  // The J3 long-period terms divide by 1 + cos i, which vanishes for a retrograde
  // equatorial orbit: keep the divisor off zero there.
  const double onePlusCos = 1.0 + m_cosInclination;
  const double divisor = std::abs(onePlusCos) > 1.5e-12 ? onePlusCos : 1.5e-12;
  m_longitudeFactor =
      -0.25 * J3OverJ2 * m_sinInclination * (3.0 + 5.0 * m_cosInclination) / divisor;
  m_ayFactor = -0.5 * J3OverJ2 * m_sinInclination;
  m_initialDelta = std::pow(1.0 + m_eta * std::cos(m_meanAnomaly), 3.0);
  m_sinInitialAnomaly = std::sin(m_meanAnomaly);

  if (m_simpleDrag) return;
  const double c1Sq = m_c1 * m_c1;
  m_d2 = 4.0 * a * xi * c1Sq;
  const double common = m_d2 * xi * m_c1 / 3.0;
  m_d3 = (17.0 * a + s) * common;
  m_d4 = 0.5 * common * a * xi * (221.0 * a + 31.0 * s) * m_c1;
  m_t3Factor = m_d2 + 2.0 * c1Sq;
  m_t4Factor = 0.25 * (3.0 * m_d3 + m_c1 * (12.0 * m_d2 + 10.0 * c1Sq));
  m_t5Factor = 0.2 * (3.0 * m_d4 + 12.0 * m_c1 * m_d3 + 6.0 * m_d2 * m_d2 +
                      15.0 * c1Sq * (2.0 * m_d2 + c1Sq));
}

}  // namespace varnock::orbit
