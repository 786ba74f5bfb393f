// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/track/mixedsignal.h"

#include <algorithm>

namespace varnock::audio::track {

MixedSignal::MixedSignal(double keptSeconds)
    : m_track(std::size_t(keptSeconds * BlocksPerSecond) + 64),
      m_prefix(std::size_t(ChunksOfSeconds(keptSeconds)) + 2048) {
  // Running sums start from a zero, so there is one entry more than chunks kept and the sum over a
  // span is the difference of two entries.
  m_prefix.push_back({});
}

void MixedSignal::addTrackPoint(const TrackPoint &point) { m_track.push_back(point); }

void MixedSignal::addChunks(std::span<const std::complex<double>> chunks) {
  for (const std::complex<double> &chunk : chunks) m_prefix.push_back(m_prefix.back() + chunk);
}

const TrackPoint &MixedSignal::trackAt(long long m) const {
  static const TrackPoint none;
  if (m_track.empty() || retunedWithin(m, m + 1)) return none;
  const long long first = m_track.front().block;
  // Indexing by block number relies on the track points being consecutive blocks. A chunk before
  // or after them takes the nearest point.
  const long long index = std::clamp(BlockOfChunk(m) - first, 0LL, (long long)m_track.size() - 1);
  return m_track[std::size_t(index)];
}

void MixedSignal::markRetune(long long fromChunk, long long toChunk) {
  if (toChunk > fromChunk) m_retunes.push_back({fromChunk, toChunk});
}

bool MixedSignal::retunedWithin(long long fromChunk, long long toChunk) const {
  return std::any_of(m_retunes.begin(), m_retunes.end(),
                     [&](const Retune &retune) { return retune.reaches(fromChunk, toChunk); });
}

std::array<std::pair<long long, long long>, 2> MixedSignal::heardParts(long long fromChunk,
                                                                       long long toChunk) const {
  // Both start inverted, so they stay so when no retune reaches the span. With retunes [120, 130)
  // and [150, 160) in chunks [100, 200), the parts are [100, 120) and [160, 200): what lies
  // between the two retunes is left out as well.
  long long before = toChunk, after = fromChunk;  // where the tone moved, within them
  for (const Retune &retune : m_retunes) {
    if (retune.reaches(fromChunk, toChunk)) {
      before = std::min(before, std::max(fromChunk, retune.fromChunk));
      after = std::max(after, std::min(toChunk, retune.toChunk));
    }
  }
  if (before >= after) return {{{fromChunk, toChunk}, {toChunk, toChunk}}};
  return {{{fromChunk, before}, {after, toChunk}}};
}

void MixedSignal::discardBefore(long long m) {
  // The last running sum stays even when every chunk goes, since addChunks() builds on it. The new
  // front need not be zero, as differences are unaffected.
  while (m_firstChunk < m && m_prefix.size() > 1) {
    m_prefix.pop_front();
    ++m_firstChunk;
  }
  // Keep the track points the kept chunks lie in.
  const double sample = SamplesOfChunks(double(m_firstChunk));
  // Testing the second point keeps one block of margin before the first kept chunk.
  while (m_track.size() > 2 && BlockEndsBefore(m_track[1].centreSample, sample)) {
    m_track.pop_front();
  }
  while (!m_retunes.empty() && m_retunes.front().toChunk <= m_firstChunk) m_retunes.pop_front();
}

}  // namespace varnock::audio::track
