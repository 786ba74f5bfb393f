// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The tone's level along a frame, measured on the elements just read.

#include "audio/keying/levelprofile.h"
#include "audio/keying/morse.h"
#include "audio/track/mixedsignal.h"

#include <span>
#include <vector>

namespace varnock::audio::frame {

/// The tone's squared amplitude in the mixed-down signal along a frame, point by point
/// in the order of the chunks: each unit of each element's coherent sum, the noise's
/// share (the tracker's noise at its time) taken out, averaged over the elements of the
/// 1.5 s either side with a Gaussian weight. It follows fading far closer than the
/// spectrum's level. `patterns` and `startChunks` are the frame's characters as read,
/// `unitChunks` the unit measured on them; elements beyond what `signal` holds are left
/// out.
keying::LevelProfile LevelAlongFrame(const track::MixedSignal &signal,
                                     std::span<const keying::MorsePattern> patterns,
                                     std::span<const double> startChunks, double unitChunks);

/// The tone's level along a frame measured as LevelAlongFrame does, but over a fifth of
/// a second and at every unit of every element: it follows a fade down, where the frame's
/// level is held.
keying::LevelProfile NearLevel(const track::MixedSignal &signal,
                               std::span<const keying::MorsePattern> patterns,
                               std::span<const double> startChunks, double unitChunks);

/// The lowest level within 0.6 s of each point: how weak the tone may have been where the
/// first reading missed an element in a fade and left nothing there to measure.
keying::LevelProfile LowestNearby(const keying::LevelProfile &near);

}  // namespace varnock::audio::frame
