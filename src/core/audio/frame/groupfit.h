// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether a group's reading explains its own stretch of the keying, or only fits the
// frame's grammar around something broken.

#include "audio/frame/heardframe.h"
#include "audio/track/mixedsignal.h"

#include <span>
#include <vector>

namespace varnock::audio::frame {

/// How much better keying of any kind (AnyMorseFit: any characters, gaps of any length,
/// silence) explains the steps [fromStep, toStep] than the group's reading did, which
/// scored `readScore` over them (log-likelihood; 0 or less when the reading explains its
/// stretch as well as anything could).
///
/// A group keyed whole is explained by its own reading nearly as well as by anything
/// else. Where an element was lost in a fade or a retune, cut in two by a null, or added
/// by a burst, the frame's grammar can often still fit the elements left into three
/// characters of the alphabet, and among the readings the grammar allows that one may be
/// clearly the best; but free keying explains the same stretch much better, with the
/// silence read as silence and the extra element as an element.
///
/// `keyDownScores` are the key-down scores of every step of the reading from step 0 (as
/// GrammarSearch::advance took them), on a grid of `stepsPerUnit` steps a unit.
float GroupFitShortfall(int stepsPerUnit, int fromStep, int toStep, float readScore,
                        const std::vector<std::vector<float>> &keyDownScores);

}  // namespace varnock::audio::frame

namespace varnock::audio::frame {

/// Above this shortfall a group's keying counts as broken, and the group is not readable
/// however sure its reading is. Over the accuracy sweep, groups read right from whole
/// keying fall short by 0 or less nine times in ten, and by more than 6 about once in a
/// thousand on a steady tone; groups read wrong from keying broken by a fade, a retune
/// or another signal fall short by 18 or more nine times in ten.
inline constexpr float BrokenKeyingShortfall = 6;

/// How far the tone may move across a place, beyond what a drift does, and still be the
/// same tone: a listener retuning moves it by hundreds of hertz within a quarter of a
/// second.
inline constexpr double LargestPitchStepHz = 30;

/// Whether the tone followed stepped in pitch between chunks `fromChunk` and `toChunk`,
/// or within a second either side: the blocks that show the tone clearly just after a
/// place lie more than LargestPitchStepHz (and what a drift allows) from those just before
/// it. Across a step the keying is read from two tones: what was keyed while the filters
/// moved is lost, and the rest can fit another reading exactly.
bool PitchStepsWithin(const track::MixedSignal &signal, long long fromChunk, long long toChunk);

/// Makes the groups beside a broken one (`broken`, one flag a group) unreadable too: an
/// element lost, split or added at a group's edge may have been read into its neighbour,
/// where the neighbour's reading still fits. Broken groups are unreadable already.
void DoubtNeighboursOfBrokenGroups(std::span<GroupReading> groups, std::span<const bool> broken);

}  // namespace varnock::audio::frame
