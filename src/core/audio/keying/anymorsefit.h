// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How well Morse of any kind explains the keying: the measure a header or a frame must
// come close to before it is believed.

#include <deque>
#include <initializer_list>
#include <span>
#include <vector>

namespace varnock::audio::keying {

/// The best fit of the keying to Morse in general: any characters, any gaps, silence of
/// any length. It says how well anything at all explains the signal up to each step, the
/// measure a header or a frame must come close to before it is believed: a header that
/// fits where the signal is really something else, or a frame squeezed to end early,
/// falls well short of it.
class AnyMorseFit {
 public:
  /// The price of a character of any kind, against the known characters of a frame.
  static constexpr float CharacterPrice = 3.7f;  // ln 40

  /// On a grid of `stepsPerUnit` steps a unit (4 or 6).
  explicit AnyMorseFit(int stepsPerUnit);

  /// Advances to the next step, with the key-down scores of runs ending there (as
  /// GrammarSearch::advance takes them).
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

  float value(State state, int step) const {
    return m_value[std::size_t(state) * Ring + std::size_t(step % Ring)];
  }
  /// The best key-down run ending at step i, as a dit or a dah.
  void bestElements(int i, std::span<const float> keyDownScore, float &dit, float &dah) const;
  /// The best key-up run of `minSteps` to `maxSteps` ending at step i after one of the
  /// states `from` (or, `fromStart`, from the very start), at `price`.
  float bestGap(int i, std::initializer_list<State> from, int minSteps, int maxSteps, float price,
                bool fromStart) const;

  int m_ditMin, m_ditMax, m_dahMin, m_dahMax, m_intraMin, m_intraMax;
  int m_charMin, m_charMax, m_wordMin, m_wordMax, m_idleMin, m_idleMax;
  int m_stepsPerUnit;
  int m_step = 0;
  std::vector<float> m_value;
  std::deque<float> m_best;
  int m_bestFirst = 0;
};

}  // namespace varnock::audio::keying
