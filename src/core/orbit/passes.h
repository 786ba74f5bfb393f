// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Passes over the station: when the satellite rises (AOS), comes highest (TCA, the time
// of closest approach as the window and the tables call it) and sets (LOS).

#include "orbit/tracker.h"
#include "orbit/utctime.h"

#include <QList>
#include <QString>

namespace varnock::orbit {

struct Pass {
  UtcSeconds aos = 0;
  UtcSeconds tca = 0;  ///< the highest point
  UtcSeconds los = 0;
  double maxElevationDeg = 0;
  double aosAzimuthDeg = 0;
  double losAzimuthDeg = 0;
};

struct PassPrediction {
  QList<Pass> passes;  ///< in time order
  /// Why the list stops short: the model gave no position (a decayed orbit).
  QString problem;
};

/// Every pass above the horizon that is up at some time in `from`..`to`: a pass already
/// up at `from` is listed with its own AOS. Times are found to a tenth of a second.
PassPrediction PredictPasses(const Tracker &tracker, UtcSeconds from, UtcSeconds to);

/// The pass up at `utc` or the next one to rise after it, within a day; nothing if none.
std::optional<Pass> NextPass(const Tracker &tracker, UtcSeconds utc);

}  // namespace varnock::orbit
