// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How sure the reading of one group of a frame is, and which groups of a frame may stand
// in its record.

#include "audio/frame/heardframe.h"
#include "audio/frame/heldtiming.h"
#include "audio/keying/grammarsearch.h"
#include "audio/keying/keyinggrammar.h"

#include <span>
#include <vector>

namespace varnock::audio::frame {

/// Reads group `group` (0..12) of a frame read whole: its text as traced, as sure as the
/// reading with the timing held is of it (`held`), and how much better keying of any kind
/// explains its own stretch than its reading does (GroupFitShortfall). It is readable
/// when every character is in the alphabet, the timing held reads it the same and is at
/// least `readableConfidence` (0..1) sure of it, no unit contradicts it plainly, and its
/// keying is not broken.
///
/// `frameSlots` and `chars` are the frame's slots and its characters as traced,
/// `timing` the grid it was read on, `keyDownScores` the key-down scores of every step of
/// that reading from step 0 (as GrammarSearch::advance took them).
GroupReading ReadGroup(int group, std::span<const keying::CharSlot> frameSlots,
                       std::span<const keying::GrammarSearch::TracedChar> chars,
                       const keying::RunTiming &timing,
                       const std::vector<std::vector<float>> &keyDownScores, const HeldGroup &held,
                       double readableConfidence);

/// Whether a group as read is odd: its keying broken, a character outside the alphabet,
/// or read otherwise with the timing held. Its boundaries may be drawn wrong, and an
/// element of it read into a neighbour.
bool IsOddGroup(const GroupReading &reading, const HeldGroup &held);

/// How sure a group beside an odd one must be to stay readable. Over the tuning passes of
/// the sweep's conditions, the groups read wrong next to such a group (a boundary drawn
/// into a null) were up to 0.9997 sure.
inline constexpr double SureBesideOddGroups = 0.9999;

/// Makes each group beside an odd one (`odd`, one flag a group) less sure than
/// SureBesideOddGroups unreadable.
void DemandMoreBesideOddGroups(std::span<GroupReading> groups, std::span<const bool> odd);

/// The doubt a record may hold: the chances that each of its readable groups is wrong
/// (1 − confidence), summed.
inline constexpr double RecordDoubt = 0.003;

/// Keeps the doubt of a frame's readable groups within RecordDoubt, making the least sure
/// unreadable first: a frame of thirteen groups each 0.999 sure would be wrong once in
/// eighty, of twelve 0.999999 sure and one 0.998 once in five hundred.
void KeepDoubtWithinRecord(std::span<GroupReading> groups);

}  // namespace varnock::audio::frame
