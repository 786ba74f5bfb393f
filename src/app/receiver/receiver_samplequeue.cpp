// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/receiver/receiver_samplequeue.h"

namespace varnock {

// Passes blocks of sound from pushing threads to a taker under one mutex: m_ready wakes the taker,
// m_room the pushers waiting for space. The bound counts samples, not blocks, so m_samples must
// follow each block in and out. push() gives up at once when there is no room, while pushWaiting()
// sleeps until pop() or close() wakes it.
SampleQueue::SampleQueue(std::size_t capacitySamples) : m_capacity(capacitySamples) {}

bool SampleQueue::push(std::vector<float> block) {
  {
    std::lock_guard lock(m_mutex);
    ++m_counts.pushed;
    if (m_closed || m_samples + block.size() > m_capacity) {
      ++m_counts.dropped;
      // With a capacity of 100 and the first 60 samples still queued, a block of 50 is lost and
      // noted as (60, 50).
      if (!m_closed) m_drops.emplace_back(m_accepted, block.size());
      return false;
    }
    m_samples += block.size();
    m_accepted += block.size();
    m_blocks.push_back(std::move(block));
  }
  m_ready.notify_one();
  return true;
}

bool SampleQueue::pushWaiting(std::vector<float> block) {
  {
    std::unique_lock lock(m_mutex);
    // A block larger than the whole queue goes in once the queue is empty.
    m_room.wait(lock, [this, &block] {
      return m_closed || m_blocks.empty() || m_samples + block.size() <= m_capacity;
    });
    ++m_counts.pushed;
    if (m_closed) {
      ++m_counts.dropped;
      return false;
    }
    m_samples += block.size();
    m_accepted += block.size();
    m_blocks.push_back(std::move(block));
  }
  m_ready.notify_one();
  return true;
}

std::optional<std::vector<float>> SampleQueue::pop() {
  std::unique_lock lock(m_mutex);
  m_ready.wait(lock, [this] { return m_closed || !m_blocks.empty(); });
  // Blocks left at closing are still handed out; none means closed and drained.
  if (m_blocks.empty()) return std::nullopt;
  std::vector<float> block = std::move(m_blocks.front());
  m_blocks.pop_front();
  m_samples -= block.size();
  ++m_counts.taken;
  lock.unlock();
  m_room.notify_all();
  return block;
}

void SampleQueue::close() {
  {
    std::lock_guard lock(m_mutex);
    m_closed = true;
  }
  m_ready.notify_all();
  m_room.notify_all();
}

SampleQueue::Counts SampleQueue::counts() const {
  std::lock_guard lock(m_mutex);
  return m_counts;
}

std::uint64_t SampleQueue::droppedBefore(std::uint64_t takenSamples) const {
  std::lock_guard lock(m_mutex);
  std::uint64_t dropped = 0;
  for (const auto &[acceptedBefore, samples] : m_drops) {
    // m_accepted only grows, so later drops lie further on still; the drop (60, 50) counts from 60
    // samples taken, not at 59.
    if (acceptedBefore > takenSamples) break;
    dropped += samples;
  }
  return dropped;
}

}  // namespace varnock
