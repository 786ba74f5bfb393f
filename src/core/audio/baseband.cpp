// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/baseband.h"

#include "audio/estimation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varnock::audio {

namespace {
constexpr double TwoPi = 2 * std::numbers::pi;
// The reference need not follow closely: the residual, up to ±50 Hz, is measured.
constexpr double ReferenceTolerance = 25;
// The track counts as elsewhere when a strong block lies this far from the measured
// frequency, for this many blocks in a row.
constexpr double ReferenceStrength = 5;
constexpr double ElsewhereHz = 45;
constexpr int ElsewhereBlocks = 5;
// Before anything is measured, this many strong blocks within this much of each other
// set the reference.
constexpr int AgreeingBlocks = 5;
// How long the sound may wait for a reference before it is mixed at whatever there is.
constexpr double LongestWait = 10;
constexpr double AgreementHz = 15;
// How well the phase turns of a window must agree to count as a tone: noise alone gives
// about one over the square root of their number, a tone near one.
constexpr double Coherence = 0.3;
// A measurement this recent (2 s) is followed; the coarse value overrules it after this
// many disagreements in a row (half a second of 10 ms measurements).
constexpr long long RecentChunks = 1000;
constexpr int Disagreements = 50;
}  // namespace

void Baseband::addSamples(std::span<const float> samples) {
  m_waiting.insert(m_waiting.end(), samples.begin(), samples.end());
}

void Baseband::addTrackPoint(const TrackPoint &point, std::vector<std::complex<double>> &mixed) {
  steerReference(point);
  // Until a tone has set the reference, the sound waits (for a while), so that the
  // start of the first frame is mixed down at the right frequency too.
  const double waitingSeconds = SecondsOfSamples(point.centreSample - double(m_nextSample));
  if (m_target != 0 || waitingSeconds > LongestWait) mixUpTo(point.centreSample);
  refine(false, mixed);
}

void Baseband::steerReference(const TrackPoint &point) {
  // The reference follows the frequency measured on the mixed-down signal itself, which
  // is far steadier than the track's. The track sets it at first, once a few strong
  // blocks in a row agree, and again when its strong blocks keep pointing elsewhere.
  const bool strong = point.tone && point.strength >= ReferenceStrength;
  if (strong) m_trackHz = point.frequencyHz;
  if (!strong) {
    m_agreeing = 0;
    m_awayBlocks = 0;
  } else if (!m_locked) {
    m_agreeing = std::abs(point.frequencyHz - m_candidateHz) < AgreementHz ? m_agreeing + 1 : 1;
    m_candidateHz = m_agreeing == 1
                        ? point.frequencyHz
                        : m_candidateHz + (point.frequencyHz - m_candidateHz) / m_agreeing;
    if (m_agreeing >= AgreeingBlocks) {
      m_target = std::round(m_candidateHz);
      m_targetChunk = m_coarseCount;
    }
  } else if (std::abs(point.frequencyHz - m_frequencyHz) > ElsewhereHz) {
    if (++m_awayBlocks >= ElsewhereBlocks) {
      m_target = std::round(point.frequencyHz);
      m_locked = false;
      m_awayBlocks = 0;
      m_targetChunk = m_coarseCount;
    }
  } else {
    m_awayBlocks = 0;
  }
  // Only a measurement of sound mixed since the reference was last set may move it: the
  // chunks still waiting were mixed with the one before.
  if (m_locked && m_measuredChunk >= m_targetChunk &&
      std::abs(m_frequencyHz - m_target) > ReferenceTolerance) {
    m_target = std::round(m_frequencyHz);
  }
}

void Baseband::finish(std::vector<std::complex<double>> &mixed) {
  mixUpTo(double(m_nextSample + (long long)m_waiting.size()));
  refine(true, mixed);
}

void Baseband::mixUpTo(double sampleLimit) {
  std::complex<double> oscillator(std::cos(m_phase), -std::sin(m_phase));
  double turn = TwoPi * m_reference / DecoderRateHz;
  std::complex<double> step(std::cos(turn), -std::sin(turn));
  while (!m_waiting.empty() && double(m_nextSample) < sampleLimit) {
    // The reference moves only between two 10 ms sums, so that each sum has one.
    if (m_inChunk == 0 && m_coarseCount % PairChunks == 0 && m_reference != m_target) {
      m_reference = m_target;
      turn = TwoPi * m_reference / DecoderRateHz;
      step = {std::cos(turn), -std::sin(turn)};
    }
    m_chunkSum += double(m_waiting.front()) * oscillator;
    m_waiting.pop_front();
    ++m_nextSample;
    oscillator *= step;
    if (++m_inChunk == ChunkSamples) {
      addCoarseChunk(m_chunkSum);
      m_chunkSum = {};
      m_inChunk = 0;
      // Exact again every chunk, so that rounding never builds up.
      m_phase = std::fmod(m_phase + turn * ChunkSamples, TwoPi);
      oscillator = {std::cos(m_phase), -std::sin(m_phase)};
    }
  }
}

void Baseband::addCoarseChunk(std::complex<double> sum) {
  // The phase turn over 2 ms, told against the absolute frequency as the 10 ms one below:
  // coarse, but unambiguous over 500 Hz.
  if (!m_coarse.empty()) {
    const double middle = (m_coarseReference.back() + m_reference) / 2;
    const double back = TwoPi * middle * ChunkSeconds;
    m_shortPrefix.push_back(m_shortPrefix.back() +
                            sum * std::conj(m_coarse.back()) *
                                std::complex<double>(std::cos(back), std::sin(back)));
  } else {
    m_shortPrefix.push_back(m_shortPrefix.back());
  }
  m_coarse.push_back(sum);
  m_coarseReference.push_back(m_reference);
  ++m_coarseCount;
  m_pairSum += sum;
  if (m_coarseCount % PairChunks != 0) return;
  // A new 10 ms sum, and its phase turn from the one before. The turn is told against
  // the absolute frequency (the references of the two sums added back), so that a move
  // of the reference in between does not disturb it: its angle is then the tone's
  // frequency modulo 100 Hz.
  if (m_pairSums.empty()) {
    m_pairPrefix.push_back(m_pairPrefix.back());
  } else {
    const double middle = (m_pairReference + m_reference) / 2;
    const double back = TwoPi * middle * PairChunks * ChunkSeconds;
    const std::complex<double> turn = m_pairSum * std::conj(m_pairSums.back()) *
                                      std::complex<double>(std::cos(back), std::sin(back));
    const TurnSums &last = m_pairPrefix.back();
    const double weight = std::abs(turn);
    m_pairPrefix.push_back(
        {last.turn + turn, last.weight + weight, last.weightedPair + weight * double(m_pairCount)});
  }
  m_pairSums.push_back(m_pairSum);
  if (m_pairSums.size() > 2) m_pairSums.pop_front();
  m_pairReference = m_reference;
  m_pairSum = {};
  ++m_pairCount;
}

void Baseband::refine(bool endOfStream, std::vector<std::complex<double>> &mixed) {
  const long long pairsKnown = m_pairCount;  // pair p covers chunks 5p..5p+4
  while (!m_coarse.empty()) {
    const long long chunk = m_coarseFirst;
    const long long pair = chunk / PairChunks;
    if (!endOfStream && pair + PairWindow >= pairsKnown) break;
    const double reference = m_coarseReference.front();
    if (chunk % PairChunks == 0) {
      const long long from = std::max(pair - PairWindow, m_pairFirst);
      const long long to = std::min(pair + PairWindow, pairsKnown);
      if (to > from) {
        measure(chunk, reference, from, to);
        // Between measurements (a fade, a word's gap) the tone goes on along the line.
        if (m_locked && chunk - m_measuredChunk <= RecentChunks) {
          m_frequencyHz = m_line.at(double(chunk) + 2);
        }
      }
      m_residualHz = m_locked ? m_frequencyHz - reference : 0.0;
    }
    const std::complex<double> back(std::cos(m_residualPhase), -std::sin(m_residualPhase));
    mixed.push_back(m_coarse.front() * back);
    m_residualPhase = std::fmod(m_residualPhase + TwoPi * m_residualHz * ChunkSeconds, TwoPi);
    m_coarse.pop_front();
    m_coarseReference.pop_front();
    ++m_coarseFirst;
  }
  forgetOldTurns();
}

void Baseband::measure(long long chunk, double reference, long long from, long long to) {
  constexpr double Wrap = 1.0 / (PairChunks * ChunkSeconds);  // 100 Hz
  const auto at = [&](long long p) { return m_pairPrefix[std::size_t(p - m_pairFirst)]; };
  const std::complex<double> turn = at(to).turn - at(from).turn;
  const double magnitudes = at(to).weight - at(from).weight;
  // Only where the turns agree is there a tone to measure; in a silence the frequency is
  // held.
  const bool enough = reference > 0 && to - from >= PairWindow;
  if (!(enough && magnitudes > 0 && std::abs(turn) >= Coherence * magnitudes)) return;
  // The 2 ms turns give the tone within 500 Hz, the one nearest the reference; the 10 ms
  // turns give it precisely but only modulo 100 Hz.
  double coarse = coarseFrequency(chunk, reference);
  // Another signal beside the beacon, keyed or steady, draws the coarse turns, and the
  // band listened to is wide enough to hold a candidate 100 Hz off the tone. Within it
  // the tracker, which sees the spectrum, tells the candidates apart instead.
  if (m_listen && m_trackHz > 0 && std::abs(coarse - m_trackHz) > TrackAgreementHz) {
    coarse = m_trackHz;
  }
  const double modulo = std::arg(turn) / TwoPi * Wrap;
  // The turns measure the tone where most of their weight lies, which for a drifting
  // tone keyed unevenly is not the window's middle.
  const double centroid =
      PairChunks * (at(to).weightedPair - at(from).weightedPair) / magnitudes - 0.5;
  // While the tone is followed, the candidate nearest the line through the last
  // measurements (the tone moves a few hertz in 10 ms); the coarse value decides after a
  // silence, and when it has disagreed for half a second.
  const bool recent = m_locked && chunk - m_measuredChunk <= RecentChunks;
  const double predicted = recent ? m_line.at(centroid) : coarse;
  m_disagreeing = recent && std::abs(coarse - predicted) > 0.6 * Wrap ? m_disagreeing + 1 : 0;
  const bool follow = recent && m_disagreeing < Disagreements;
  if (!follow) m_line.clear();
  const double base = follow ? predicted : coarse;
  const double measured = modulo + Wrap * std::round((base - modulo) / Wrap);
  // Outside the band listened to, or away from the tone the tracker sees in it, it is
  // some other signal.
  if (m_listen && std::abs(measured - *m_listen) > ToneTracker::ListenHalfWidthHz) return;
  if (m_listen && m_trackHz > 0 && std::abs(measured - m_trackHz) > TrackAgreementHz) return;
  m_line.add(centroid, measured, std::abs(turn), double(chunk - FitChunks));
  m_locked = true;
  m_measuredChunk = chunk;
}

double Baseband::coarseFrequency(long long chunk, double reference) const {
  constexpr double Coarse = 1.0 / ChunkSeconds;  // 500 Hz
  const long long shortFrom = std::max(chunk - PairWindow * PairChunks, m_shortFirst + 1);
  const long long shortTo =
      std::min(chunk + PairWindow * PairChunks, m_shortFirst + (long long)m_shortPrefix.size() - 1);
  const std::complex<double> shortTurn = m_shortPrefix[std::size_t(shortTo - m_shortFirst)] -
                                         m_shortPrefix[std::size_t(shortFrom - m_shortFirst)];
  const double coarseModulo = std::arg(shortTurn) / TwoPi * Coarse;
  return coarseModulo + Coarse * std::round((reference - coarseModulo) / Coarse);
}

void Baseband::forgetOldTurns() {
  // Turns no window will reach again.
  while (m_shortFirst < m_coarseFirst - PairWindow * PairChunks - 1 && m_shortPrefix.size() > 1) {
    m_shortPrefix.pop_front();
    ++m_shortFirst;
  }
  const long long oldestNeeded = m_coarseFirst / PairChunks - PairWindow;
  while (m_pairFirst < oldestNeeded && m_pairPrefix.size() > 1) {
    m_pairPrefix.pop_front();
    ++m_pairFirst;
  }
}

void Baseband::FrequencyLine::add(double chunk, double hz, double weight, double oldest) {
  m_points.push_back({chunk, hz, weight});
  while (!m_points.empty() && m_points.front().chunk < oldest) m_points.pop_front();
  // A weighted straight line, about the newest point so that the sums stay exact.
  const double origin = m_points.back().chunk;
  LineSums sums;
  for (const Point &point : m_points) sums.add(point.chunk - origin, point.hz, point.weight);
  // Until the points span a good part of a second, the slope is not to be trusted.
  const double span = m_points.back().chunk - m_points.front().chunk;
  double slope = span >= ShortestFit && sums.spread() > 0 ? sums.slope() : 0.0;
  slope = std::clamp(slope, -SteepestDrift * ChunkSeconds, SteepestDrift * ChunkSeconds);
  m_origin = origin;
  m_slope = slope;
  m_value = sums.valueAtZero(slope);
}

}  // namespace varnock::audio
