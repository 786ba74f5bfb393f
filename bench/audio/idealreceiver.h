// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The limit the sweep sets beside the decoder: a receiver better than any real one can be.
// It knows the tone's pitch (its drift and retunes too), its level (spin fades included)
// and the noise's, and where every character starts and where the next one does; it decides
// each group's characters one at a time, by noncoherent maximum likelihood over the ten
// symbols of the cut-number alphabet. What it reads exactly bounds what a decoder can read
// in white noise.

#include "beaconsynth.h"

#include <optional>
#include <vector>

namespace varnock::bench {

/// For each frame of the pass, whether the ideal receiver reads all its groups exactly.
/// None where the pass has what the receiver cannot know or does not model: slow fading
/// (the truth does not say its gain), chirp, clicks and impulses (noise that is not
/// Gaussian), hum and the AGC.
std::optional<std::vector<bool>> IdealReadsExactly(const synth::Pass &pass,
                                                   const synth::PassSettings &settings);

}  // namespace varnock::bench
