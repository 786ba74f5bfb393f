// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/track/baseband.h"

#include "audio/common/decoderlog.h"
#include "audio/common/estimation.h"
#include "audio/track/retuneplace.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varnock::audio::track {

namespace {
constexpr double TwoPi = 2 * std::numbers::pi;
// The reference need not follow closely: the residual, up to ±50 Hz, is measured.
constexpr double ReferenceTolerance = 25;
// A block this strong (8 dB over the noise) shows the tone clearly.
constexpr double ReferenceStrength = 5;
// The tone is heard elsewhere when clear blocks lie this far from where it is followed,
// this many of them within AgreementHz of each other, with no clear block near it in
// between: a listener retuning, or the tone lost and found again. Sound waits for them at
// most LongestHoldBlocks (two seconds).
constexpr double ElsewhereHz = 45;
constexpr int RetuneBlocks = 3;
// So many such blocks make it a retune even where the sound does not show where.
constexpr int SureRetuneBlocks = 3 * RetuneBlocks;
constexpr long long LongestHoldBlocks = 2 * BlocksPerSecond;
constexpr double LongestHoldSamples = LongestHoldBlocks * BlockSamples;
constexpr int PairSamples = HopChunks * ChunkSamples;  // 10 ms
// A block near the tone says it is still there only when it is at least this share of
// the tone's key-down strength (10 dB below it).
constexpr double NearShare = 0.1;
// A block far from the tone counts only at this share of it (5 dB below): noise the
// track wanders to between key-downs is seldom that strong, the tone retuned is.
constexpr double AwayShare = 0.3;
// How long the tone's key-down strength stays the measure of a block: 5 s.
constexpr long long LevelMemoryBlocks = 5 * BlocksPerSecond;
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
// The track's clear blocks say which of the turns' candidates, 100 Hz apart, is the tone
// when at least this many of them lie within a window, and their median within this much
// of a candidate.
constexpr std::size_t SideBlocksSeen = 3;
constexpr double TrackCandidateHz = 15;
}  // namespace

void Baseband::addSamples(std::span<const float> samples) {
  m_waiting.insert(m_waiting.end(), samples.begin(), samples.end());
}

void Baseband::addTrackPoint(const TrackPoint &point, std::vector<std::complex<double>> &mixed) {
  steerReference(point);
  // Until a tone has set the reference, the sound waits (for a while), so that the
  // start of the first frame is mixed down at the right frequency too; and while the
  // tone may have been retuned, the sound from where it was heard elsewhere waits.
  const double waitingSeconds = SecondsOfSamples(point.centreSample - double(m_nextSample));
  double limit = point.centreSample;
  if (m_lastNearBlock >= 0) {
    // The sound after the last block that showed the tone where it is followed, or
    // nothing clear anywhere, waits (for a while) for the next: if the listener retuned
    // meanwhile, it is mixed at the new pitch from where the tone went there.
    limit = std::min(limit, std::max(m_holdFromSample, point.centreSample - LongestHoldSamples));
  }
  if (m_target != 0 || waitingSeconds > LongestWait) mixUpTo(limit);
  refine(false, mixed);
}

void Baseband::steerReference(const TrackPoint &point) {
  // The reference follows the frequency measured on the mixed-down signal itself, which
  // is far steadier than the track's. The track sets it at first, once a few strong
  // blocks in a row agree, and again when the tone is heard elsewhere.
  const bool strong = point.tone && point.strength >= ReferenceStrength;
  if (strong) {
    m_trackHz = point.frequencyHz;
    m_strongPoints.push_back(
        {(long long)(point.centreSample / ChunkSamples), point.frequencyHz, point.strength});
    if (m_strongPoints.size() > StrongPointsKept) m_strongPoints.pop_front();
  }
  if (!m_locked) {
    // Until the tone is measured the track alone says where it is, once a few strong
    // blocks in a row agree.
    m_agreeing = strong && std::abs(point.frequencyHz - m_candidateHz) < AgreementHz
                     ? m_agreeing + 1
                     : int(strong);
    m_candidateHz = m_agreeing <= 1
                        ? point.frequencyHz
                        : m_candidateHz + (point.frequencyHz - m_candidateHz) / m_agreeing;
    if (m_agreeing >= AgreeingBlocks) {
      m_target = std::round(m_candidateHz);
      m_targetChunk = m_coarseCount;
    }
    if (strong && m_target != 0 && std::abs(point.frequencyHz - m_target) <= ElsewhereHz) {
      heardNear(point);
    }
    return;
  }
  watchForRetune(point);
  // Only a measurement of sound mixed since the reference was last set may move it: the
  // chunks still waiting were mixed with the one before.
  if (m_locked && m_measuredChunk >= m_targetChunk &&
      std::abs(m_frequencyHz - m_target) > ReferenceTolerance) {
    m_target = std::round(m_frequencyHz);
  }
}

void Baseband::watchForRetune(const TrackPoint &point) {
  if (m_away && point.block - m_away->firstBlock > LongestHoldBlocks) m_away.reset();
  // A block with nothing clear in it, or nothing but the tone where it is followed, need
  // not wait: whatever it holds is mixed at the right pitch or is noise. Were the tone
  // retuned in it all the same, the retune is placed from the tone last heard.
  const auto quiet = [&] {
    if (!m_away) m_holdFromSample = point.centreSample + BlockSamples / 2.0;
  };
  if (!point.tone || point.strength < ReferenceStrength) return quiet();
  const double hz = point.frequencyHz;
  if (std::abs(hz - followedHz(point.centreSample / ChunkSamples)) <= ElsewhereHz) {
    // Only a block about as strong as the tone's key-downs says the tone is still here: a
    // strong one is the tone, a faint one may be noise the track lingers on after the
    // tone has gone.
    if (point.strength < NearShare * m_keyDownStrength.median()) return quiet();
    m_keyDownStrength.add(point.strength);
    m_away.reset();
    heardNear(point);
    return;
  }
  // Nor is a faint block far from the tone the tone retuned: the track wanders in the
  // noise between key-downs. Long after the tone was last heard, any clear block may be.
  const bool heardLately = point.block - m_lastNearBlock <= LevelMemoryBlocks;
  if (heardLately && point.strength < AwayShare * m_keyDownStrength.median()) return quiet();
  // A block in the middle of a glide lies between the two pitches: the blocks after it
  // start the count again.
  if (!m_away || std::abs(hz - m_away->hz) >= AgreementHz) {
    m_away = Away{point.block, point.centreSample - BlockSamples / 2.0, hz, 1};
    return;
  }
  ++m_away->blocks;
  m_away->hz += (hz - m_away->hz) / m_away->blocks;
  if (m_away->blocks < RetuneBlocks) return;
  if (m_nearNoiseVariance <= 0) m_nearNoiseVariance = point.noiseVariance;
  const double blockEnd = point.centreSample + BlockSamples / 2.0;
  std::optional<RetunePlace> place = PlaceRetune(m_waiting, double(m_nextSample), m_nearStartSample,
                                                 followedHz(m_nearStartSample / ChunkSamples),
                                                 m_away->hz, blockEnd, m_nearNoiseVariance);
  if (!place && m_away->blocks < SureRetuneBlocks) return;  // not yet heard in the sound
  if (!place) {
    // The track hears the tone there plainly, the sound not where it moved: all the
    // sound since it was last heard where it was followed is where it moved.
    const double from = double(m_nextSample);
    place = RetunePlace{from, std::min(from, m_nearStartSample), blockEnd};
  }
  // The sound has waited since the tone was last heard where it was followed: up to the
  // retune it is mixed at the old pitch, from there on at the new, and the 10 ms sums
  // across it are not compared.
  mixUpTo(place->switchSample);
  m_target = std::round(m_away->hz);
  m_targetChunk = m_coarseCount;
  m_retuning = std::make_pair(place->movingTo, m_away->hz);
  m_retunes.push_back({(long long)std::floor(place->movingFrom / ChunkSamples),
                       (long long)std::ceil(place->movingTo / ChunkSamples)});
  qCDebug(decoderLog, "retuned to %.0f Hz: the tone moved between %.2f and %.2f s", m_away->hz,
          SecondsOfSamples(place->movingFrom), SecondsOfSamples(place->movingTo));
  m_away.reset();
}

void Baseband::heardNear(const TrackPoint &point) {
  m_lastNearBlock = point.block;
  m_nearStartSample = point.centreSample - BlockSamples / 2.0;
  m_holdFromSample = m_nearStartSample;
  m_nearNoiseVariance = point.noiseVariance;
}

double Baseband::followedHz(double chunk) const {
  // Until the tone has been measured since the reference was last set, where it was set.
  if (!m_locked || m_measuredChunk < m_targetChunk) return m_target;
  return chunk - double(m_measuredChunk) <= double(RecentChunks) ? m_line.at(chunk) : m_frequencyHz;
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
      if (m_retuning) {
        const long long first = m_coarseCount / PairChunks;
        const auto settled = (long long)std::ceil(m_retuning->first / PairSamples);
        m_retunePairs.push_back({first, std::max(first, settled), m_retuning->second});
      }
      m_retuning.reset();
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
      for (const RetunePairs &retune : m_retunePairs) {
        if (retune.first != pair) continue;
        // A new tone from here: nothing measured before says where it is, and the track
        // says which of the candidates 100 Hz apart it is.
        m_line.clear();
        m_locked = false;
        m_disagreeing = 0;
        m_retunedHz = retune.hz;
      }
      long long from = std::max(pair - PairWindow, m_pairFirst);
      long long to = std::min(pair + PairWindow, pairsKnown);
      keepToOneSide(pair, from, to);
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
  // (Just after a retune the window holds one turn less: the one across it.)
  const bool enough = reference > 0 && to - from >= PairWindow - 1;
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
  // So does it after a retune, until the tone is measured: the coarse turns near a
  // retune are drawn by what the tone did while it moved.
  if (m_retunedHz && !m_locked) coarse = *m_retunedHz;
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
  bool follow = recent && m_disagreeing < Disagreements;
  double base = follow ? predicted : coarse;
  // The tracker sees the tone in the spectrum, within a few hertz of where it is: where
  // it agrees with the reference, it tells which of the candidates 100 Hz apart the turns
  // measure, however the line followed through noisy turns or a silence has wandered.
  if (const std::optional<double> seen = trackSeesNear(chunk, reference)) {
    const double candidate = modulo + Wrap * std::round((*seen - modulo) / Wrap);
    if (std::abs(candidate - *seen) < TrackCandidateHz &&
        std::abs(candidate - (modulo + Wrap * std::round((base - modulo) / Wrap))) > Wrap / 2) {
      base = *seen;
      follow = false;
    }
  }
  if (!follow) m_line.clear();
  const double measured = modulo + Wrap * std::round((base - modulo) / Wrap);
  // Outside the band listened to, or away from the tone the tracker sees in it, it is
  // some other signal.
  if (m_listen && std::abs(measured - *m_listen) > ToneTracker::ListenHalfWidthHz) return;
  if (m_listen && m_trackHz > 0 && std::abs(measured - m_trackHz) > TrackAgreementHz) return;
  m_line.add(centroid, measured, std::abs(turn), double(chunk - FitChunks));
  m_locked = true;
  m_retunedHz.reset();
  m_measuredChunk = chunk;
}

std::optional<double> Baseband::trackSeesNear(long long chunk, double reference) const {
  // The clear blocks within the turns' window, on the chunk's side of every retune, as
  // strong as the tone's key-downs: faint ones may be the noise the track wanders to.
  std::vector<double> hz;
  const double strongest = m_keyDownStrength.median();
  for (const StrongPoint &point : m_strongPoints) {
    if (std::abs(point.chunk - chunk) > PairWindow * PairChunks) continue;
    if (point.strength < AwayShare * strongest) continue;
    const long long from = std::min(chunk, point.chunk), to = std::max(chunk, point.chunk);
    const bool across = std::any_of(m_retunePairs.begin(), m_retunePairs.end(), [&](auto &r) {
      return r.settled * PairChunks >= from && r.first * PairChunks <= to;
    });
    if (!across) hz.push_back(point.hz);
  }
  if (hz.size() < SideBlocksSeen) return std::nullopt;
  std::nth_element(hz.begin(), hz.begin() + std::ptrdiff_t(hz.size() / 2), hz.end());
  const double median = hz[hz.size() / 2];
  if (std::abs(median - reference) > ElsewhereHz) return std::nullopt;
  return median;
}

double Baseband::coarseFrequency(long long chunk, double reference) const {
  constexpr double Coarse = 1.0 / ChunkSeconds;  // 500 Hz
  long long shortFrom = std::max(chunk - PairWindow * PairChunks, m_shortFirst + 1);
  long long shortTo =
      std::min(chunk + PairWindow * PairChunks, m_shortFirst + (long long)m_shortPrefix.size() - 1);
  for (const RetunePairs &retune : m_retunePairs) {
    const long long first = retune.first * PairChunks, settled = retune.settled * PairChunks;
    if (settled <= chunk) shortFrom = std::max(shortFrom, settled + 1);
    if (first > chunk) shortTo = std::min(shortTo, first);
  }
  const std::complex<double> shortTurn = m_shortPrefix[std::size_t(shortTo - m_shortFirst)] -
                                         m_shortPrefix[std::size_t(shortFrom - m_shortFirst)];
  const double coarseModulo = std::arg(shortTurn) / TwoPi * Coarse;
  return coarseModulo + Coarse * std::round((reference - coarseModulo) / Coarse);
}

void Baseband::keepToOneSide(long long pair, long long &from, long long &to) const {
  // The turn counted at pair p is the one from p − 1 to p.
  // Nothing is measured while the tone moves.
  for (const RetunePairs &retune : m_retunePairs) {
    if (retune.settled <= pair) from = std::max(from, retune.settled + 1);
    if (retune.first > pair) to = std::min(to, retune.first);
    if (retune.first <= pair && pair < retune.settled) to = from;
  }
}

void Baseband::forgetOldTurns() {
  while (!m_retunePairs.empty() &&
         m_retunePairs.front().settled < m_coarseFirst / PairChunks - PairWindow - 1) {
    m_retunePairs.pop_front();
  }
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

void Baseband::RecentStrengths::add(double strength) {
  m_values[m_next] = strength;
  m_next = (m_next + 1) % Kept;
  m_count = std::min(m_count + 1, Kept);
}

double Baseband::RecentStrengths::median() const {
  if (m_count == 0) return 0;
  std::array<double, Kept> values = m_values;
  const auto middle = values.begin() + std::ptrdiff_t(m_count / 2);
  std::nth_element(values.begin(), middle, values.begin() + std::ptrdiff_t(m_count));
  return *middle;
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

}  // namespace varnock::audio::track
