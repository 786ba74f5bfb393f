// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A frame's unit and gaps, measured from where its characters start.

#include "audio/keying/keyinggrammar.h"

#include <span>

namespace varnock::audio::frame {

/// The keying's timing over one frame.
struct FrameTiming {
  double originChunk = 0;   ///< where the frame's first element begins, chunks
  double unitChunks = 0;    ///< a dit's length, chunks
  double charGapUnits = 0;  ///< the gap between characters, 2.5 to 6.5 units
  double wordGapUnits = 0;  ///< the gap between words, 6 to 11 units
};

/// Measures the unit and the gaps from the characters' starts: each start lies a whole
/// number of units (elements and gaps) after the frame's. A straight line through the
/// starts against their places in units gives the unit and the origin, the gaps measured
/// on that unit give the places again; three rounds from the gaps the frame was read at
/// (`charGapUnits`, `wordGapUnits`). `patterns`, `startChunks` and `slots` are the
/// frame's characters, one each.
FrameTiming MeasureFrameTiming(std::span<const keying::MorsePattern> patterns,
                               std::span<const double> startChunks,
                               std::span<const keying::CharSlot> slots, double charGapUnits,
                               double wordGapUnits);

}  // namespace varnock::audio::frame
