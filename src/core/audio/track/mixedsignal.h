// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The signal mixed down at the tone, as the stages that read the keying look back on it.

#include "audio/common/decodertime.h"
#include "audio/common/ring.h"
#include "audio/track/tonetracker.h"

#include <array>
#include <complex>
#include <deque>
#include <span>
#include <utility>

namespace varnock::audio::track {

/// What the baseband made of the sound and what the tracker said about it, kept for the
/// stages that read the keying: the mixed-down chunks as a running sum, so that the
/// coherent sum over any stretch (a matched filter for a key-down run) is one
/// subtraction, and the tracker's point for each block, which tells the tone's level and
/// the noise at each time. It holds what the chain has not yet let go of (discardBefore).
class MixedSignal {
 public:
  /// `keptSeconds`: about how much of the past the chain keeps; its room is taken at
  /// once, so that a long recording needs no more memory than a short one.
  explicit MixedSignal(double keptSeconds = 0);

  /// The tracker's next point.
  void addTrackPoint(const TrackPoint &point);
  /// The next chunks from the baseband: each the sum of its 16 mixed-down samples.
  void addChunks(std::span<const std::complex<double>> chunks);

  /// Chunks received so far; prefix(m) is defined for m in [firstKept(), available()].
  long long available() const { return m_firstChunk + (long long)m_prefix.size() - 1; }
  long long firstKept() const { return m_firstChunk; }
  /// The sum of the mixed-down samples of chunks [0, m).
  std::complex<double> prefix(long long m) const { return m_prefix[std::size_t(m - m_firstChunk)]; }
  /// The coherent sum of chunks [from, to).
  std::complex<double> sum(long long from, long long to) const { return prefix(to) - prefix(from); }

  /// What the tracker said about the time of chunk m: the point of the block that holds
  /// it, or the nearest kept one (before any point, one without a tone).
  const TrackPoint &trackAt(long long m) const;

  /// The listener retuned the receiver while chunks [fromChunk, toChunk) went by: the
  /// baseband mixed the sound before them down at the old pitch and the sound after them
  /// at the new. In between, where the tone moved, nothing can be told about the keying:
  /// trackAt says there was no tone.
  void markRetune(long long fromChunk, long long toChunk);
  /// Whether a retune marked reaches into chunks [fromChunk, toChunk).
  bool retunedWithin(long long fromChunk, long long toChunk) const;
  /// The chunks of [fromChunk, toChunk) outside every retune: at most two stretches,
  /// before and after where the tone moved; an empty one has its two ends equal.
  std::array<std::pair<long long, long long>, 2> heardParts(long long fromChunk,
                                                            long long toChunk) const;

  /// Forgets chunks before m (they will not be asked for again), and the track points
  /// that no kept chunk lies in.
  void discardBefore(long long m);

 private:
  Ring<TrackPoint> m_track;  // one per block
  struct Retune {
    long long fromChunk, toChunk;
    bool reaches(long long from, long long to) const { return fromChunk < to && toChunk > from; }
  };
  std::deque<Retune> m_retunes;  // those within the chunks kept
  Ring<std::complex<double>> m_prefix;
  long long m_firstChunk = 0;
};

}  // namespace varnock::audio::track
