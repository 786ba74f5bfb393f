// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where in the sound a listener's retune moved the tone.

#include <deque>
#include <optional>

namespace varnock::audio::track {

/// Where a retune lies in the sound, in samples of the stream.
struct RetunePlace {
  double switchSample;          ///< the first sample to mix down at the new pitch
  double movingFrom, movingTo;  ///< where the tone was at neither pitch
};

/// Finds a retune from `oldHz` to `newHz` in the sound `waiting` (8 kHz, its first
/// sample `firstSample`), up to `untilSample`: the tone was at the old pitch up to the
/// last key-down heard there, at the new one from the first key-down heard there after
/// it, and moved in between. A key-down is two 10 ms sums in a row well above the noise
/// (`noiseVariance` a sample, as the tracker measures it). None while nothing is heard at
/// the new pitch. The tone was last heard at the old pitch in the block that starts at
/// `lastHeardSample`: where the sound since then was mixed already (it could wait no
/// longer), all of it counts as where the tone moved.
std::optional<RetunePlace> PlaceRetune(const std::deque<float> &waiting, double firstSample,
                                       double lastHeardSample, double oldHz, double newHz,
                                       double untilSample, double noiseVariance);

}  // namespace varnock::audio::track
