// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Plain key-down and key-up decisions: for measuring the speed, and for showing what is
// heard as it is heard.

#include "audio/baseband.h"

#include <QChar>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace varnock::audio {

class FftwRealPlan;

/// A stretch of unchanging keying.
struct KeyingRun {
  bool keyDown = false;
  double seconds = 0;
  double endSeconds = 0;
};

/// Decides every 10 ms, from the 40 ms around, whether the key is down: above half the
/// tone's level it is, with a little hysteresis. Hands on the runs as they end.
class RunLengths {
 public:
  explicit RunLengths(const Baseband &baseband) : m_baseband(baseband) {}

  /// The runs that ended since the last call.
  std::vector<KeyingRun> advance();
  /// The run still going on, as far as it goes.
  KeyingRun openRun() const;

 private:
  static constexpr int WindowChunks = 20;  // 40 ms
  static constexpr int HopChunks = 5;      // 10 ms

  const Baseband &m_baseband;
  long long m_nextEnd = WindowChunks;  // the window's last chunk + 1
  bool m_keyDown = false;
  double m_runStart = 0;
  double m_lastDecision = 0;
};

/// The unit (a dit's length) from the timing of the keying. A beacon is keyed by a
/// machine: every change of the key, key-down or key-up, falls on one grid of units. The
/// strength of change at each moment (the difference of the tone's magnitude just after
/// and just before it) then carries a spectral line at one over the unit, and a minute of
/// it sums coherently into a sharp peak long before single dits can be told from noise.
/// The lowest strong line in the range of speeds is the unit; its multiples are lines too.
class UnitEstimator {
 public:
  explicit UnitEstimator(const Baseband &baseband);
  ~UnitEstimator();
  UnitEstimator(const UnitEstimator &) = delete;
  UnitEstimator &operator=(const UnitEstimator &) = delete;

  /// Takes the chunks mixed since the last call.
  void advance();
  /// At the end of the stream: a short recording gets its estimate from what there is.
  void finish();
  std::optional<double> unitSeconds() const { return m_unitSeconds; }

 private:
  void estimate();

  const Baseband &m_baseband;
  long long m_next = 0;        // the next chunk to take a change strength at
  std::deque<float> m_change;  // one every chunk, the last minute or so
  long long m_sinceEstimate = 0;
  std::optional<double> m_unitSeconds;
  std::unique_ptr<FftwRealPlan> m_plan;
};

/// Characters from the runs with a plain reader: a key-down run of two units or more is
/// a dah; a key-up run of two units ends a character, one of `wordGapUnits` minus one
/// ends a word too. For showing what is heard, not for records.
class HeardReader {
 public:
  struct Heard {
    QChar character;  ///< a blank between words; '*' for a pattern that is no character
    double seconds;
  };

  /// Takes the next run; returns what it completes.
  std::vector<Heard> add(const KeyingRun &run, double unitSeconds, double wordGapUnits);
  /// Looks at the run still going on: a long enough silence completes a character (or a
  /// word) without waiting for the next element.
  std::vector<Heard> look(const KeyingRun &open, double unitSeconds, double wordGapUnits);

 private:
  std::vector<Heard> silence(double seconds, double at, double unitSeconds, double wordGapUnits);
  std::uint8_t m_bits = 0;
  int m_length = 0;
  bool m_wordDone = true;
};

}  // namespace varnock::audio
