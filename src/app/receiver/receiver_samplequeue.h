// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Blocks of sound from the capture to the decoder's thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace varnock {

/// A bounded queue of mono blocks between two threads. When the decoder falls so far
/// behind that the queue holds more than its capacity, a new block is dropped rather than
/// the memory grown without end, and counted, so that a listener sees sound was lost.
class SampleQueue {
 public:
  struct Counts {
    std::uint64_t pushed = 0;   ///< blocks offered
    std::uint64_t taken = 0;    ///< blocks the decoder took
    std::uint64_t dropped = 0;  ///< blocks lost because the queue was full
  };

  explicit SampleQueue(std::size_t capacitySamples);

  /// Queues `block`; false when it had to be dropped.
  bool push(std::vector<float> block);
  /// Queues `block`, waiting for room rather than dropping it: for sound that does not
  /// come in as it is heard (a file played in, a test). False once closed.
  bool pushWaiting(std::vector<float> block);
  /// The next block, waiting for one; none once closed and empty.
  std::optional<std::vector<float>> pop();
  /// No more blocks come: pop() returns what is left, then none.
  void close();

  Counts counts() const;
  /// Samples dropped before the sound taken reached `takenSamples` samples: where the
  /// decoder heard that many, this much more sound had come in.
  std::uint64_t droppedBefore(std::uint64_t takenSamples) const;

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_ready;
  std::condition_variable m_room;
  std::deque<std::vector<float>> m_blocks;
  std::size_t m_samples = 0;
  std::size_t m_capacity;
  bool m_closed = false;
  Counts m_counts;
  std::uint64_t m_accepted = 0;  // samples queued so far
  // Each drop: the samples queued before it, and its length. A pass drops few, if any.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> m_drops;
};

}  // namespace varnock
