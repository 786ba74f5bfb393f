// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The SGP4 model of Spacetrack Report No. 3 (Hoots and Roehrich, 1980) with the revisions
// of Vallado, Crawford, Hujsak and Kelso (AIAA 2006-6753), near-Earth part only, on the
// WGS-72 constants the element sets are fitted with. It gives position and velocity in
// TEME, the frame of the element sets, at any time from the set's epoch.
//
// Orbits of 225 minutes or more need the deep-space terms (lunar and solar perturbations,
// resonances), which this model does not have: such a set is refused, never propagated
// with the wrong physics.

#include "orbit/elementset.h"
#include "orbit/vector3.h"

#include <QString>

#include <optional>

namespace varnock::orbit {

/// Position (km) and velocity (km/s) in the True Equator, Mean Equinox frame.
struct StateVector {
  Vector3 positionKm;
  Vector3 velocityKmPerS;
};

/// Why the model gave no position at some time.
enum class PropagationError {
  None,
  MeanEccentricity,  ///< drag drove the mean eccentricity out of 0..1
  SemiLatusRectum,   ///< the osculating orbit is no ellipse
  Decayed,           ///< the satellite is below the Earth's surface
};

struct Propagation {
  std::optional<StateVector> state;  ///< empty when `error` is set
  PropagationError error = PropagationError::None;
  QString problem;  ///< a sentence for a person, with the failing value
};

class Sgp4 {
 public:
  /// The model for `set`; nothing, with the reason in `problem`, for a deep-space orbit or
  /// elements the model cannot start from.
  static std::optional<Sgp4> FromElements(const ElementSet &set, QString &problem);

  /// The state `minutes` after the set's epoch (negative before it).
  Propagation at(double minutes) const;
  /// The state at a UTC instant.
  Propagation atUtc(UtcSeconds utc) const { return at((utc - m_epoch) / 60.0); }

  UtcSeconds epoch() const { return m_epoch; }
  /// The period from the recovered (un-Kozai'd) mean motion, minutes.
  double periodMinutes() const;

 private:
  Sgp4() = default;
  void initialiseDrag();

  UtcSeconds m_epoch = 0;
  // Mean elements at epoch: radians, radians a minute, and earth radii.
  double m_inclination = 0;
  double m_raan = 0;
  double m_eccentricity = 0;
  double m_argumentOfPerigee = 0;
  double m_meanAnomaly = 0;
  double m_meanMotion = 0;  ///< recovered from the set's Kozai mean motion
  double m_semiMajorAxis = 0;
  double m_bstar = 0;

  // Functions of the inclination, reused at every step.
  double m_cosInclination = 0;
  double m_sinInclination = 0;
  double m_threeCosSqMinusOne = 0;  ///< 3 cos^2 i - 1
  double m_oneMinusCosSq = 0;       ///< 1 - cos^2 i
  double m_sevenCosSqMinusOne = 0;  ///< 7 cos^2 i - 1

  // Secular rates (radians a minute) and the drag coefficients.
  double m_meanAnomalyRate = 0;
  double m_perigeeRate = 0;
  double m_nodeRate = 0;
  double m_nodeDragFactor = 0;
  bool m_simpleDrag = false;  ///< perigee under 220 km: the higher-order drag terms are dropped
  double m_eta = 0;
  double m_c1 = 0;
  double m_c4 = 0;
  double m_c5 = 0;
  double m_d2 = 0;
  double m_d3 = 0;
  double m_d4 = 0;
  double m_t2Factor = 0;
  double m_t3Factor = 0;
  double m_t4Factor = 0;
  double m_t5Factor = 0;
  double m_perigeeDragFactor = 0;  ///< B* C3 cos(argument of perigee)
  double m_anomalyDragFactor = 0;
  double m_initialDelta = 0;  ///< (1 + eta cos M0)^3
  double m_sinInitialAnomaly = 0;
  // Long-period periodics from J3.
  double m_longitudeFactor = 0;
  double m_ayFactor = 0;
};

}  // namespace varnock::orbit
