// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Blocks of sound from the capture to the decoder's thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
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
  /// The next block, waiting for one; none once closed and empty.
  std::optional<std::vector<float>> pop();
  /// No more blocks come: pop() returns what is left, then none.
  void close();

  Counts counts() const;

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<std::vector<float>> m_blocks;
  std::size_t m_samples = 0;
  std::size_t m_capacity;
  bool m_closed = false;
  Counts m_counts;
};

}  // namespace varnock
