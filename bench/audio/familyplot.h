// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The families' plot: each family's records (whole or with gaps) and whole frames against
// SNR, beside the steady tone's and the ideal receiver's.

#include "plan.h"
#include "sweep.h"

#include <QString>

namespace varnock::bench {

/// Writes the plot's data and script into `outDir` and draws it to `svgPath`; false if it
/// could not.
bool PlotFamilies(const Plan &plan, const SweepResult &sweep, const QString &outDir,
                  const QString &svgPath);

}  // namespace varnock::bench
