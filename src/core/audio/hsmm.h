// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The keying as a chain of runs: the grammar of what may be sent, and the dynamic
// programme that finds the best way the received signal fits it.

#include "audio/morse.h"

#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace varnock::audio {

/// Run lengths in steps of the decoding grid (a fixed fraction of a unit).
struct RunTiming {
  int stepsPerUnit = 6;
  double charGapUnits = 5;  ///< 5 as the beacon is heard, 3 in standard Morse
  double wordGapUnits = 9;  ///< 9 or 7
  /// Log-likelihood lost for each step a run is longer or shorter than it should be.
  float deviationPenalty = 0.5f;
};

/// One character position of what is expected.
struct CharSlot {
  enum class GapAfter { Char, Word, None };
  std::vector<MorsePattern> candidates;  ///< equally likely characters
  float candidatePrior = 0;              ///< the log-probability of each of them
  /// Also any other pattern of up to six elements, at `wildcardPenalty`: an odd copy
  /// stays visible instead of being forced into the alphabet.
  bool wildcard = false;
  float wildcardPenalty = 12.0f;
  /// Patterns the wildcard does not stand for (none given: the candidates, which have
  /// states of their own).
  std::optional<std::vector<MorsePattern>> wildcardExcludes;
  GapAfter gapAfter = GapAfter::Char;
};

/// The runs a sequence of character slots may be sent as: states of a hidden
/// semi-Markov model, each a key-down or key-up run with a window of lengths.
/// The run lengths, in steps, that a dit or a dah may have with `stepsPerUnit` steps to a
/// unit: the only key-down scores the decoders read.
std::vector<int> KeyDownLengths(int stepsPerUnit);

class KeyingGrammar {
 public:
  struct State {
    bool keyDown = false;
    bool dah = false;  ///< for key-down runs: the element this run is
    int minSteps = 1;
    int maxSteps = 1;
    int nominalSteps = 1;
    int slot = 0;
    /// Predecessor states; -1 stands for the end of the previous slot (or the start).
    std::vector<int> predecessors;
    bool completesChar = false;  ///< the end of this run ends the character
    float completionPrior = 0;   ///< added when it does (negative for wildcard patterns)
    bool wildcard = false;
  };

  KeyingGrammar(std::span<const CharSlot> slots, const RunTiming &timing);

  const std::vector<State> &states() const { return m_states; }
  int slotCount() const { return m_slotCount; }
  /// The longest key-down run, in steps.
  int longestKeyDown() const { return m_longestKeyDown; }
  int longestRun() const { return m_longestRun; }
  const RunTiming &timing() const { return m_timing; }
  /// Whether the wildcard of `slot` may end as `pattern`.
  bool wildcardMayBe(int slot, MorsePattern pattern) const;

 private:
  int addState(State state);

  RunTiming m_timing;
  std::vector<std::vector<MorsePattern>> m_wildcardExcludes;  // per slot
  std::vector<State> m_states;
  int m_slotCount = 0;
  int m_longestKeyDown = 0;
  int m_longestRun = 0;
};

/// The best fit of the keying to a grammar, advanced one grid step at a time.
class RunDecoder {
 public:
  static constexpr float Impossible = -std::numeric_limits<float>::infinity();

  /// How a slot ended at a step, on the best path that ends it there.
  struct SlotEnd {
    float score = Impossible;
    MorsePattern pattern;
    std::int32_t charStart = -1;  ///< the step the character's first element began
    std::int32_t pathStart = -1;  ///< the step the first slot's first element began
  };

  /// With `freeStart`, the first slot may begin at any step (searching for a header);
  /// otherwise only at steps firstStart..lastStart. `keepHistory` keeps every slot's
  /// ends for tracing the whole path back; otherwise only recent ones are kept.
  /// `beam`: how far behind the best path a slot may fall before a decoder with a fixed
  /// start stops following it.
  RunDecoder(const KeyingGrammar &grammar, bool freeStart, int firstStart, int lastStart,
             bool keepHistory, float beam = DefaultBeam);
  static constexpr float DefaultBeam = 150;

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

  const KeyingGrammar &m_grammar;
  bool m_freeStart;
  int m_firstStart;
  int m_lastStart;
  bool m_keepHistory;
  float m_beam;
  int m_step = 0;
  int m_ringMask = 0;

  std::vector<Flat> m_states;
  std::vector<std::vector<int>> m_mergeInputs;  // per merge, the states it takes the best of
  std::vector<float> m_penalties;               // per state and run length: the timing's price
  // Rings of the last steps, per state and then per merge: the scores apart from the
  // paths, so that the search over run lengths reads only the scores.
  std::vector<float> m_values;
  std::vector<Path> m_paths;
  // Per slot: all steps (history) or a ring.
  std::vector<std::vector<SlotEnd>> m_slotEnds;
  // With history, each slot's ends from the first step it ended at: a slot ends only
  // around its own stretch of the frame, and nothing is kept for the rest.
  std::vector<int> m_slotEndsFirst;
  std::vector<SlotEnd> m_endsHere;
  // Pruning, for a decoder with a fixed start: slots whose best path falls this far
  // behind the best of all are not followed further.
  std::vector<int> m_slotActive;     // the last step each slot was within the beam
  std::vector<bool> m_slotFollowed;  // whether each slot was worked out at the last step
  // Per slot, its states and its merges: [first, end) of each.
  std::vector<std::pair<int, int>> m_slotStates;
  std::vector<std::pair<int, int>> m_slotMerges;
  std::vector<float> m_slotBest;  // at this step
  float m_best = Impossible;      // of all, at the last step
};

/// The best fit of the keying to Morse in general: any characters, any gaps, silence of
/// any length. It says how well anything at all explains the signal up to each step, the
/// measure a header or a frame must come close to before it is believed: a header that
/// fits where the signal is really something else, or a frame squeezed to end early,
/// falls well short of it.
class GenericKeying {
 public:
  /// The price of a character of any kind, against the known characters of a frame.
  static constexpr float CharacterPrice = 3.7f;  // ln 40

  explicit GenericKeying(int stepsPerUnit);

  /// Advances to the next step, with the key-down scores of runs ending there.
  void advance(std::span<const float> keyDownScore);
  int longestKeyDown() const { return m_dahMax; }

  /// The best fit of everything up to `step` (steps before the kept ones: the oldest).
  float bestUpTo(int step) const;
  int step() const { return m_step - 1; }
  /// Forgets the steps before `step`.
  void discardBefore(int step);

 private:
  enum State { Dit, Dah, Intra, CharGap, WordGap, Idle, StateCount };
  static constexpr int Ring = 128;

  int m_ditMin, m_ditMax, m_dahMin, m_dahMax, m_intraMin, m_intraMax;
  int m_charMin, m_charMax, m_wordMin, m_wordMax, m_idleMin, m_idleMax;
  int m_stepsPerUnit;
  int m_step = 0;
  std::vector<float> m_value = std::vector<float>(StateCount * Ring, RunDecoder::Impossible);
  std::deque<float> m_best;
  int m_bestFirst = 0;
};

/// log I0(x), the modified Bessel function of order zero, for x ≥ 0.
float LogBesselI0(float x);

}  // namespace varnock::audio
