// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The sweep's curve as tables on the terminal and as files: the curve's data and its plot,
// each variant and SNR, every sent frame, and the false records.

#include "plan.h"
#include "sweep.h"
#include "tally.h"

#include <QString>

namespace varnock::bench {

// The curve data's columns, from 1: the SNR, each variant's exact share, each variant's
// limit, multimon-ng plain and filtered, and the false records of the clean variants and
// of the others.
constexpr int ExactColumn = 2;
constexpr int LimitColumn = ExactColumn + VariantCount;
constexpr int MultimonColumn = LimitColumn + VariantCount;
constexpr int FalseCleanColumn = MultimonColumn + MultimonInputs;
constexpr int FalseConditionsColumn = FalseCleanColumn + 1;

struct CurveFiles {
  QString dataPath;  ///< the curve's data
  QString svgPath;   ///< the plot, empty if it was not drawn
};

/// Prints the curve and each variant's table, writes the files into `outDir` and the plot
/// to `svgPath`, and says where each went.
CurveFiles WriteCurve(const Plan &plan, const SweepResult &sweep, const QString &outDir,
                      const QString &svgPath);

/// The sweep's last lines: how much sound it decoded and how fast, and where the curve's
/// data and plot are.
void PrintSweepSummary(const Plan &plan, const SweepResult &sweep, const CurveFiles &files);

}  // namespace varnock::bench
