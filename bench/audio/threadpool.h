// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The sweep's passes decoded side by side, and the processor time a thread spends.

#include <cstddef>
#include <functional>

namespace varnock::bench {

/// Runs `job(i)` for every i below `count` on `threads` threads, this one among them: each
/// thread takes the next index as it finishes the last, so a long job holds up only its
/// own thread. `finished(n)` is called, one call at a time, as the n-th job ends.
void RunOnThreads(std::size_t count, int threads, const std::function<void(std::size_t)> &job,
                  const std::function<void(std::size_t)> &finished);

/// The processor time this thread has used, seconds: on a shared machine the wall clock
/// also counts the others' work.
double ThreadCpuSeconds();

}  // namespace varnock::bench
