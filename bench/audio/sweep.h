// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The accuracy sweep: every pass of the plan rendered, decoded and scored, and the stretch
// of noise alone, on the plan's threads.

#include "plan.h"
#include "tally.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace varnock::bench {

/// A pass with a false record as a case file: its name and its text.
struct KeptCase {
  QString fileName;
  QString text;
};

struct SweepResult {
  std::vector<std::array<Tally, VariantCount>> points;              // by SNR index
  std::vector<std::array<Tally, synth::FamilyCount>> familyPoints;  // by SNR index
  Tally noise;
  QStringList noiseRecords;
  QStringList frameLog;              // one CSV line a sent frame
  QStringList falseRecords;          // each described, with how to hear it again
  std::vector<KeptCase> falseCases;  // each family's pass with a false record
  double wallSeconds = 0;
};

/// Runs the sweep; `multimon` is multimon-ng's path, empty to run without it.
SweepResult RunSweep(const Plan &plan, const QString &multimon);

}  // namespace varnock::bench
