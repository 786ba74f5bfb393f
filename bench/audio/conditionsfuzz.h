// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The conditions fuzzer: random combinations of the families of conditions at random SNRs,
// decoded for as long as it is given, and every false record found kept as a case that
// renders its pass again (conditioncase.h), so that false records are hunted, not waited
// for. The test of false records replays every case kept.

#include "plan.h"

namespace varnock::bench {

struct FuzzResult {
  long passes = 0;
  long frames = 0;
  long records = 0;
  long falseRecords = 0;  // passes with one or more
  QStringList kept;       // the files written
  QStringList unwritten;  // the cases that could not be kept, with why
  double wallSeconds = 0;
};

/// Runs the fuzzer on the plan's threads and prints what it found.
FuzzResult RunConditionsFuzz(const FuzzPlan &fuzz, int threads);

}  // namespace varnock::bench
