// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/baseband.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varnock::audio {

namespace {
constexpr double TwoPi = 2 * std::numbers::pi;
// The reference moves when the track has been this far away for this many blocks.
constexpr double ReferenceTolerance = 20;
constexpr int ReferencePatience = 3;
}  // namespace

void Baseband::addSamples(std::span<const float> samples) {
  m_waiting.insert(m_waiting.end(), samples.begin(), samples.end());
}

void Baseband::addTrackPoint(const TrackPoint &point) {
  m_history.push_back(point);
  if (point.tone) {
    if (m_reference == 0) {
      m_reference = std::round(point.frequencyHz);
    } else if (std::abs(point.frequencyHz - m_reference) > ReferenceTolerance) {
      if (++m_awayBlocks >= ReferencePatience) {
        m_reference = std::round(point.frequencyHz);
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
  const double turn = TwoPi * m_reference / DecoderRateHz;
  const std::complex<double> step(std::cos(turn), -std::sin(turn));
  std::complex<double> oscillator(std::cos(m_phase), -std::sin(m_phase));
  while (!m_waiting.empty() && double(m_nextSample) < sampleLimit) {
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
  m_pairSum += sum;
  if ((m_coarseFirst + (long long)m_coarse.size()) % PairChunks != 0) return;
  // A new 10 ms sum, and its phase turn from the one before.
  if (!m_pairSums.empty()) {
    m_pairPrefix.push_back(m_pairPrefix.back() + m_pairSum * std::conj(m_pairSums.back()));
  } else {
    m_pairPrefix.push_back(m_pairPrefix.back());
  }
  m_pairSums.push_back(m_pairSum);
  if (m_pairSums.size() > 2) m_pairSums.pop_front();
  m_pairSum = {};
  ++m_pairCount;
}

void Baseband::refine(bool endOfStream) {
  const long long pairsKnown = m_pairCount;  // pair p covers chunks 5p..5p+4
  while (!m_coarse.empty()) {
    const long long chunk = m_coarseFirst;
    const long long pair = chunk / PairChunks;
    if (!endOfStream && pair + PairWindow >= pairsKnown) break;
    if (chunk % PairChunks == 0) {
      const long long from = std::max(pair - PairWindow, m_pairFirst);
      const long long to = std::min(pair + PairWindow, pairsKnown);
      if (to > from) {
        const std::complex<double> turn = m_pairPrefix[std::size_t(to - m_pairFirst)] -
                                          m_pairPrefix[std::size_t(from - m_pairFirst)];
        if (std::abs(turn) > 0) {
          m_residualHz = std::arg(turn) / (TwoPi * PairChunks * ChunkSeconds);
        }
      }
    }
    const std::complex<double> back(std::cos(m_residualPhase), -std::sin(m_residualPhase));
    m_prefix.push_back(m_prefix.back() + m_coarse.front() * back);
    m_residualPhase = std::fmod(m_residualPhase + TwoPi * m_residualHz * ChunkSeconds, TwoPi);
    m_coarse.pop_front();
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
