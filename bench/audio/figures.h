// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The table the bench ends with: each figure, what it was measured as, what it is judged
// beside, and whether it meets its target.

#include "plan.h"
#include "speedmemory.h"
#include "sweep.h"

namespace varnock::bench {

/// All that was measured in a run.
struct Measured {
  const Plan &plan;
  const SweepResult &sweep;
  const SpeedResult &speed;
  const MemoryResult &memory;
};

/// Prints the table: a row for each figure of the parts the plan ran.
void PrintFigures(const Measured &run);

}  // namespace varnock::bench
