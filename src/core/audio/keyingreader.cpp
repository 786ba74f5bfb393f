// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/keyingreader.h"

#include "audio/morse.h"

#include <cmath>
#include <numbers>

namespace varnock::audio {

std::vector<KeyingRun> RunLengths::advance() {
  std::vector<KeyingRun> runs;
  while (m_nextEnd <= m_baseband.available()) {
    const long long from = m_nextEnd - WindowChunks;
    if (from >= m_baseband.firstKept()) {
      const TrackPoint &track = m_baseband.trackAt(m_nextEnd - WindowChunks / 2);
      bool down = false;
      if (track.tone && track.toneAmplitudeSquared > 0) {
        const double expected =
            WindowChunks * Baseband::ChunkSamples * std::sqrt(track.toneAmplitudeSquared);
        const double magnitude = std::abs(m_baseband.prefix(m_nextEnd) - m_baseband.prefix(from));
        down = magnitude > (m_keyDown ? 0.4 : 0.6) * expected;
      }
      const double at = (double(m_nextEnd) - WindowChunks / 2.0) * Baseband::ChunkSeconds;
      if (down != m_keyDown) {
        runs.push_back({m_keyDown, at - m_runStart, at});
        m_keyDown = down;
        m_runStart = at;
      }
      m_lastDecision = at;
    }
    m_nextEnd += HopChunks;
  }
  return runs;
}

KeyingRun RunLengths::openRun() const {
  return {m_keyDown, m_lastDecision - m_runStart, m_lastDecision};
}

void UnitEstimator::add(const KeyingRun &run) {
  // Runs shorter than the quickest dit are noise.
  if (run.seconds < 0.03 || run.seconds > 1.5) return;
  m_durations.push_back(run.seconds);
  if (m_durations.size() > 500) m_durations.pop_front();
  if (++m_sinceEstimate >= 25 && m_durations.size() >= 40) estimate();
}

void UnitEstimator::estimate() {
  m_sinceEstimate = 0;
  constexpr double Lowest = 0.040;   // 30 WPM
  constexpr double Highest = 0.130;  // 9 WPM
  constexpr double Step = 0.00025;
  std::vector<double> fit;
  for (double unit = Lowest; unit <= Highest; unit += Step) {
    double sum = 0;
    for (double d : m_durations) sum += std::cos(2 * std::numbers::pi * d / unit);
    fit.push_back(sum / double(m_durations.size()));
  }
  const double best = *std::max_element(fit.begin(), fit.end());
  if (best < 0.3) return;  // no regular keying
  for (std::size_t i = fit.size(); i-- > 0;) {
    if (fit[i] >= 0.8 * best) {
      m_unitSeconds = Lowest + double(i) * Step;
      return;
    }
  }
}

std::vector<HeardReader::Heard> HeardReader::silence(double seconds, double at, double unitSeconds,
                                                     double wordGapUnits) {
  std::vector<Heard> heard;
  if (m_length > 0 && seconds >= 2 * unitSeconds) {
    const MorsePattern pattern{m_bits, std::uint8_t(m_length)};
    heard.push_back({CharacterOf(pattern).value_or(u'*'), at});
    m_length = 0;
    m_bits = 0;
    m_wordDone = false;
  }
  if (!m_wordDone && m_length == 0 && seconds >= (wordGapUnits - 1) * unitSeconds) {
    heard.push_back({u' ', at});
    m_wordDone = true;
  }
  return heard;
}

std::vector<HeardReader::Heard> HeardReader::add(const KeyingRun &run, double unitSeconds,
                                                 double wordGapUnits) {
  if (run.keyDown) {
    if (m_length < 7) {
      if (run.seconds >= 2 * unitSeconds) m_bits = std::uint8_t(m_bits | (1u << m_length));
      ++m_length;
    }
    return {};
  }
  return silence(run.seconds, run.endSeconds, unitSeconds, wordGapUnits);
}

std::vector<HeardReader::Heard> HeardReader::look(const KeyingRun &open, double unitSeconds,
                                                  double wordGapUnits) {
  if (open.keyDown) return {};
  return silence(open.seconds, open.endSeconds, unitSeconds, wordGapUnits);
}

}  // namespace varnock::audio
