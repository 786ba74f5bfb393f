// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Notches that left no trace, foretold from those found: a spinning satellite's fading
// comes round with its spin.

#include "audio/frame/fadefinder.h"

#include <vector>

namespace varnock::audio::frame {

/// A notch is deepest about this far past the slow fall that opens it, and before the
/// slow rise that closes it; it takes twice that from the one to the other.
inline constexpr double NotchHalfSeconds = 0.125;

/// Where notches that left no trace would be, if the ones found come round with a
/// period: between them, and before and after them within the frame, each as wide as a
/// notch and as far either way as the period's jitter may move it.
/// `middles`: where each notch found is deepest, about, in chunks.
std::vector<ChunkSpan> PeriodicFades(std::vector<double> middles, long long fromChunk,
                                     long long toChunk);

}  // namespace varnock::audio::frame
