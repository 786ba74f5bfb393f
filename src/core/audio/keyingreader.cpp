// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/keyingreader.h"

#include "audio/fftwrealplan.h"
#include "audio/morse.h"

#include <algorithm>
#include <cmath>

#include <numbers>

namespace varnock::audio {

std::vector<KeyingRun> RunLengths::advance() {
  std::vector<KeyingRun> runs;
  while (m_nextEnd <= m_baseband.available()) {
    const long long from = m_nextEnd - WindowChunks;
    // A window whose start is no longer kept gets no decision, but m_nextEnd still moves on, so
    // the key state and the run's start carry over the skipped stretch.
    if (from >= m_baseband.firstKept()) {
      const TrackPoint &track = m_baseband.trackAt(m_nextEnd - WindowChunks / 2);
      bool down = false;
      if (track.tone && track.toneAmplitudeSquared > 0) {
        const double expected =
            WindowChunks * Baseband::ChunkSamples * std::sqrt(track.toneAmplitudeSquared);
        const double magnitude = std::abs(m_baseband.prefix(m_nextEnd) - m_baseband.prefix(from));
        // A change needs 0.6 of the full tone's sum to go down and less than 0.4 to come up again.
        // A window at 0.5 therefore changes nothing, and noise around the middle does not chop a
        // run into pieces.
        down = magnitude > (m_keyDown ? 0.4 : 0.6) * expected;
      }
      const double at = (double(m_nextEnd) - WindowChunks / 2.0) * Baseband::ChunkSeconds;
      if (down != m_keyDown) {
        // With the hysteresis, a key-down run crosses into "down" late and out of it
        // late: it measures a fifth of the window longer, the key-up runs as much shorter.
        const double bias = (m_keyDown ? -0.2 : 0.2) * WindowChunks * Baseband::ChunkSeconds;
        runs.push_back({m_keyDown, at - m_runStart + bias, at});
        m_keyDown = down;
        m_runStart = at;
      }
      m_lastDecision = at;
    }
    m_nextEnd += HopChunks;
  }
  return runs;
}

// Reaches only to the last decision, so it grows in hops of 10 ms and has no bias taken off.
// Before the first decision it is a key-up run of no length.
KeyingRun RunLengths::openRun() const {
  return {m_keyDown, m_lastDecision - m_runStart, m_lastDecision};
}

namespace {
constexpr int ChangeHalfChunks = 10;          // 20 ms either side of the moment
constexpr int SpectrumChunks = 1 << 15;       // 65 s at 2 ms
constexpr long long EstimateEvery = 2500;     // 5 s
constexpr long long FirstEstimate = 10000;    // after 20 s
constexpr double LowestUnitSeconds = 0.040;   // 30 WPM
constexpr double HighestUnitSeconds = 0.130;  // 9 WPM
// The chosen line must stand this far above the spectrum's typical level, and a lower
// line counts as the fundamental if it has half the strongest one's height.
constexpr double Significance = 12;
constexpr double FundamentalShare = 0.4;

}  // namespace

UnitEstimator::UnitEstimator(const Baseband &baseband) : m_baseband(baseband) {}

// Defined here, where FftwRealPlan is a complete type: the header only declares it, and the
// unique_ptr needs the whole type to delete the plan.
UnitEstimator::~UnitEstimator() = default;

void UnitEstimator::advance() {
  // The strength at m_next reads the ten chunks before it, which must still be kept.
  if (m_next < m_baseband.firstKept() + ChangeHalfChunks)
    m_next = m_baseband.firstKept() + ChangeHalfChunks;
  while (m_next + ChangeHalfChunks <= m_baseband.available()) {
    const double before =
        std::abs(m_baseband.prefix(m_next) - m_baseband.prefix(m_next - ChangeHalfChunks));
    const double after =
        std::abs(m_baseband.prefix(m_next + ChangeHalfChunks) - m_baseband.prefix(m_next));
    // Squared, so that key-down and key-up count alike: from 0 to 5 and from 5 to 0 both give 25.
    // With the sign left in, the two would pull against each other in the spectrum.
    m_change.push_back(float((after - before) * (after - before)));
    if (m_change.size() > SpectrumChunks) m_change.pop_front();
    ++m_next;
    // The counter runs on until an estimate is made, so the first comes at 10,000 values (20 s)
    // and the next ones 2,500 values (5 s) apart.
    if (++m_sinceEstimate >= EstimateEvery && (long long)m_change.size() >= FirstEstimate) {
      m_sinceEstimate = 0;
      estimate();
    }
  }
}

void UnitEstimator::finish() {
  // Needs at least 2,500 values, 5 s of sound, and leaves an estimate made earlier as it is.
  if (!m_unitSeconds && (long long)m_change.size() >= 2500) estimate();
}

void UnitEstimator::estimate() {
  if (!m_plan) m_plan = std::make_unique<FftwRealPlan>(SpectrumChunks);
  // The mean removed, zero beyond what there is.
  double mean = 0;
  // All strengths are zero or more, so their mean is large. Left in, it would end in a step where
  // the zeros begin and leak into the bins searched.
  for (float c : m_change) mean += c;
  mean /= double(m_change.size());
  std::size_t n = 0;
  for (float c : m_change) m_plan->input[n++] = float(c - mean);
  for (; n < SpectrumChunks; ++n) m_plan->input[n] = 0;
  m_plan->execute();

  const double binHz = 1.0 / (SpectrumChunks * Baseband::ChunkSeconds);
  // A bin is 1/65.536 Hz wide, so units of 130 to 40 ms lie in bins 504 to 1639. The power is
  // taken two bins further on either side, so that the peak test has neighbours at the ends.
  const int low = int(std::floor(1.0 / HighestUnitSeconds / binHz));
  const int high = int(std::ceil(1.0 / LowestUnitSeconds / binHz));
  std::vector<double> power;
  for (int k = low - 2; k <= high + 2; ++k) {
    const double re = m_plan->output[k][0];
    const double im = m_plan->output[k][1];
    power.push_back(re * re + im * im);
  }
  const auto at = [&](int k) { return power[std::size_t(k - low + 2)]; };
  std::vector<double> sorted(power.begin(), power.end());
  // Works on a copy, as nth_element reorders and `at` needs the bins in order. The median is
  // hardly moved by a few strong lines.
  std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
  const double typical = sorted[sorted.size() / 2];
  double strongest = 0;
  for (int k = low; k <= high; ++k) strongest = std::max(strongest, at(k));
  // Returning here keeps the previous estimate.
  if (strongest < Significance * typical) return;
  // Upwards in frequency, so the first peak that passes wins over its multiples. With the
  // strongest at 100 and the typical level at 5, a line must reach 60, the larger of 40 and 12 ·
  // 5.
  for (int k = low; k <= high; ++k) {
    const bool peak = at(k) >= at(k - 1) && at(k) >= at(k + 1) &&
                      at(k) >= std::max(FundamentalShare * strongest, Significance * typical);
    if (!peak) continue;
    // Between the bins, by a parabola through the logarithms.
    const double l = std::log(at(k - 1) + 1e-30), c = std::log(at(k) + 1e-30),
                 r = std::log(at(k + 1) + 1e-30);
    const double curvature = l - 2 * c + r;
    // With logarithms 1, 3, 2 the curvature is −3 and the offset +1/6 of a bin, towards the higher
    // neighbour. A flat top keeps the bin's centre.
    const double offset = curvature < 0 ? std::clamp(0.5 * (l - r) / curvature, -0.5, 0.5) : 0.0;
    m_unitSeconds = 1.0 / ((k + offset) * binHz);
    return;
  }
}

std::vector<HeardReader::Heard> HeardReader::silence(double seconds, double at, double unitSeconds,
                                                     double wordGapUnits) {
  std::vector<Heard> heard;
  // Clearing m_length makes this happen once per character: when `look` has already completed it,
  // the same gap coming later through `add` finds nothing left.
  if (m_length > 0 && seconds >= 2 * unitSeconds) {
    const MorsePattern pattern{m_bits, std::uint8_t(m_length)};
    heard.push_back({CharacterOf(pattern).value_or(u'*'), at});
    m_length = 0;
    m_bits = 0;
    m_wordDone = false;
  }
  // Comes after the character's end, so one long gap can give both the character and the blank, in
  // that order. With a word gap of 9 units the blank comes at 8. m_wordDone starts out true, so
  // silence before the first character gives none.
  if (!m_wordDone && m_length == 0 && seconds >= (wordGapUnits - 1) * unitSeconds) {
    heard.push_back({u' ', at});
    m_wordDone = true;
  }
  return heard;
}

std::vector<HeardReader::Heard> HeardReader::add(const KeyingRun &run, double unitSeconds,
                                                 double wordGapUnits) {
  if (run.keyDown) {
    // Elements past the seventh are dropped, which keeps the bits within m_bits.
    if (m_length < 7) {
      // The first element is the lowest bit: a dit and then a dah give bits 2 and length 2. Two
      // units is midway between a dit's one and a dah's three.
      if (run.seconds >= 2 * unitSeconds) m_bits = std::uint8_t(m_bits | (1u << m_length));
      ++m_length;
    }
    return {};
  }
  return silence(run.seconds, run.endSeconds, unitSeconds, wordGapUnits);
}

std::vector<HeardReader::Heard> HeardReader::look(const KeyingRun &open, double unitSeconds,
                                                  double wordGapUnits) {
  // Whether an open key-down is a dit or a dah is settled only when it ends, in `add`.
  if (open.keyDown) return {};
  return silence(open.seconds, open.endSeconds, unitSeconds, wordGapUnits);
}

}  // namespace varnock::audio
