// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/common/pagedallocator.h"

#include <sys/mman.h>

namespace varnock::audio {

void *MapPages(std::size_t bytes) {
  void *pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap signals failure with MAP_FAILED, which is not null, so PagedAllocator's null test would
  // miss it untranslated.
  return pages == MAP_FAILED ? nullptr : pages;
}

// A smaller `bytes` than was mapped could leave the tail pages mapped.
void UnmapPages(void *pages, std::size_t bytes) { ::munmap(pages, bytes); }

}  // namespace varnock::audio
