// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The frame's groups read again with its timing held: every character where the
// frame's unit and gaps put it, each group weighed against every other reading of the
// whole frame that fits the same keying.

#include "audio/frame/frametiming.h"
#include "audio/keying/keyinggrammar.h"
#include "audio/keying/keyingscorer.h"
#include "audio/keying/morse.h"
#include "audio/track/mixedsignal.h"
#include "beaconframe.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

namespace varnock::audio::frame {

/// The key-down score of one unit of the tone beginning at each chunk of a stretch
/// (log-likelihood ratio of key-down against key-up, as KeyingScorer gives it), and what a
/// unit keyed whole would score there with no noise at all.
struct UnitScores {
  long long firstChunk = 0;
  std::vector<float> scores;
  std::vector<float> expected;
  /// The most a unit keyed whole scores within a second either side: where `expected`
  /// lies well below it, the tone is in a fade or at its edge.
  std::vector<float> nearbyHighest;

  /// 0 (nothing either way) outside the stretch.
  float at(long long chunk) const {
    const long long i = chunk - firstChunk;
    return i >= 0 && i < (long long)scores.size() ? scores[std::size_t(i)] : 0.0f;
  }
  float expectedAt(long long chunk) const { return clampedAt(expected, chunk); }
  float nearbyHighestAt(long long chunk) const { return clampedAt(nearbyHighest, chunk); }

 private:
  float clampedAt(const std::vector<float> &values, long long chunk) const {
    if (values.empty()) return 0;
    const long long i = std::clamp(chunk - firstChunk, 0LL, (long long)values.size() - 1);
    return values[std::size_t(i)];
  }
};

/// The units beginning at chunks [fromChunk, toChunk), scored by `unitScorer`: a scorer
/// whose step is one chunk and whose unit is the frame's, in whole chunks.
UnitScores ScoreUnits(const keying::KeyingScorer &unitScorer, const track::MixedSignal &signal,
                      long long fromChunk, long long toChunk);

/// Where each character of the frame starts, in chunks: the origin, the unit and the two
/// gaps of a grid held to the frame's timing.
struct HeldGrid {
  double originChunk = 0;
  double unitChunks = 0;
  double charGapUnits = 5;
  double wordGapUnits = 9;
};

/// The grid on which the characters read (`traced`, one a slot of `slots`) fit their
/// keying best, from `timing` (measured from where the characters were read to start):
/// each character is moved to where its own elements score best, within half a unit, and
/// the grid is fitted through where they went, three times over. Deep in the noise the
/// characters' starts as read lie tens of milliseconds off; the grid fitted to the
/// keying lies within a few.
HeldGrid FitHeldGrid(const UnitScores &units, const FrameTiming &timing,
                     std::span<const keying::CharSlot> slots,
                     std::span<const keying::MorsePattern> traced);

/// One group as the reading with the timing held has it.
struct HeldGroup {
  /// The most likely characters.
  std::array<keying::MorsePattern, beacon::GroupLength> patterns{};
  /// That they are the characters sent, summed over every reading of the whole frame the
  /// keying allows (0..1).
  double posterior = 0;
  /// The same for the characters as traced (0 where they are not in the alphabet).
  double tracedPosterior = 0;
  /// Units in the group's stretch that say the opposite of the most likely reading
  /// plainly, by half of what a unit keyed whole scores: keyed where it has the key up,
  /// silent where it has it down. The keying there was broken (an element lost in a
  /// notch, one added by a burst), and however the frame's grammar and timing fit the rest,
  /// the group is not to be believed.
  int contradictions = 0;
  /// The tone's level moves steeply across the group: it lies at a fade's edge, where the
  /// level it is scored at may be far from the one it had.
  bool faded = false;
};

/// Reads the frame's groups on `grid`. Every character starts where the grid puts it
/// after the elements before it, give or take two chunks; each group's posterior sums,
/// over every reading of the frame the keying allows (the header and the trailer as they
/// are, the groups from the alphabet, the frame up to a group longer or shorter than as
/// traced), the readings in which the group is what it is. A unit's score counts up to
/// what one unit that says the opposite of everything around it is worth, and an element
/// lost costs at most what losing one is worth, so that no single unit or element decides
/// a group.
std::array<HeldGroup, beacon::GroupCount> ReadGroupsWithTimingHeld(
    const UnitScores &units, const HeldGrid &grid, std::span<const keying::CharSlot> slots,
    std::span<const keying::MorsePattern> traced);

}  // namespace varnock::audio::frame
