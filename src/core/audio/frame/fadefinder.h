// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the tone faded too fast for the level to follow: the notches a spinning
// satellite's antenna pattern cuts into its signal.

#include "audio/keying/levelprofile.h"
#include "audio/track/mixedsignal.h"

#include <utility>
#include <vector>

namespace varnock::audio::frame {

/// Chunks [first, second) of the mixed-down signal.
using ChunkSpan = std::pair<long long, long long>;

/// Finds the stretches of [fromChunk, toChunk) where the tone's level fell away and came
/// back within a few tenths of a second. Keying switches the tone within a few
/// milliseconds; a notch takes tens of them to fall and to rise, so the envelope tells
/// them apart wherever the tone is keyed at a notch's edge:
///
/// - a slow fall opens a fade, which lasts until a slow rise, or until the key next goes
///   down at the full level, or at most MaxFadeSeconds;
/// - a slow rise closes one, opened where the key last went up, or at most
///   MaxFadeSeconds before (unless most rises are slow, which is a chirping
///   transmitter's keying and says nothing of fades);
/// - an element keyed well below the full level lies in one's flank, which reaches as
///   far either way as the full level heard around it.
///
/// A notch may also leave no trace: wholly in a gap, or swallowing a dit whole, which
/// would read as another character. Spin fading comes round with the spin, so once the
/// notches found come at whole numbers of one period, the others are foretold from it,
/// as wide as the period's jitter may move them, wherever the tone was not heard at its
/// full level. Beside a keyed edge at the full level nothing is taken: a notch takes
/// tens of milliseconds to take the tone down, so whatever was keyed there is heard.
///
/// `levelProfile`: the tone's key-down amplitude squared along the way (LevelAlongFrame).
/// Where the tone stands too little over the noise for its envelope to show the edges'
/// shape, nothing is found.
std::vector<ChunkSpan> FindFades(const track::MixedSignal &signal,
                                 const keying::LevelProfile &levelProfile, long long fromChunk,
                                 long long toChunk);

/// The longest a fade found from one of its edges is taken to last.
inline constexpr double MaxFadeSeconds = 0.3;

}  // namespace varnock::audio::frame
