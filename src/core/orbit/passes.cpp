// SPDX-License-Identifier: GPL-3.0-or-later
// The elevation is sampled a minute apart: a satellite this low comes closest once an
// orbit, so each pass shows as a sampled maximum. The highest point is then found by a
// golden-section search between its neighbours, and rise and set by bisection on the
// horizon from the samples below it.
#include "orbit/passes.h"

#include <cmath>
#include <vector>

namespace varnock::orbit {

namespace {

constexpr double SampleStepS = 60.0;
constexpr double ToleranceS = 0.1;
/// A pass up at the start of a search began at most this long before it.
constexpr double LongestPassS = 3600.0;

struct Sample {
  UtcSeconds utc;
  double elevationDeg;
};

/// Elevations at instants, keeping the first reason the model gave for none.
class ElevationFunction {
 public:
  explicit ElevationFunction(const Tracker &tracker) : m_tracker(tracker) {}
  std::optional<LookAngles> at(UtcSeconds utc) {
    QString problem;
    const std::optional<LookAngles> look = m_tracker.look(utc, &problem);
    if (!look && m_problem.isEmpty()) m_problem = problem;
    return look;
  }
  double elevation(UtcSeconds utc) {
    const auto look = at(utc);
    return look ? look->elevationDeg : std::nan("");
  }
  const QString &problem() const { return m_problem; }

 private:
  const Tracker &m_tracker;
  QString m_problem;
};

/// The highest point in `low`..`high` (where elevation has a single peak).
UtcSeconds highestPoint(ElevationFunction &f, UtcSeconds low, UtcSeconds high) {
  const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
  UtcSeconds a = high - ratio * (high - low);
  UtcSeconds b = low + ratio * (high - low);
  double fa = f.elevation(a);
  double fb = f.elevation(b);
  while (high - low > ToleranceS / 10.0) {
    if (fa > fb) {
      high = b;
      b = a;
      fb = fa;
      a = high - ratio * (high - low);
      fa = f.elevation(a);
    } else {
      low = a;
      a = b;
      fa = fb;
      b = low + ratio * (high - low);
      fb = f.elevation(b);
    }
  }
  return (low + high) / 2.0;
}

/// The instant the elevation crosses zero between `below` (under the horizon) and
/// `above`, in either order of time.
UtcSeconds horizonCrossing(ElevationFunction &f, UtcSeconds below, UtcSeconds above) {
  while (std::abs(above - below) > ToleranceS) {
    const UtcSeconds middle = (below + above) / 2.0;
    (f.elevation(middle) > 0.0 ? above : below) = middle;
  }
  return (below + above) / 2.0;
}

/// The pass around a sampled maximum at samples[i], if it rises above the horizon.
std::optional<Pass> passAround(ElevationFunction &f, const std::vector<Sample> &samples,
                               std::size_t i) {
  Pass pass;
  pass.tca = highestPoint(f, samples[i - 1].utc, samples[i + 1].utc);
  const auto top = f.at(pass.tca);
  if (!top || top->elevationDeg <= 0.0) return std::nullopt;
  pass.maxElevationDeg = top->elevationDeg;
  std::size_t before = i;
  while (before > 0 && (samples[before].elevationDeg > 0.0 || samples[before].utc >= pass.tca)) {
    --before;
  }
  std::size_t after = i;
  while (after + 1 < samples.size() &&
         (samples[after].elevationDeg > 0.0 || samples[after].utc <= pass.tca)) {
    ++after;
  }
  // A pass cut by the ends of the samples has no AOS or LOS to give.
  if (samples[before].elevationDeg > 0.0 || samples[after].elevationDeg > 0.0) return std::nullopt;
  pass.aos = horizonCrossing(f, samples[before].utc, pass.tca);
  pass.los = horizonCrossing(f, samples[after].utc, pass.tca);
  const auto rise = f.at(pass.aos);
  const auto set = f.at(pass.los);
  if (!rise || !set) return std::nullopt;
  pass.aosAzimuthDeg = rise->azimuthDeg;
  pass.losAzimuthDeg = set->azimuthDeg;
  return pass;
}

}  // namespace

PassPrediction PredictPasses(const Tracker &tracker, UtcSeconds from, UtcSeconds to) {
  ElevationFunction f(tracker);
  std::vector<Sample> samples;
  // From an hour early, so that a pass already up at `from` has its rise, to a pass's
  // length late, so that one rising before `to` has its set.
  for (UtcSeconds t = from - LongestPassS; t <= to + LongestPassS; t += SampleStepS) {
    const double elevation = f.elevation(t);
    if (std::isnan(elevation)) break;
    samples.push_back({t, elevation});
  }
  PassPrediction prediction;
  for (std::size_t i = 1; i + 1 < samples.size(); ++i) {
    if (!(samples[i].elevationDeg > samples[i - 1].elevationDeg &&
          samples[i].elevationDeg >= samples[i + 1].elevationDeg)) {
      continue;
    }
    const std::optional<Pass> pass = passAround(f, samples, i);
    if (pass && pass->los > from && pass->aos < to) prediction.passes.append(*pass);
  }
  prediction.problem = f.problem();
  return prediction;
}

std::optional<Pass> NextPass(const Tracker &tracker, UtcSeconds utc) {
  const PassPrediction prediction = PredictPasses(tracker, utc, utc + SecondsPerDay);
  if (prediction.passes.isEmpty()) return std::nullopt;
  return prediction.passes.front();
}

}  // namespace varnock::orbit
