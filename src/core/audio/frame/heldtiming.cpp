// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/frame/heldtiming.h"

#include "audio/keying/beaconslots.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace varnock::audio::frame {

namespace {

constexpr double NoValue = -std::numeric_limits<double>::infinity();

/// Readings are followed whose elements before a character add up to this many units
/// more or fewer than the traced reading's: a group more or fewer than traced (22 to 52
/// units with its gaps) lies within it, so that a frame read a group out of step doubts
/// every group after the slip.
constexpr int ReachUnits = 60;
constexpr int Places = 2 * ReachUnits + 1;
/// A character may start this many chunks (4 ms) either side of its place on the grid, at
/// this share of the time: the grid is fitted to within a few milliseconds.
constexpr int JitterChunks = 2;
constexpr double JitterShare = 0.2;
/// A unit's score counts up to ln(1 / UnitOutlier): one unit in a million says the
/// opposite of what was keyed.
constexpr double UnitOutlier = 1e-6;
/// An element is lost (a fade, a notch) once in this many: it then costs ln(1 / this) and
/// no more, however plainly the tone was not there.
constexpr double LostElement = 1e-4;
/// Where the tone scores below this share of the most it scores within a second, it is
/// in a fade or at its edge, and the level it is scored at may be far from the one it had:
/// an element there is lost this often.
constexpr double FadedShare = 0.7;
constexpr double LostInFade = 1e-2;
/// A group across which the tone's level moves by more than this (5 dB) lies at a fade's
/// edge.
constexpr double FadeEdgeRatio = 3;
/// A unit contradicts a reading plainly when it scores against it by this share of what a
/// unit keyed whole scores, and at least ContradictionFloor.
constexpr double ContradictionShare = 0.5;
constexpr double ContradictionFloor = 4;
double logAdd(double a, double b) {
  if (a == NoValue) return b;
  if (b == NoValue) return a;
  const double top = std::max(a, b);
  return top + std::log1p(std::exp(std::min(a, b) - top));
}

double heldUnitScore(float keyDownScore) {
  const double u = std::clamp(double(keyDownScore), -60.0, 60.0);
  return std::log((1 - UnitOutlier) * std::exp(u) + UnitOutlier) -
         std::log((1 - UnitOutlier) + UnitOutlier * std::exp(u));
}

/// An element's score, its units' summed, as likely lost at LostElement.
double heldElementScore(double score, double lost) {
  return score > 0 ? score + std::log1p(lost * (std::exp(-score) - 1))
                   : std::log((1 - lost) * std::exp(score) + lost);
}

using Triple = std::array<keying::MorsePattern, beacon::GroupLength>;

/// The frame's slots on the held grid: for each slot, the places it may begin (units of
/// elements before it, around the traced reading's), each candidate's score there, and
/// the forward and backward sums over every reading of the frame.
class HeldReading {
 public:
  HeldReading(const UnitScores &units, const HeldGrid &grid,
              std::span<const keying::CharSlot> slots,
              std::span<const keying::MorsePattern> traced);

  std::array<HeldGroup, beacon::GroupCount> groups(std::span<const keying::MorsePattern> traced);

 private:
  /// The place in slot c + 1 after candidate k at place w of slot c, or -1.
  int next(int c, int w, std::size_t k) const {
    const int units = m_tracedUnits[std::size_t(c)] + w - ReachUnits +
                      keying::PatternUnits(m_slots[std::size_t(c)].candidates[k]);
    const int place = units - m_tracedUnits[std::size_t(c) + 1] + ReachUnits;
    return place >= 0 && place < Places ? place : -1;
  }
  double startChunk(int c, int w) const {
    const int units = m_tracedUnits[std::size_t(c)] + w - ReachUnits;
    return m_grid.originChunk + (units + m_gapUnits[std::size_t(c)]) * m_grid.unitChunks;
  }
  double charScore(int c, int w, keying::MorsePattern pattern) const;
  void runForward();
  void runBackward();
  /// Every reading of the group at slots c0.. with its log-sum, and the most likely.
  std::map<int, double> groupReadings(int c0) const;
  /// The place the group at slots c0.. most likely begins at, read as `candidates`.
  int mostLikelyPlace(int c0, const std::array<std::size_t, 3> &candidates) const;
  int contradictions(int c0, const std::array<std::size_t, 3> &candidates) const;
  /// Whether the tone's level moves by more than FadeEdgeRatio across the group read as
  /// `candidates`, from a unit before it to its end.
  bool spansFadeEdge(int c0, const std::array<std::size_t, 3> &candidates) const;

  const UnitScores &m_units;
  const HeldGrid &m_grid;
  std::span<const keying::CharSlot> m_slots;
  std::vector<int> m_tracedUnits;
  std::vector<double> m_gapUnits;
  std::vector<std::vector<std::vector<double>>> m_scores;  // [slot][place][candidate]
  std::vector<std::vector<double>> m_forward, m_backward;  // [slot][place]
};

HeldReading::HeldReading(const UnitScores &units, const HeldGrid &grid,
                         std::span<const keying::CharSlot> slots,
                         std::span<const keying::MorsePattern> traced)
    : m_units(units), m_grid(grid), m_slots(slots) {
  const std::size_t slotCount = slots.size();
  m_tracedUnits.assign(slotCount + 1, 0);
  m_gapUnits.assign(slotCount + 1, 0);
  for (std::size_t c = 0; c < slotCount; ++c) {
    m_tracedUnits[c + 1] = m_tracedUnits[c] + keying::PatternUnits(traced[c]);
    const bool word = slots[c].gapAfter == keying::CharSlot::GapAfter::Word;
    m_gapUnits[c + 1] = m_gapUnits[c] + (word ? grid.wordGapUnits : grid.charGapUnits);
  }
  m_scores.assign(slotCount, {});
  for (std::size_t c = 0; c < slotCount; ++c) {
    const auto &candidates = slots[c].candidates;
    m_scores[c].assign(Places, std::vector<double>(candidates.size(), NoValue));
    for (int w = 0; w < Places; ++w) {
      if (m_tracedUnits[c] + w - ReachUnits < 0) continue;
      for (std::size_t k = 0; k < candidates.size(); ++k) {
        m_scores[c][std::size_t(w)][k] =
            charScore(int(c), w, candidates[k]) + slots[c].candidatePrior;
      }
    }
  }
  runForward();
  runBackward();
}

double HeldReading::charScore(int c, int w, keying::MorsePattern pattern) const {
  const double start = startChunk(c, w);
  double total = NoValue;
  for (int j = -1; j <= 1; ++j) {
    double score = std::log(j == 0 ? 1 - JitterShare : JitterShare / 2);
    for (const keying::ElementRun &run : keying::ElementRuns(pattern)) {
      double element = 0;
      const double first = start + j * JitterChunks + run.offsetUnits * m_grid.unitChunks;
      for (int u = 0; u < run.units; ++u) {
        element += heldUnitScore(m_units.at(std::llround(first + u * m_grid.unitChunks)));
      }
      // In a fade, or at its edge, the level the tone is scored at may be far from the
      // one it had: an element there is lost far more often.
      const auto at = std::llround(first);
      const bool faded = m_units.expectedAt(at) < FadedShare * m_units.nearbyHighestAt(at);
      score += heldElementScore(element, faded ? LostInFade : LostElement);
    }
    total = logAdd(total, score);
  }
  return total;
}

void HeldReading::runForward() {
  const std::size_t slotCount = m_slots.size();
  m_forward.assign(slotCount + 1, std::vector<double>(Places, NoValue));
  m_forward[0][ReachUnits] = 0;
  for (std::size_t c = 0; c < slotCount; ++c) {
    for (int w = 0; w < Places; ++w) {
      const double from = m_forward[c][std::size_t(w)];
      if (from == NoValue) continue;
      for (std::size_t k = 0; k < m_slots[c].candidates.size(); ++k) {
        const int to = next(int(c), w, k);
        if (to < 0) continue;
        double &value = m_forward[c + 1][std::size_t(to)];
        value = logAdd(value, from + m_scores[c][std::size_t(w)][k]);
      }
    }
  }
}

void HeldReading::runBackward() {
  const std::size_t slotCount = m_slots.size();
  // The frame may end anywhere: what follows its trailer is none of its business.
  m_backward.assign(slotCount + 1, std::vector<double>(Places, 0.0));
  for (std::size_t c = slotCount; c-- > 0;) {
    for (int w = 0; w < Places; ++w) {
      double value = NoValue;
      for (std::size_t k = 0; k < m_slots[c].candidates.size(); ++k) {
        const int to = next(int(c), w, k);
        if (to < 0) continue;
        value = logAdd(value, m_scores[c][std::size_t(w)][k] + m_backward[c + 1][std::size_t(to)]);
      }
      m_backward[c][std::size_t(w)] = value;
    }
  }
}

std::map<int, double> HeldReading::groupReadings(int c0) const {
  const auto c = std::size_t(c0);
  std::map<int, double> readings;  // the three candidates' indices as one number
  for (int w0 = 0; w0 < Places; ++w0) {
    const double before = m_forward[c][std::size_t(w0)];
    if (before == NoValue) continue;
    for (std::size_t a = 0; a < m_slots[c].candidates.size(); ++a) {
      const int w1 = next(c0, w0, a);
      if (w1 < 0) continue;
      const double sa = before + m_scores[c][std::size_t(w0)][a];
      for (std::size_t b = 0; b < m_slots[c + 1].candidates.size(); ++b) {
        const int w2 = next(c0 + 1, w1, b);
        if (w2 < 0) continue;
        const double sb = sa + m_scores[c + 1][std::size_t(w1)][b];
        for (std::size_t d = 0; d < m_slots[c + 2].candidates.size(); ++d) {
          const int w3 = next(c0 + 2, w2, d);
          if (w3 < 0) continue;
          const double value =
              sb + m_scores[c + 2][std::size_t(w2)][d] + m_backward[c + 3][std::size_t(w3)];
          auto [it, fresh] = readings.emplace(int((a * 16 + b) * 16 + d), value);
          if (!fresh) it->second = logAdd(it->second, value);
        }
      }
    }
  }
  return readings;
}

int HeldReading::mostLikelyPlace(int c0, const std::array<std::size_t, 3> &candidates) const {
  int bestPlace = -1;
  double best = NoValue;
  for (int w0 = 0; w0 < Places; ++w0) {
    double value = m_forward[std::size_t(c0)][std::size_t(w0)];
    int w = w0;
    for (int k = 0; k < 3 && value != NoValue && w >= 0; ++k) {
      value += m_scores[std::size_t(c0 + k)][std::size_t(w)][candidates[std::size_t(k)]];
      w = next(c0 + k, w, candidates[std::size_t(k)]);
    }
    if (value == NoValue || w < 0) continue;
    value += m_backward[std::size_t(c0) + 3][std::size_t(w)];
    if (value > best) {
      best = value;
      bestPlace = w0;
    }
  }
  return bestPlace;
}

int HeldReading::contradictions(int c0, const std::array<std::size_t, 3> &candidates) const {
  int w = mostLikelyPlace(c0, candidates);
  if (w < 0) return 0;
  int count = 0;
  for (int k = 0; k < 3; ++k) {
    const int c = c0 + k;
    const keying::MorsePattern pattern =
        m_slots[std::size_t(c)].candidates[candidates[std::size_t(k)]];
    const int patternUnits = keying::PatternUnits(pattern);
    std::vector<bool> down(std::size_t(patternUnits), false);
    for (const keying::ElementRun &run : keying::ElementRuns(pattern)) {
      for (int u = 0; u < run.units; ++u) down[std::size_t(run.offsetUnits + u)] = true;
    }
    // The character's units and the gap after it, but for the gap's last unit, which
    // meets the next character's first where the timing is a little off.
    const double gap = m_gapUnits[std::size_t(c) + 1] - m_gapUnits[std::size_t(c)];
    const int span = patternUnits + int(std::floor(gap)) - 1;
    const double start = startChunk(c, w);
    for (int u = 0; u < span; ++u) {
      const long long chunk = std::llround(start + u * m_grid.unitChunks);
      const double limit =
          std::max(ContradictionFloor, ContradictionShare * m_units.expectedAt(chunk));
      const double score = m_units.at(chunk);
      const bool keyed = u < patternUnits && down[std::size_t(u)];
      if (keyed ? score < -limit : score > limit) ++count;
    }
    w = next(c, w, candidates[std::size_t(k)]);
    if (w < 0) break;
  }
  return count;
}

bool HeldReading::spansFadeEdge(int c0, const std::array<std::size_t, 3> &candidates) const {
  int w = mostLikelyPlace(c0, candidates);
  if (w < 0) return false;
  const double from = startChunk(c0, w) - m_grid.unitChunks;
  for (int k = 0; k < 3 && w >= 0; ++k) w = next(c0 + k, w, candidates[std::size_t(k)]);
  if (w < 0) return false;
  const double to = startChunk(c0 + 3, w);
  double lowest = std::numeric_limits<double>::infinity(), highest = 0;
  for (double chunk = from; chunk < to; chunk += m_grid.unitChunks / 2) {
    const double expected = m_units.expectedAt(std::llround(chunk));
    lowest = std::min(lowest, expected);
    highest = std::max(highest, expected);
  }
  return highest > FadeEdgeRatio * std::max(lowest, 0.0);
}

std::array<HeldGroup, beacon::GroupCount> HeldReading::groups(
    std::span<const keying::MorsePattern> traced) {
  double total = NoValue;
  for (double value : m_forward.back()) total = logAdd(total, value);
  std::array<HeldGroup, beacon::GroupCount> groups;
  if (total == NoValue) return groups;
  for (int g = 0; g < beacon::GroupCount; ++g) {
    const int c0 = keying::GroupSlot(g);
    const std::map<int, double> readings = groupReadings(c0);
    int bestKey = -1;
    double best = NoValue;
    for (const auto &[key, value] : readings) {
      if (value > best) {
        best = value;
        bestKey = key;
      }
    }
    if (bestKey < 0) continue;
    const std::array<std::size_t, 3> candidates = {
        std::size_t(bestKey / 256), std::size_t(bestKey / 16 % 16), std::size_t(bestKey % 16)};
    HeldGroup &group = groups[std::size_t(g)];
    int tracedKey = 0;
    bool inAlphabet = true;
    for (int k = 0; k < 3; ++k) {
      const auto &slotCandidates = m_slots[std::size_t(c0 + k)].candidates;
      group.patterns[std::size_t(k)] = slotCandidates[candidates[std::size_t(k)]];
      const auto at =
          std::find(slotCandidates.begin(), slotCandidates.end(), traced[std::size_t(c0 + k)]);
      inAlphabet = inAlphabet && at != slotCandidates.end();
      tracedKey = tracedKey * 16 + int(at - slotCandidates.begin());
    }
    group.posterior = std::exp(best - total);
    if (const auto at = readings.find(tracedKey); inAlphabet && at != readings.end()) {
      group.tracedPosterior = std::exp(at->second - total);
    }
    group.contradictions = contradictions(c0, candidates);
    group.faded = spansFadeEdge(c0, candidates);
  }
  return groups;
}

}  // namespace

std::array<HeldGroup, beacon::GroupCount> ReadGroupsWithTimingHeld(
    const UnitScores &units, const HeldGrid &grid, std::span<const keying::CharSlot> slots,
    std::span<const keying::MorsePattern> traced) {
  HeldReading reading(units, grid, slots, traced);
  return reading.groups(traced);
}

}  // namespace varnock::audio::frame
