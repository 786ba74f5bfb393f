// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The curve's plot, drawn by gnuplot from the curve's data: the clean variants beside
// multimon-ng and the limit, and the variants that sound like real passes.

#include "plan.h"

#include <QString>

namespace varnock::bench {

struct PlotFiles {
  QString data;    ///< the curve's data, as WriteCurve writes it
  QString script;  ///< the gnuplot script, written here
  QString svg;     ///< the plot
};

/// Writes the script and runs gnuplot on it; false, with gnuplot's complaint on standard
/// error, if no plot came of it. The frame counts go into the panels' titles.
bool PlotCurve(const PlotFiles &files, const Plan &plan, int cleanFrames, int conditionFrames);

/// A text as a gnuplot string.
QString GnuplotQuoted(const QString &text);
/// Runs gnuplot on a script; false, with its complaint on standard error, if it failed.
bool RunGnuplot(const QString &scriptPath);

}  // namespace varnock::bench
