// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/hsmm.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace varnock::audio {

namespace {

constexpr int WildcardElements = 6;

MorsePattern prefixOf(MorsePattern pattern, int length) {
  return {std::uint8_t(pattern.bits & ((1u << length) - 1)), std::uint8_t(length)};
}

int key(MorsePattern pattern) { return pattern.length << 8 | pattern.bits; }

}  // namespace

float LogBesselI0(float x) {
  if (x < 3.75f) {
    // The power series, enough terms for three decimals of the logarithm.
    const float q = x * x / 4;
    return std::log1p(q * (1 + q / 4 * (1 + q / 9 * (1 + q / 16 * (1 + q / 25)))));
  }
  // The asymptotic series.
  const float inverse = 1 / x;
  return x - 0.5f * std::log(2 * std::numbers::pi_v<float> * x) +
         std::log1p(inverse * (0.125f + inverse * (0.0703125f + inverse * 0.0732421875f)));
}

KeyingGrammar::KeyingGrammar(std::span<const CharSlot> slots, const RunTiming &timing)
    : m_timing(timing), m_slotCount(int(slots.size())) {
  const int k = timing.stepsPerUnit;
  const auto window = [](int nominal, int tolerance) {
    return std::pair{std::max(1, nominal - tolerance), nominal + tolerance};
  };
  const auto [ditMin, ditMax] = window(k, std::max(1, k / 6));
  const auto [dahMin, dahMax] = window(3 * k, std::max(2, k / 3));

  const auto keyDownState = [&](bool dah, int slot) {
    State state;
    state.keyDown = true;
    state.dah = dah;
    state.minSteps = dah ? dahMin : ditMin;
    state.maxSteps = dah ? dahMax : ditMax;
    state.nominalSteps = dah ? 3 * k : k;
    state.slot = slot;
    return state;
  };
  const auto keyUpState = [&](int nominal, int tolerance, int slot) {
    State state;
    const auto [low, high] = window(nominal, tolerance);
    state.minSteps = low;
    state.maxSteps = high;
    state.nominalSteps = nominal;
    state.slot = slot;
    return state;
  };
  const auto gapState = [&](CharSlot::GapAfter gap, int slot) {
    const double units =
        gap == CharSlot::GapAfter::Word ? timing.wordGapUnits : timing.charGapUnits;
    const int nominal = int(std::lround(units * k));
    return keyUpState(nominal, std::max(2, nominal / (gap == CharSlot::GapAfter::Word ? 7 : 5)),
                      slot);
  };

  for (int slot = 0; slot < m_slotCount; ++slot) {
    const CharSlot &chars = slots[std::size_t(slot)];
    const bool lastRunEnds = chars.gapAfter == CharSlot::GapAfter::None;
    m_wildcardExcludes.push_back(chars.wildcardExcludes.value_or(chars.candidates));

    // The candidates as a tree of prefixes: characters that begin alike share states.
    std::map<int, int> keyDownOf;
    std::map<int, int> keyUpAfter;
    std::vector<int> complete;
    for (MorsePattern pattern : chars.candidates) {
      for (int length = 1; length <= pattern.length; ++length) {
        const MorsePattern prefix = prefixOf(pattern, length);
        if (!keyDownOf.count(key(prefix))) {
          State state = keyDownState(pattern.isDah(length - 1), slot);
          state.predecessors = {length == 1 ? -1
                                            : keyUpAfter.at(key(prefixOf(pattern, length - 1)))};
          keyDownOf[key(prefix)] = addState(std::move(state));
        }
        const int down = keyDownOf.at(key(prefix));
        if (length < pattern.length && !keyUpAfter.count(key(prefix))) {
          State state = keyUpState(k, std::max(1, k / 6), slot);
          state.predecessors = {down};
          keyUpAfter[key(prefix)] = addState(std::move(state));
        }
        if (length == pattern.length) complete.push_back(down);
      }
    }
    std::sort(complete.begin(), complete.end());
    complete.erase(std::unique(complete.begin(), complete.end()), complete.end());
    if (lastRunEnds) {
      for (int down : complete) {
        m_states[std::size_t(down)].completesChar = true;
        m_states[std::size_t(down)].completionPrior = chars.candidatePrior;
      }
    } else if (!complete.empty()) {
      State gap = gapState(chars.gapAfter, slot);
      gap.predecessors = complete;
      gap.completesChar = true;
      gap.completionPrior = chars.candidatePrior;
      addState(std::move(gap));
    }

    if (chars.wildcard) {
      // Any run of up to six elements; the pattern is carried along the path.
      std::vector<int> downs;
      int previousUp = -1;
      for (int element = 0; element < WildcardElements; ++element) {
        std::vector<int> here;
        for (bool dah : {false, true}) {
          State state = keyDownState(dah, slot);
          state.wildcard = true;
          state.predecessors = {previousUp};
          if (lastRunEnds) {
            state.completesChar = true;
            state.completionPrior = -chars.wildcardPenalty;
          }
          here.push_back(addState(std::move(state)));
        }
        downs.insert(downs.end(), here.begin(), here.end());
        if (element + 1 < WildcardElements) {
          State up = keyUpState(k, std::max(1, k / 6), slot);
          up.wildcard = true;
          up.predecessors = here;
          previousUp = addState(std::move(up));
        }
      }
      if (!lastRunEnds) {
        State gap = gapState(chars.gapAfter, slot);
        gap.wildcard = true;
        gap.predecessors = downs;
        gap.completesChar = true;
        gap.completionPrior = -chars.wildcardPenalty;
        addState(std::move(gap));
      }
    }
  }
}

bool KeyingGrammar::wildcardMayBe(int slot, MorsePattern pattern) const {
  const auto &excluded = m_wildcardExcludes[std::size_t(slot)];
  return std::find(excluded.begin(), excluded.end(), pattern) == excluded.end();
}

int KeyingGrammar::addState(State state) {
  if (state.keyDown) m_longestKeyDown = std::max(m_longestKeyDown, state.maxSteps);
  m_longestRun = std::max(m_longestRun, state.maxSteps);
  m_states.push_back(std::move(state));
  return int(m_states.size()) - 1;
}

RunDecoder::RunDecoder(const KeyingGrammar &grammar, bool freeStart, int firstStart, int lastStart,
                       bool keepHistory)
    : m_grammar(grammar),
      m_freeStart(freeStart),
      m_firstStart(firstStart),
      m_lastStart(lastStart),
      m_keepHistory(keepHistory) {
  const std::size_t cells = grammar.states().size() * Ring;
  m_value.assign(cells, Impossible);
  m_pattern.assign(cells, MorsePattern());
  m_charStart.assign(cells, -1);
  m_pathStart.assign(cells, -1);
  m_slotEnds.resize(std::size_t(grammar.slotCount()));
  if (!keepHistory) {
    for (auto &ends : m_slotEnds) ends.assign(Ring, SlotEnd());
  }
}

const RunDecoder::SlotEnd &RunDecoder::slotEnd(int slot, int step) const {
  static const SlotEnd none;
  if (step < 0 || step >= m_step) return none;
  const auto &ends = m_slotEnds[std::size_t(slot)];
  if (m_keepHistory) return ends[std::size_t(step)];
  if (m_step - step > Ring) return none;
  return ends[std::size_t(step % Ring)];
}

void RunDecoder::advance(std::span<const float> keyDownScore) {
  const int i = m_step;
  const int here = i % Ring;
  const auto &states = m_grammar.states();
  const float penalty = m_grammar.timing().deviationPenalty;

  for (std::size_t s = 0; s < states.size(); ++s) {
    const KeyingGrammar::State &state = states[s];
    float best = Impossible;
    MorsePattern pattern;
    std::int32_t charStart = -1;
    std::int32_t pathStart = -1;
    for (int d = state.minSteps; d <= state.maxSteps; ++d) {
      const int j = i - d;
      if (j < 0) break;
      const float gain = (state.keyDown ? keyDownScore[std::size_t(d)] : 0.0f) -
                         penalty * float(std::abs(d - state.nominalSteps));
      const int at = j % Ring;
      for (int p : state.predecessors) {
        float before;
        if (p >= 0) {
          before = m_value[std::size_t(p) * Ring + std::size_t(at)];
          if (before + gain > best) {
            best = before + gain;
            pattern = m_pattern[std::size_t(p) * Ring + std::size_t(at)];
            charStart = m_charStart[std::size_t(p) * Ring + std::size_t(at)];
            pathStart = m_pathStart[std::size_t(p) * Ring + std::size_t(at)];
          }
        } else if (state.slot == 0) {
          const bool allowed = m_freeStart || (j >= m_firstStart && j <= m_lastStart);
          before = allowed ? 0.0f : Impossible;
          if (before + gain > best) {
            best = before + gain;
            pattern = MorsePattern();
            charStart = j;
            pathStart = j;
          }
        } else {
          const SlotEnd &previous = slotEnd(state.slot - 1, j);
          if (previous.score + gain > best) {
            best = previous.score + gain;
            pattern = MorsePattern();
            charStart = j;
            pathStart = previous.pathStart;
          }
        }
      }
    }
    if (state.keyDown && best > Impossible) {
      if (pattern.length < 8) {
        pattern.bits = std::uint8_t(pattern.bits | (state.dah ? 1u << pattern.length : 0u));
        ++pattern.length;
      }
    }
    const std::size_t cell = s * Ring + std::size_t(here);
    m_value[cell] = best;
    m_pattern[cell] = pattern;
    m_charStart[cell] = charStart;
    m_pathStart[cell] = pathStart;
  }

  // The ends of the slots at this step.
  std::vector<SlotEnd> ends(std::size_t(m_grammar.slotCount()));
  for (std::size_t s = 0; s < states.size(); ++s) {
    const KeyingGrammar::State &state = states[s];
    if (!state.completesChar) continue;
    const std::size_t cell = s * Ring + std::size_t(here);
    if (state.wildcard && !m_grammar.wildcardMayBe(state.slot, m_pattern[cell])) continue;
    const float score = m_value[cell] + state.completionPrior;
    SlotEnd &end = ends[std::size_t(state.slot)];
    if (score > end.score) {
      end = {score, m_pattern[cell], m_charStart[cell], m_pathStart[cell]};
    }
  }
  for (std::size_t slot = 0; slot < ends.size(); ++slot) {
    if (m_keepHistory) {
      m_slotEnds[slot].push_back(ends[slot]);
    } else {
      m_slotEnds[slot][std::size_t(here)] = ends[slot];
    }
  }
  ++m_step;
}

GenericKeying::GenericKeying(int stepsPerUnit) : m_stepsPerUnit(stepsPerUnit) {
  const int k = stepsPerUnit;
  const int tolerance = std::max(1, k / 6);
  m_ditMin = k - tolerance;
  m_ditMax = k + tolerance;
  m_dahMin = 3 * k - std::max(2, k / 3);
  m_dahMax = 3 * k + std::max(2, k / 3);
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

void GenericKeying::advance(std::span<const float> keyDownScore) {
  const int i = m_step;
  const int here = i % Ring;
  const auto value = [&](State state, int j) {
    return m_value[std::size_t(state) * Ring + std::size_t(j % Ring)];
  };
  const auto best = [&](std::initializer_list<State> from, int minSteps, int maxSteps, bool keyDown,
                        float price, bool fromStart) {
    float top = RunDecoder::Impossible;
    for (int d = minSteps; d <= maxSteps; ++d) {
      const int j = i - d;
      if (j < 0) break;
      const float gain = (keyDown ? keyDownScore[std::size_t(d)] : 0.0f) - price;
      if (fromStart && j == 0) top = std::max(top, gain);
      for (State p : from) top = std::max(top, value(p, j) + gain);
    }
    return top;
  };
  float next[StateCount];
  const float penalty = 0.5f;
  // Key-down runs: the deviation from a whole dit or dah costs as in a frame.
  next[Dit] = RunDecoder::Impossible;
  next[Dah] = RunDecoder::Impossible;
  for (int d = m_ditMin; d <= m_dahMax; ++d) {
    const int j = i - d;
    if (j < 0) break;
    const bool dit = d <= m_ditMax;
    if (!dit && d < m_dahMin) continue;
    const int nominal = dit ? m_stepsPerUnit : 3 * m_stepsPerUnit;
    const float gain = keyDownScore[std::size_t(d)] - penalty * float(std::abs(d - nominal));
    float before = j == 0 ? 0.0f : RunDecoder::Impossible;
    for (State p : {Intra, CharGap, WordGap, Idle}) before = std::max(before, value(p, j));
    float &target = dit ? next[Dit] : next[Dah];
    target = std::max(target, before + gain);
  }
  next[Intra] = best({Dit, Dah}, m_intraMin, m_intraMax, false, 0, false);
  next[CharGap] = best({Dit, Dah}, m_charMin, m_charMax, false, CharacterPrice, false);
  next[WordGap] = best({Dit, Dah}, m_wordMin, m_wordMax, false, CharacterPrice, false);
  // At the very start, nothing has been explained yet.
  next[Idle] = i == 0 ? 0.0f : best({WordGap, Idle}, m_idleMin, m_idleMax, false, 0, true);
  float top = RunDecoder::Impossible;
  for (int state = 0; state < StateCount; ++state) {
    m_value[std::size_t(state) * Ring + std::size_t(here)] = next[state];
    top = std::max(top, next[state]);
  }
  m_best.push_back(top);
  ++m_step;
}

float GenericKeying::bestUpTo(int step) const {
  if (m_best.empty()) return 0;
  const int index = std::clamp(step - m_bestFirst, 0, int(m_best.size()) - 1);
  return m_best[std::size_t(index)];
}

void GenericKeying::discardBefore(int step) {
  const int drop = std::min(step - m_bestFirst, int(m_best.size()) - 1);
  if (drop <= 0) return;
  m_best.erase(m_best.begin(), m_best.begin() + drop);  // a deque: cheap at the front
  m_bestFirst += drop;
}

std::vector<RunDecoder::TracedChar> RunDecoder::trace(int endStep) const {
  std::vector<TracedChar> chars(std::size_t(m_grammar.slotCount()));
  int end = endStep;
  for (int slot = m_grammar.slotCount() - 1; slot >= 0; --slot) {
    const SlotEnd &slotEnd = this->slotEnd(slot, end);
    chars[std::size_t(slot)] = {slotEnd.pattern, slotEnd.charStart, end};
    end = slotEnd.charStart;
    if (end < 0) return {};
  }
  return chars;
}

}  // namespace varnock::audio
