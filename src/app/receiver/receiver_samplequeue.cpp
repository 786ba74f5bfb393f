// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/receiver/receiver_samplequeue.h"

namespace varnock {

// Hands blocks from one thread to another in order, with one mutex over blocks, sample total,
// closed flag and counts.
SampleQueue::SampleQueue(std::size_t capacitySamples) : m_capacity(capacitySamples) {}

bool SampleQueue::push(std::vector<float> block) {
  {
    std::lock_guard lock(m_mutex);
    ++m_counts.pushed;
    // The limit counts samples, not blocks: with capacity 1000 and 900 held, 100 more fit but 101
    // are refused.
    if (m_closed || m_samples + block.size() > m_capacity) {
      ++m_counts.dropped;
      return false;
    }
    m_samples += block.size();
    m_blocks.push_back(std::move(block));
  }
  m_ready.notify_one();
  return true;
}

std::optional<std::vector<float>> SampleQueue::pop() {
  std::unique_lock lock(m_mutex);
  m_ready.wait(lock, [this] { return m_closed || !m_blocks.empty(); });
  // Empty after the wait means closed; blocks queued before closing are still handed out first.
  if (m_blocks.empty()) return std::nullopt;
  std::vector<float> block = std::move(m_blocks.front());
  m_blocks.pop_front();
  m_samples -= block.size();
  ++m_counts.taken;
  return block;
}

void SampleQueue::close() {
  {
    std::lock_guard lock(m_mutex);
    m_closed = true;
  }
  // Every waiter must wake, as no later push will.
  m_ready.notify_all();
}

SampleQueue::Counts SampleQueue::counts() const {
  std::lock_guard lock(m_mutex);
  return m_counts;
}

}  // namespace varnock
