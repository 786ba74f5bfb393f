// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keying on the decoder's step grid, and key-down scores that say it plainly: for the
// tests of the searches over the keying, without a signal in front of them.

#include "audio/keying/keyinggrammar.h"
#include "beaconsynth.h"

#include <cmath>
#include <vector>

namespace varnock::testing {

/// Which steps of a grid of `stepsPerUnit` steps a unit are keyed, for `text` at 15 WPM
/// with a second before it and after it.
inline std::vector<bool> KeyedSteps(const QString &text, int stepsPerUnit,
                                    synth::Spacing spacing = synth::Spacing::Wide) {
  synth::PassSettings settings;
  settings.spacing = spacing;
  settings.leadInSeconds = 1;
  settings.leadOutSeconds = 1;
  const synth::Pass pass = synth::RenderText(text, settings);
  const double stepSeconds = 0.08 / stepsPerUnit;
  std::vector<bool> keyed(
      std::size_t(std::lround(double(pass.samples.size()) / 8000 / stepSeconds)));
  for (const synth::Element &element : pass.elements) {
    for (long long s = std::lround(element.startSeconds / stepSeconds);
         s < std::lround(element.endSeconds / stepSeconds); ++s) {
      keyed[std::size_t(s)] = true;
    }
  }
  return keyed;
}

/// The key-down scores a search takes at each step: a run scores `gain` for each keyed
/// step it covers and loses as much for each one that is not. Step i's scores are for
/// the runs ending at it (covering steps i − d to i − 1).
inline std::vector<std::vector<float>> PlainScores(const std::vector<bool> &keyed, int longestRun,
                                                   float gain = 1) {
  std::vector<std::vector<float>> scores(keyed.size() + 1,
                                         std::vector<float>(std::size_t(longestRun) + 1));
  for (std::size_t i = 0; i <= keyed.size(); ++i) {
    for (int d = 1; d <= longestRun && std::size_t(d) <= i; ++d) {
      float score = 0;
      for (std::size_t t = i - std::size_t(d); t < i; ++t) score += keyed[t] ? gain : -gain;
      scores[i][std::size_t(d)] = score;
    }
  }
  return scores;
}

}  // namespace varnock::testing
