// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The keying's speed: the unit from the timing of the keying, until a frame read whole
// measures it better.

#include "audio/track/mixedsignal.h"

#include <deque>
#include <memory>
#include <optional>

namespace varnock::audio {
class FftwRealPlan;
}

namespace varnock::audio::track {

/// The timing the keying is read with.
struct KeyingTiming {
  std::optional<double> unitSeconds;  ///< a dit's length, 0.040 to 0.130 s; none yet
  double wordGapUnits = 9;            ///< the gap between words, 6 to 11 units
};

/// The unit (a dit's length) from the timing of the keying. A beacon is keyed by a
/// machine: every change of the key, key-down or key-up, falls on one grid of units. The
/// strength of change at each moment (the difference of the tone's magnitude just after
/// and just before it) then carries a spectral line at one over the unit, and a minute of
/// it sums coherently into a sharp peak long before single dits can be told from noise.
/// The lowest strong line in the range of speeds is the unit; its multiples are lines too.
///
/// Once a frame has been read, its measured timing takes over (useFrameTiming).
class UnitEstimator {
 public:
  UnitEstimator();
  ~UnitEstimator();
  UnitEstimator(const UnitEstimator &) = delete;
  UnitEstimator &operator=(const UnitEstimator &) = delete;

  /// Takes the chunks of `signal` not yet read.
  void advance(const MixedSignal &signal);
  /// At the end of the stream: a short recording gets its estimate from what there is.
  void finish();

  /// A frame read later in the chain measured the keying's timing: its word gap (units,
  /// 6 to 11), and its unit (seconds) when the frame is surer than even (`confidence`,
  /// 0..1, above 0.5), beat the estimate from now on.
  void useFrameTiming(double unitSeconds, double wordGapUnits, double confidence);

  /// The timing to read the keying with: the frame's where one was read, else the estimate.
  KeyingTiming timing() const;
  /// The first chunk it will read again.
  long long firstChunkNeeded() const { return m_next - ChangeHalfChunks; }

 private:
  static constexpr int ChangeHalfChunks = 10;  // 20 ms either side of the moment

  void estimate();

  long long m_next = 0;        // the next chunk to take a change strength at
  std::deque<float> m_change;  // one every chunk, the last minute or so
  long long m_sinceEstimate = 0;
  std::optional<double> m_unitSeconds;
  std::optional<double> m_frameUnitSeconds;
  double m_wordGapUnits = 9;
  std::unique_ptr<FftwRealPlan> m_plan;
};

}  // namespace varnock::audio::track
