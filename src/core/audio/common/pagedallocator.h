// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An allocator that gives each large block pages of its own, mapped when the block is
// made and given back to the system when it is freed, whatever the C library's malloc
// would have done with it.

#include <cstddef>
#include <memory>
#include <new>

namespace varnock::audio {

/// Maps `bytes` of zeroed pages for a block; nullptr where the system has none.
void *MapPages(std::size_t bytes);
/// Gives back the pages MapPages mapped for a block of `bytes`.
void UnmapPages(void *pages, std::size_t bytes);

/// For the decoder's large blocks that come and go. glibc's malloc gives a large block
/// pages of its own as well, but only until it frees one: from then on it serves blocks
/// up to that size from its heap. There the rings of a frame's search, 0.5 to 1.5 MiB
/// made and freed for every frame, leave gaps that the small blocks made meanwhile
/// settle in, and the heap creeps up over a long recording (the peak of two hours stood
/// up to 1 MiB above that of two minutes, with the same peak of the heap).
template <typename T>
class PagedAllocator {
 public:
  using value_type = T;
  /// Blocks from this size on get pages of their own: a frame search's rings and the
  /// sound kept for a new ear. The rings of the searches that weigh a group's reading,
  /// up to 320 KiB and thousands an hour, stay in the heap, where mapping and zeroing
  /// their pages would cost about 4 % of the decoding speed.
  static constexpr std::size_t PagedBytes = 384 * 1024;

  PagedAllocator() = default;
  template <typename U>
  PagedAllocator(const PagedAllocator<U> &) {}

  T *allocate(std::size_t count) {
    if (count > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = count * sizeof(T);
    if (bytes < PagedBytes) return std::allocator<T>().allocate(count);
    void *pages = MapPages(bytes);
    if (!pages) throw std::bad_alloc();
    return static_cast<T *>(pages);
  }

  void deallocate(T *block, std::size_t count) {
    const std::size_t bytes = count * sizeof(T);
    if (bytes < PagedBytes) {
      std::allocator<T>().deallocate(block, count);
    } else {
      UnmapPages(block, bytes);
    }
  }

  friend bool operator==(const PagedAllocator &, const PagedAllocator &) { return true; }
};

}  // namespace varnock::audio
