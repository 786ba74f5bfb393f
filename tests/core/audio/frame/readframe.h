// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A frame of known keying read whole, as a frame decoder reads it the second time: for
// the tests of what is judged of each group.

#include "audio/frame/frametiming.h"
#include "audio/frame/groupconfidence.h"
#include "audio/frame/heldtiming.h"
#include "audio/keying/beaconslots.h"
#include "audio/keying/grammarsearch.h"
#include "audio/keying/keyingscorer.h"
#include "mixeddown.h"

#include <QStringList>

#include <cmath>
#include <vector>

namespace varnock::testing {

/// Thirteen groups that use every character of the alphabet.
inline const QStringList PlainGroups{
    QStringLiteral("AUV"), QStringLiteral("EBD"), QStringLiteral("NT4"), QStringLiteral("6AU"),
    QStringLiteral("VEB"), QStringLiteral("DNT"), QStringLiteral("46A"), QStringLiteral("UVE"),
    QStringLiteral("BDN"), QStringLiteral("T46"), QStringLiteral("AUV"), QStringLiteral("EBD"),
    QStringLiteral("NT4")};

inline QString FrameText(const QStringList &groups) {
  return QStringLiteral("BJ1SA XW XW ") + groups.join(u' ') + QStringLiteral(" XW XW");
}

/// A frame read on the grid it was keyed on (15 WPM, six steps a unit, from 1 s): the
/// characters traced, every step's key-down scores, and the groups read again with the
/// timing held, as a frame decoder reads them the second time.
struct ReadFrame {
  std::vector<audio::keying::CharSlot> slots = audio::keying::BeaconSlots(false);
  audio::keying::RunTiming timing;
  std::vector<audio::keying::GrammarSearch::TracedChar> chars;
  std::vector<std::vector<float>> scores;
  audio::frame::UnitScores units;
  audio::frame::HeldGrid grid;
  std::array<audio::frame::HeldGroup, beacon::GroupCount> held{};

  ReadFrame(const std::vector<synth::Element> &elements, double snrDb) {
    MixedDownSettings settings;
    settings.noiseVariance = 3.2 * 0.125 * 0.125 / std::pow(10, snrDb / 10);
    settings.seed = 12;
    const audio::track::MixedSignal signal = MixedDown(elements, settings);
    const audio::keying::KeyingGrammar grammar(slots, timing);
    const audio::keying::KeyingScorer scorer(500 - 2 * 40.0 / 6, 40.0 / 6, 6);
    audio::keying::GrammarSearch search(grammar, {.lastStart = 4, .keepHistory = true});
    std::vector<float> keyDown(std::size_t(grammar.longestKeyDown() + 1));
    int bestEnd = -1;
    float best = audio::keying::GrammarSearch::Impossible;
    for (int step = 0; scorer.available(signal, step); ++step) {
      scorer.scoreRunsEndingAt(signal, step, keyDown);
      search.advance(keyDown);
      scores.push_back(keyDown);
      if (search.slotEnd(audio::keying::FrameSlots - 1, step).score > best) {
        best = search.slotEnd(audio::keying::FrameSlots - 1, step).score;
        bestEnd = step;
      }
    }
    if (bestEnd < 0) return;
    chars = search.trace(bestEnd);
    if (chars.empty()) return;
    // A unit a chunk: 40 chunks at 15 WPM.
    const audio::keying::KeyingScorer unitScorer(0, 1, 40);
    units = audio::frame::ScoreUnits(unitScorer, signal, scorer.chunkOfStep(0),
                                     scorer.chunkOfStep(chars.back().endStep));
    std::vector<audio::keying::MorsePattern> patterns;
    std::vector<double> starts;
    for (const auto &c : chars) {
      patterns.push_back(c.pattern);
      starts.push_back(double(scorer.chunkOfStep(c.startStep)));
    }
    grid = audio::frame::FitHeldGrid(
        units, audio::frame::MeasureFrameTiming(patterns, starts, slots, 5, 9), slots, patterns);
    held = audio::frame::ReadGroupsWithTimingHeld(units, grid, slots, patterns);
  }

  audio::frame::GroupReading group(int g) const {
    return audio::frame::ReadGroup(g, slots, chars, timing, scores, held[std::size_t(g)], 0.999);
  }
};

}  // namespace varnock::testing
