// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// multimon-ng, a general CW decoder, on the sound of the steady passes: the reference the
// sweep's curve is drawn beside.

#include "beaconsynth.h"
#include "plan.h"
#include "scoring.h"
#include "tally.h"

#include <QString>

#include <vector>

namespace varnock::bench {

/// multimon-ng's path, if the plan runs it; where it is not installed, says so and turns
/// it off in the plan.
QString FindMultimon(Plan &plan);

/// Runs `program` on the pass, plain and behind a filter on its tone, and scores what it
/// found against what was sent: into `tally`, and each frame's outcome.
void HearWithMultimon(const QString &program, const synth::Pass &pass, double pitchHz, Tally &tally,
                      std::vector<FrameOutcome> &outcomes);

}  // namespace varnock::bench
