// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The search over the keying for the way it best fits a grammar: the dynamic programme
// of a hidden semi-Markov model, advanced one grid step at a time.

#include "audio/common/pagedallocator.h"
#include "audio/keying/keyinggrammar.h"

#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace varnock::audio::keying {

/// The best fit of the keying to a grammar, advanced one grid step at a time: at each
/// step, for every slot, how well the best path that ends the slot there scores, and
/// the character it ends as.
class GrammarSearch {
 public:
  static constexpr float Impossible = -std::numeric_limits<float>::infinity();
  static constexpr float DefaultBeam = 150;

  struct Options {
    /// The first slot may begin at any step (a search for a header); otherwise only at
    /// steps firstStart..lastStart.
    bool anyStart = false;
    int firstStart = 0;
    int lastStart = 0;
    /// Keep every slot's ends for tracing the whole path back; otherwise only the ends
    /// of the last longest run are kept.
    bool keepHistory = false;
    /// How far behind the best path a slot may fall (log-likelihood, 0 and up) before a
    /// search with a fixed start stops following it.
    float beam = DefaultBeam;
  };

  /// How a slot ended at a step, on the best path that ends it there.
  struct SlotEnd {
    float score = Impossible;
    MorsePattern pattern;
    std::int32_t charStart = -1;  ///< the step the character's first element began
    std::int32_t pathStart = -1;  ///< the step the first slot's first element began
  };

  /// The search keeps a reference to `grammar`, which must outlive it.
  GrammarSearch(const KeyingGrammar &grammar, const Options &options);

  /// Advances to the next step. `keyDownScore[d]` is the log-likelihood ratio that the
  /// `d` steps ending at this one were a key-down run (d up to longestKeyDown(), only
  /// the lengths a dit or a dah may have are read).
  void advance(std::span<const float> keyDownScore);

  /// The step just decided (the first advance decides step 0).
  int step() const { return m_step - 1; }

  /// How `slot` ended at `step` (within the kept history).
  const SlotEnd &slotEnd(int slot, int step) const;

  /// The characters of the best path whose last slot ends at `endStep` (needs history):
  /// each with its pattern and its first and last steps (the last including its gap).
  struct TracedChar {
    MorsePattern pattern;
    int startStep = 0;
    int endStep = 0;
  };
  std::vector<TracedChar> trace(int endStep) const;

 private:
  // A state with several predecessors reads them through a merge: the best of them at
  // each step, worked out once when the step is done, instead of once per run length.
  // States and merges share one index space: states first, then merges.
  struct Flat {
    int minSteps, maxSteps, slot;
    bool keyDown, dah, completesChar, wildcard;
    float completionPrior;
    int source;         ///< a state or merge, or -1: the previous slot's end (or the start)
    int penaltyOffset;  ///< into m_penalties, for the lengths minSteps..maxSteps
  };
  /// What a path carries besides its score.
  struct Path {
    MorsePattern pattern;
    std::int32_t charStart = -1;
    std::int32_t pathStart = -1;
  };

  void flattenStates();
  void findSlotRanges();
  /// Whether `slot` is worked out at step `i`; a slot taken up again starts with nothing
  /// in its rings.
  bool follow(int slot, int i);
  void advanceState(int s, int i, std::span<const float> keyDownScore);
  /// The best run of a state that follows another state or a merge: the run length that
  /// scores best, its value and the step it began at (-1: none).
  template <bool KeyDown>
  std::pair<float, int> bestRunAfter(const Flat &state, int i,
                                     std::span<const float> keyDownScore) const;
  /// The best run of a slot's first state, after the previous slot's end (or the start).
  std::pair<float, Path> bestRunAfterSlot(const Flat &state, int i,
                                          std::span<const float> keyDownScore) const;
  void advanceMerges(int slot, int i);
  void keepSlotEnds(int i);

  const KeyingGrammar &m_grammar;
  Options m_options;
  int m_step = 0;
  int m_ringMask = 0;

  std::vector<Flat> m_states;
  std::vector<std::vector<int>> m_mergeInputs;  // per merge, the states it takes the best of
  std::vector<float> m_penalties;               // per state and run length: the timing's price
  // Rings of the last steps, per state and then per merge: the scores apart from the
  // paths, so that the search over run lengths reads only the scores. A frame's are
  // made and freed for every frame, and large: they take pages of their own.
  std::vector<float, PagedAllocator<float>> m_values;
  std::vector<Path, PagedAllocator<Path>> m_paths;
  // Per slot: all steps (history) or a ring.
  std::vector<std::vector<SlotEnd>> m_slotEnds;
  // With history, each slot's ends from the first step it ended at: a slot ends only
  // around its own stretch of the frame, and nothing is kept for the rest.
  std::vector<int> m_slotEndsFirst;
  std::vector<SlotEnd> m_endsHere;
  // Pruning, for a search with a fixed start: slots whose best path falls this far
  // behind the best of all are not followed further.
  std::vector<int> m_slotActive;     // the last step each slot was within the beam
  std::vector<bool> m_slotFollowed;  // whether each slot was worked out at the last step
  // Per slot, its states and its merges: [first, end) of each.
  std::vector<std::pair<int, int>> m_slotStates;
  std::vector<std::pair<int, int>> m_slotMerges;
  std::vector<float> m_slotBest;  // at this step
  float m_best = Impossible;      // of all, at the last step
};

}  // namespace varnock::audio::keying
