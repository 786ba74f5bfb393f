// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The sweep's I/Q variants: a steady pass recorded as an SDR records it, moved by the
// Doppler of the sweep's orbit (synth::SweepTracker), and heard through the I/Q front end
// with that Doppler or searching for it.

#include "audio/frame/heardframe.h"
#include "sweeppasses.h"

#include <complex>
#include <vector>

namespace varnock::bench {

/// The pass's band: its keying, its noise at the pass's SNR and seed, the beacon at the
/// sweep's offset from the centre and its Doppler from the start.
std::vector<std::complex<float>> RenderSweepIq(const synth::Pass &pass,
                                               const synth::SweepPass &made);

/// Every frame heard in the band, through the front end (with the orbit's Doppler where
/// the variant gives it) and a fresh decoder, fed in blocks.
std::vector<audio::frame::HeardFrame> DecodeSweepIq(const std::vector<std::complex<float>> &band,
                                                    const synth::SweepPass &made);

}  // namespace varnock::bench
