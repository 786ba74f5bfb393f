// SPDX-License-Identifier: GPL-3.0-or-later
#include "threadpool.h"

#include <atomic>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

namespace varnock::bench {

// Threads claim indices from one shared counter until it reaches the count; joining them before
// returning keeps the captured locals alive.
void RunOnThreads(std::size_t count, int threads, const std::function<void(std::size_t)> &job,
                  const std::function<void(std::size_t)> &finished) {
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  std::mutex reporting;
  const auto work = [&] {
    for (std::size_t i; (i = next++) < count;) {
      job(i);
      const std::size_t n = ++done;
      // The number is taken before the lock, so 2 may be reported ahead of 1.
      const std::lock_guard lock(reporting);
      finished(n);
    }
  };
  std::vector<std::thread> others;
  // Starts at 1 because the caller works too; with `threads` at 1 it runs every job.
  for (int t = 1; t < threads; ++t) others.emplace_back(work);
  work();
  for (std::thread &thread : others) thread.join();
}

double ThreadCpuSeconds() {
  timespec now{};
  // Only readings from the same thread can be subtracted.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

}  // namespace varnock::bench
