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

/// Measures the unit and the gaps from the characters' starts: from each start to the
/// next lie the character's elements and one gap, a whole number of units. The unit and
/// the two gaps are fitted to those distances; a character read wrong (an element lost
/// or added, which happens deep in the noise) puts only its own distance off, and each
/// of four rounds leaves out the distances the last one does not explain. The characters
/// before the first of them, the call sign and the markers where a header was found,
/// place the origin. `patterns`, `startChunks` and `slots` are the frame's characters,
/// one each; `charGapUnits` and `wordGapUnits` the gaps it was read at.
FrameTiming MeasureFrameTiming(std::span<const keying::MorsePattern> patterns,
                               std::span<const double> startChunks,
                               std::span<const keying::CharSlot> slots, double charGapUnits,
                               double wordGapUnits);

}  // namespace varnock::audio::frame
