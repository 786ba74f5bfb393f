// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How sure the reading of one group of a frame is.

#include "audio/frame/heardframe.h"
#include "audio/keying/grammarsearch.h"
#include "audio/keying/keyinggrammar.h"

#include <span>
#include <vector>

namespace varnock::audio::frame {

/// Reads group `group` (0..12) of a frame read whole: its text as traced, and how the
/// reading as decoded compares with the best reading that differs in each of its
/// characters. The groups either side are free too, between fixed boundaries a group
/// away, so that a reading that draws a group's boundary elsewhere is weighed as well.
/// The confidence is 1 / (1 + Σ e^(other − own)) over the three characters' others.
///
/// `frameSlots` and `chars` are the frame's slots and its characters as traced,
/// `timing` the grid it was read on, `keyDownScores` the key-down scores of every step of
/// that reading from step 0 (as GrammarSearch::advance took them), and
/// `readableConfidence` (0..1) how sure a group must be to be readable.
GroupReading ReadGroup(int group, std::span<const keying::CharSlot> frameSlots,
                       std::span<const keying::GrammarSearch::TracedChar> chars,
                       const keying::RunTiming &timing,
                       const std::vector<std::vector<float>> &keyDownScores,
                       double readableConfidence);

/// How sure a group must be to stay readable in a frame where some other group is not.
/// Unreadable groups mostly come of a signal deep in the noise or broken, where the
/// confidence, which assumes the noise measured and keying whole, flatters: over the
/// accuracy sweep the groups read wrong beside such gaps were 0.996 to 0.9995 sure.
inline constexpr double SureBesideGaps = 0.9999;

/// In a frame with an unreadable group, makes each group less sure than SureBesideGaps
/// unreadable too.
void DemandMoreBesideGaps(std::span<GroupReading> groups);

}  // namespace varnock::audio::frame
