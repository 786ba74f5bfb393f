// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The grammar of what may be sent: the character slots expected, and the key-down and
// key-up runs they may be keyed as.

#include "audio/common/decodertime.h"
#include "audio/keying/morse.h"

#include <optional>
#include <span>
#include <vector>

namespace varnock::audio::keying {

/// Run lengths in steps of the decoding grid (a fixed fraction of a unit).
struct RunTiming {
  int stepsPerUnit = FrameStepsPerUnit;  ///< steps to a unit, 4 or 6
  double charGapUnits = 5;               ///< 5 as the beacon is heard, 3 in standard Morse
  double wordGapUnits = 9;               ///< 9 or 7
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
  float wildcardPenalty = 12.0f;  ///< log-likelihood, 0 and up
  /// Patterns the wildcard does not stand for (none given: the candidates, which have
  /// states of their own).
  std::optional<std::vector<MorsePattern>> wildcardExcludes;
  GapAfter gapAfter = GapAfter::Char;
};

/// The lengths, in steps, a run may have: a whole number of units give or take a few.
struct RunWindow {
  int minSteps = 1;
  int maxSteps = 1;
};
/// A dit's and a dah's window with `stepsPerUnit` steps to a unit (2 and up).
RunWindow DitWindow(int stepsPerUnit);
RunWindow DahWindow(int stepsPerUnit);

/// The run lengths, in steps, that a dit or a dah may have with `stepsPerUnit` steps to a
/// unit: the only key-down scores the searches read.
std::vector<int> KeyDownLengths(int stepsPerUnit);

/// The runs a sequence of character slots may be sent as: states of a hidden
/// semi-Markov model, each a key-down or key-up run with a window of lengths. States are
/// added slot by slot, so each slot's states lie together.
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
  State keyDownState(bool dah, int slot) const;
  State keyUpState(int nominalSteps, int toleranceSteps, int slot) const;
  State elementGapState(int slot) const;
  State gapState(CharSlot::GapAfter gap, int slot) const;
  /// The candidates as a tree of prefixes: characters that begin alike share states.
  void addCandidates(const CharSlot &chars, int slot);
  /// Any run of up to six elements; the pattern is carried along the path.
  void addWildcard(const CharSlot &chars, int slot);
  int addState(State state);

  RunTiming m_timing;
  std::vector<std::vector<MorsePattern>> m_wildcardExcludes;  // per slot
  std::vector<State> m_states;
  int m_slotCount = 0;
  int m_longestKeyDown = 0;
  int m_longestRun = 0;
};

}  // namespace varnock::audio::keying
