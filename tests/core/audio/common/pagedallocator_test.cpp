// SPDX-License-Identifier: GPL-3.0-or-later
// A large block is pages of its own, given back to the system when it is freed, even once
// malloc has taken to keeping blocks of its size in its heap; a vector on the allocator
// keeps its values as it grows from the heap into pages and shrinks back.
#include "audio/common/pagedallocator.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

using varnock::audio::PagedAllocator;

namespace {

/// 0 where every page the `bytes` at `block` touch is mapped; otherwise why not (ENOMEM:
/// some are not).
int Unmapped(const void *block, std::size_t bytes) {
  const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(block) / page * page;
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(block) + bytes;
  std::vector<unsigned char> resident((end - first + page - 1) / page);
  return mincore(reinterpret_cast<void *>(first), end - first, resident.data()) == 0 ? 0 : errno;
}

}  // namespace

TEST(PagedAllocator, GivesALargeBlockBackToTheSystemWhenItIsFreed) {
  // glibc's malloc keeps blocks up to the size of the largest mapped block it freed in
  // its heap from then on: a block of 4 MiB freed first.
  void *volatile larger = std::malloc(std::size_t(4) << 20);
  std::free(larger);

  PagedAllocator<float> allocator;
  const std::size_t count = 2 * PagedAllocator<float>::PagedBytes / sizeof(float);
  float *block = allocator.allocate(count);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % std::uintptr_t(sysconf(_SC_PAGESIZE)), 0u);
  for (std::size_t i = 0; i < count; ++i) block[i] = float(i);
  EXPECT_EQ(block[count - 1], float(count - 1));
  EXPECT_EQ(Unmapped(block, count * sizeof(float)), 0);
  allocator.deallocate(block, count);
  EXPECT_EQ(Unmapped(block, count * sizeof(float)), ENOMEM);
}

TEST(PagedAllocator, AVectorKeepsItsValuesFromTheHeapIntoPagesAndBack) {
  std::vector<int, PagedAllocator<int>> values;
  const std::size_t many = 3 * PagedAllocator<int>::PagedBytes / sizeof(int);
  for (std::size_t i = 0; i < many; ++i) values.push_back(int(i));
  ASSERT_GE(values.capacity() * sizeof(int), PagedAllocator<int>::PagedBytes);
  for (std::size_t i = 0; i < many; i += 997) ASSERT_EQ(values[i], int(i));
  EXPECT_EQ(values.back(), int(many - 1));
  values.resize(100);
  values.shrink_to_fit();
  ASSERT_LT(values.capacity() * sizeof(int), PagedAllocator<int>::PagedBytes);
  for (std::size_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], int(i));
}
