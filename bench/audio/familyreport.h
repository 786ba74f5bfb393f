// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Each family of conditions against the steady curve: a table a point, a file of them, and
// one row a family of the figures it is judged by.

#include "plan.h"
#include "sweep.h"

#include <QString>

namespace varnock::bench {

/// The levels both curves are read at: the SNR where the records (whole or with gaps), and
/// the frames read whole, first fall below each share of the frames from the top down.
constexpr double FamilyLevels[] = {0.9, 0.5};

/// A stronger signal giving fewer records than a weaker one counts only beyond what the
/// noise of a point's frames may do by itself: more than this many frames, or this share.
constexpr int InversionFrames = 2;
constexpr double InversionShare = 0.1;

/// Prints each family's curve and figures, writes audio-families.csv into `outDir` and
/// draws the plot to `svgPath`.
void ReportFamilies(const Plan &plan, const SweepResult &sweep, const QString &outDir,
                    const QString &svgPath);

}  // namespace varnock::bench
