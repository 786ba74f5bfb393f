// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/baseband.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varnock::audio {

namespace {
constexpr double TwoPi = 2 * std::numbers::pi;
// The reference moves when the track has been this far away for this many blocks: it
// need not follow closely, the residual (up to ±50 Hz) is measured.
constexpr double ReferenceTolerance = 15;
constexpr int ReferencePatience = 3;
}  // namespace

void Baseband::addSamples(std::span<const float> samples) {
  m_waiting.insert(m_waiting.end(), samples.begin(), samples.end());
}

void Baseband::addTrackPoint(const TrackPoint &point) {
  m_history.push_back(point);
  if (point.tone) {
    if (m_target == 0 || std::abs(point.frequencyHz - m_target) > ReferenceTolerance) {
      if (m_target == 0 || ++m_awayBlocks >= ReferencePatience) {
        m_target = std::round(point.frequencyHz);
        m_awayBlocks = 0;
      }
    } else {
      m_awayBlocks = 0;
    }
  }
  mixUpTo(point.centreSample);
  refine(false);
}

void Baseband::finish() {
  mixUpTo(double(m_nextSample + (long long)m_waiting.size()));
  refine(true);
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
    m_pairPrefix.push_back(m_pairPrefix.back() +
                           m_pairSum * std::conj(m_pairSums.back()) *
                               std::complex<double>(std::cos(back), std::sin(back)));
  }
  m_pairSums.push_back(m_pairSum);
  if (m_pairSums.size() > 2) m_pairSums.pop_front();
  m_pairReference = m_reference;
  m_pairSum = {};
  ++m_pairCount;
}

void Baseband::refine(bool endOfStream) {
  const long long pairsKnown = m_pairCount;                   // pair p covers chunks 5p..5p+4
  constexpr double Wrap = 1.0 / (PairChunks * ChunkSeconds);  // 100 Hz
  while (!m_coarse.empty()) {
    const long long chunk = m_coarseFirst;
    const long long pair = chunk / PairChunks;
    if (!endOfStream && pair + PairWindow >= pairsKnown) break;
    const double reference = m_coarseReference.front();
    if (chunk % PairChunks == 0) {
      const long long from = std::max(pair - PairWindow, m_pairFirst);
      const long long to = std::min(pair + PairWindow, pairsKnown);
      if (to > from) {
        const std::complex<double> turn = m_pairPrefix[std::size_t(to - m_pairFirst)] -
                                          m_pairPrefix[std::size_t(from - m_pairFirst)];
        if (std::abs(turn) > 0) {
          // The tone modulo 100 Hz, against this chunk's reference: within ±50 Hz of it.
          const double modulo = std::arg(turn) / TwoPi * Wrap;
          m_residualHz = modulo - reference;
          m_residualHz -= Wrap * std::round(m_residualHz / Wrap);
        }
      }
    }
    const std::complex<double> back(std::cos(m_residualPhase), -std::sin(m_residualPhase));
    m_prefix.push_back(m_prefix.back() + m_coarse.front() * back);
    m_residualPhase = std::fmod(m_residualPhase + TwoPi * m_residualHz * ChunkSeconds, TwoPi);
    m_frequencyHz = reference + m_residualHz;
    m_coarse.pop_front();
    m_coarseReference.pop_front();
    ++m_coarseFirst;
  }
  // Pair sums no window will reach again.
  const long long oldestNeeded = m_coarseFirst / PairChunks - PairWindow;
  while (m_pairFirst < oldestNeeded && m_pairPrefix.size() > 1) {
    m_pairPrefix.pop_front();
    ++m_pairFirst;
  }
}

const TrackPoint &Baseband::trackAt(long long m) const {
  // Block b is centred on sample 800·b + 40.
  const double sample = (double(m) + 0.5) * ChunkSamples;
  const long long block = (long long)std::floor((sample - 40 + 400) / 800);
  const long long first = m_history.front().block;
  const long long index = std::clamp(block - first, 0LL, (long long)m_history.size() - 1);
  return m_history[std::size_t(index)];
}

void Baseband::discardBefore(long long m) {
  while (m_firstChunk < m && m_prefix.size() > 1) {
    m_prefix.pop_front();
    ++m_firstChunk;
  }
  // Keep the track points the kept chunks lie in.
  const double sample = double(m_firstChunk) * ChunkSamples;
  while (m_history.size() > 2 && m_history[1].centreSample + 400 < sample) m_history.pop_front();
}

}  // namespace varnock::audio
