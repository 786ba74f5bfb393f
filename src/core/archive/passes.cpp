// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/passes.h"

#include <algorithm>

namespace varnock::archive {

// Splits the ascending record times into passes, then sweeps once over the source runs, sorted by
// first record, to list who heard each pass. A gap of exactly 600000 ms stays in one pass; 600001
// starts another.
QList<Pass> FindPasses(const Timeline &timeline) {
  QList<Pass> passes;
  const std::vector<qint64> &times = timeline.timesMs;
  for (std::size_t i = 0; i < times.size(); ++i) {
    if (passes.isEmpty() || times[i] - passes.last().lastMs > PassGapMs) {
      passes.append({i, 0, times[i], times[i], {}});
    }
    Pass &pass = passes.last();
    ++pass.count;
    pass.lastMs = times[i];
  }
  // The runs are in the order of their first record; those under way are few.
  std::vector<SourceRun> under;
  std::size_t next = 0;
  for (Pass &pass : passes) {
    const std::size_t end = pass.first + pass.count;
    while (next < timeline.sources.size() && timeline.sources[next].first < end) {
      under.push_back(timeline.sources[next++]);
    }
    // A run that reaches into the next pass has to stay, so only those ending before this pass are
    // dropped.
    std::erase_if(under, [&](const SourceRun &run) { return run.end() <= pass.first; });
    for (const SourceRun &run : under) {
      if (run.first < end && !pass.sources.contains(run.source)) pass.sources.append(run.source);
    }
  }
  return passes;
}

}  // namespace varnock::archive
