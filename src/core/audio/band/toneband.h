// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where in the spectrum the beacon's tone is looked for: the tracker that follows one
// tone and the search for every keyed signal look over the same band.

#include "audio/band/spectrogram.h"

namespace varnock::audio::band {

/// The band, in the Spectrogram's 10 Hz bins: 280 to 2,550 Hz.
inline constexpr int LowestToneBin = 28;
inline constexpr int HighestToneBin = 255;
// The search for keyed signals takes each bin with its neighbours either side.
static_assert(LowestToneBin >= 1 && HighestToneBin + 1 < Spectrogram::Bins);

}  // namespace varnock::audio::band
