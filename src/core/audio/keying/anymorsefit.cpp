// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/keying/anymorsefit.h"

#include "audio/keying/grammarsearch.h"
#include "audio/keying/keyinggrammar.h"

#include <algorithm>
#include <cmath>

namespace varnock::audio::keying {

namespace {
constexpr float Impossible = GrammarSearch::Impossible;
/// Log-likelihood lost for each step an element is longer or shorter than a whole one,
/// as in a frame.
constexpr float DeviationPenalty = 0.5f;
}  // namespace

AnyMorseFit::AnyMorseFit(int stepsPerUnit)
    : m_stepsPerUnit(stepsPerUnit), m_value(std::size_t(StateCount * Ring), Impossible) {
  const int k = stepsPerUnit;
  const RunWindow dit = DitWindow(k);
  const RunWindow dah = DahWindow(k);
  m_ditMin = dit.minSteps;
  m_ditMax = dit.maxSteps;
  m_dahMin = dah.minSteps;
  m_dahMax = dah.maxSteps;
  m_intraMin = m_ditMin;
  m_intraMax = m_ditMax;
  // Gaps between characters from standard Morse's three units to the beacon's five and
  // a little more; between words, from seven units on; silence, in pieces, any length.
  m_charMin = int(std::lround(2.5 * k));
  m_charMax = int(std::lround(6.5 * k));
  m_wordMin = m_charMax + 1;
  m_wordMax = int(std::lround(11.0 * k));
  m_idleMin = 1;
  m_idleMax = 2 * k;
}

void AnyMorseFit::bestElements(int i, std::span<const float> keyDownScore, float &dit,
                               float &dah) const {
  dit = Impossible;
  dah = Impossible;
  for (int d = m_ditMin; d <= m_dahMax; ++d) {
    const int j = i - d;
    if (j < 0) break;
    const bool isDit = d <= m_ditMax;
    if (!isDit && d < m_dahMin) continue;
    const int nominal = isDit ? m_stepsPerUnit : 3 * m_stepsPerUnit;
    const float gain =
        keyDownScore[std::size_t(d)] - DeviationPenalty * float(std::abs(d - nominal));
    float before = j == 0 ? 0.0f : Impossible;
    for (State p : {Intra, CharGap, WordGap, Idle}) before = std::max(before, value(p, j));
    float &target = isDit ? dit : dah;
    target = std::max(target, before + gain);
  }
}

float AnyMorseFit::bestGap(int i, std::initializer_list<State> from, int minSteps, int maxSteps,
                           float price, bool fromStart) const {
  float top = Impossible;
  for (int d = minSteps; d <= maxSteps; ++d) {
    const int j = i - d;
    if (j < 0) break;
    const float gain = 0.0f - price;
    if (fromStart && j == 0) top = std::max(top, gain);
    for (State p : from) top = std::max(top, value(p, j) + gain);
  }
  return top;
}

void AnyMorseFit::advance(std::span<const float> keyDownScore) {
  const int i = m_step;
  float next[StateCount];
  bestElements(i, keyDownScore, next[Dit], next[Dah]);
  next[Intra] = bestGap(i, {Dit, Dah}, m_intraMin, m_intraMax, 0, false);
  next[CharGap] = bestGap(i, {Dit, Dah}, m_charMin, m_charMax, CharacterPrice, false);
  next[WordGap] = bestGap(i, {Dit, Dah}, m_wordMin, m_wordMax, CharacterPrice, false);
  // At the very start, nothing has been explained yet.
  next[Idle] = i == 0 ? 0.0f : bestGap(i, {WordGap, Idle}, m_idleMin, m_idleMax, 0, true);
  float top = Impossible;
  for (int state = 0; state < StateCount; ++state) {
    m_value[std::size_t(state) * Ring + std::size_t(i % Ring)] = next[state];
    top = std::max(top, next[state]);
  }
  m_best.push_back(top);
  ++m_step;
}

float AnyMorseFit::bestUpTo(int step) const {
  if (m_best.empty()) return 0;
  const int index = std::clamp(step - m_bestFirst, 0, int(m_best.size()) - 1);
  return m_best[std::size_t(index)];
}

void AnyMorseFit::discardBefore(int step) {
  const int drop = std::min(step - m_bestFirst, int(m_best.size()) - 1);
  if (drop <= 0) return;
  m_best.erase(m_best.begin(), m_best.begin() + drop);  // a deque: cheap at the front
  m_bestFirst += drop;
}

}  // namespace varnock::audio::keying
