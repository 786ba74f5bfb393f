// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The beacon's frame as character slots for the keying's grammar.

#include "audio/keying/keyinggrammar.h"
#include "beaconframe.h"

#include <vector>

namespace varnock::audio::keying {

/// Where the slots of a frame lie: the header's, each group's and the trailer's
/// characters, one slot each.
inline constexpr int FirstGroupSlot = beacon::HeaderCharacters;
inline constexpr int FrameSlots = beacon::FrameCharacters;
constexpr int GroupSlot(int group) { return FirstGroupSlot + beacon::GroupLength * group; }

/// The characters of the header, "BJ1SA XW XW", or of a whole frame with the groups
/// open (the alphabet and, at a price, any other pattern).
std::vector<CharSlot> BeaconSlots(bool headerOnly);

/// Units from a character's first element to the end of its last.
int PatternUnits(MorsePattern pattern);

/// One element of a character: where it begins, in units from the character's first, and
/// how many units it lasts (1 or 3).
struct ElementRun {
  int offsetUnits;
  int units;
};
std::vector<ElementRun> ElementRuns(MorsePattern pattern);

}  // namespace varnock::audio::keying
