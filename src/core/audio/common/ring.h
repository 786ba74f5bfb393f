// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A queue in one block of memory, for the stretches of sound the decoder looks back on.

#include <cstddef>
#include <utility>
#include <vector>

namespace varnock::audio {

/// A double-ended queue on a ring that is allocated whole when it is made (and grows
/// only if it must), so that a long recording needs no more memory than a short one.
template <typename T>
class Ring {
 public:
  explicit Ring(std::size_t capacity = 16) {
    std::size_t size = 1;
    while (size < capacity) size *= 2;
    m_items.resize(size);
  }

  std::size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  const T &operator[](std::size_t i) const { return m_items[(m_head + i) & mask()]; }
  T &operator[](std::size_t i) { return m_items[(m_head + i) & mask()]; }
  const T &front() const { return (*this)[0]; }
  const T &back() const { return (*this)[m_size - 1]; }

  void push_back(T item) {
    if (m_size == m_items.size()) grow();
    m_items[(m_head + m_size) & mask()] = std::move(item);
    ++m_size;
  }
  void pop_front() {
    m_head = (m_head + 1) & mask();
    --m_size;
  }
  void clear() {
    m_head = 0;
    m_size = 0;
  }

 private:
  std::size_t mask() const { return m_items.size() - 1; }
  void grow() {
    std::vector<T> items(m_items.size() * 2);
    for (std::size_t i = 0; i < m_size; ++i) items[i] = std::move((*this)[i]);
    m_items = std::move(items);
    m_head = 0;
  }

  std::vector<T> m_items;
  std::size_t m_head = 0;
  std::size_t m_size = 0;
};

}  // namespace varnock::audio
