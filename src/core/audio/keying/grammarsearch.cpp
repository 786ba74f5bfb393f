// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/keying/grammarsearch.h"

#include <algorithm>
#include <cmath>

namespace varnock::audio::keying {

// Finds the best-scoring way to read the keying as the grammar's slots, one grid step per call to
// advance. Each state tries every run length it may have, looking back to the score its source had
// when that run began, and a slot's first state looks back to the end of the slot before. Scores
// and paths sit in rings just long enough for the longest run, and slot ends are kept in a ring or
// in full. With a fixed start, slots far behind the best are dropped. Tracing back needs the full
// history.
GrammarSearch::GrammarSearch(const KeyingGrammar &grammar, const Options &options)
    : m_grammar(grammar), m_options(options) {
  // A power of two lets a step be turned into a ring index with a mask: a longest run of 50 needs
  // 52 cells and gets 64, with mask 63.
  int ring = 1;
  while (ring < grammar.longestRun() + 2) ring *= 2;
  m_ringMask = ring - 1;
  // The order is fixed: the slot ranges are read from the flattened states, and the rings below
  // are sized by the merges that flattening creates.
  flattenStates();
  findSlotRanges();
  const auto slots = std::size_t(grammar.slotCount());
  m_slotFollowed.assign(slots, true);
  const std::size_t cells = (m_states.size() + m_mergeInputs.size()) * std::size_t(ring);
  m_values.assign(cells, Impossible);
  m_paths.assign(cells, Path());
  m_slotEnds.resize(slots);
  m_slotEndsFirst.assign(slots, -1);
  m_endsHere.resize(slots);
  m_slotActive.assign(slots, 0);
  m_slotBest.assign(slots, Impossible);
  if (!options.keepHistory) {
    for (auto &ends : m_slotEnds) ends.assign(std::size_t(ring), SlotEnd());
  }
}

void GrammarSearch::flattenStates() {
  // Taken from the grammar because m_states is still filling, and merge indices must begin after
  // the last state.
  const int stateCount = int(m_grammar.states().size());
  const float penalty = m_grammar.timing().deviationPenalty;
  for (const KeyingGrammar::State &state : m_grammar.states()) {
    Flat flat{state.minSteps,
              state.maxSteps,
              state.slot,
              state.keyDown,
              state.dah,
              state.completesChar,
              state.wildcard,
              state.completionPrior,
              -1,
              int(m_penalties.size())};
    if (state.predecessors.size() == 1) {
      flat.source = state.predecessors.front();  // a state, or -1
    } else {
      flat.source = stateCount + int(m_mergeInputs.size());
      m_mergeInputs.push_back(state.predecessors);
    }
    // One price per allowed length, stored in a row: lengths 4 to 8 around a nominal 6, at 0.5 a
    // step, give 1, 0.5, 0, 0.5, 1.
    for (int d = state.minSteps; d <= state.maxSteps; ++d) {
      m_penalties.push_back(penalty * float(std::abs(d - state.nominalSteps)));
    }
    m_states.push_back(flat);
  }
}

void GrammarSearch::findSlotRanges() {
  // The grammar adds its states slot by slot, so each slot's states (and merges) lie
  // together.
  const int stateCount = int(m_states.size());
  m_slotStates.assign(std::size_t(m_grammar.slotCount()), {0, 0});
  m_slotMerges.assign(std::size_t(m_grammar.slotCount()), {0, 0});
  for (int slot = 0, s = 0, m = 0; slot < m_grammar.slotCount(); ++slot) {
    m_slotStates[std::size_t(slot)].first = s;
    m_slotMerges[std::size_t(slot)].first = m;
    while (s < stateCount && m_states[std::size_t(s)].slot == slot) {
      // Merges were numbered in the order of the states that read them, so counting those states
      // gives each slot's merge range.
      if (m_states[std::size_t(s)].source >= stateCount) ++m;
      ++s;
    }
    m_slotStates[std::size_t(slot)].second = s;
    m_slotMerges[std::size_t(slot)].second = m;
  }
}

// Where nothing is kept the result is an end with an Impossible score, which callers can add to
// without a test. The reference points into storage that advance changes, so it should not be held
// across a call.
const GrammarSearch::SlotEnd &GrammarSearch::slotEnd(int slot, int step) const {
  static const SlotEnd none;
  if (step < 0 || step >= m_step) return none;
  const auto &ends = m_slotEnds[std::size_t(slot)];
  if (m_options.keepHistory) {
    const int first = m_slotEndsFirst[std::size_t(slot)];
    if (first < 0 || step < first || step - first >= int(ends.size())) return none;
    return ends[std::size_t(step - first)];
  }
  // With 64 cells the oldest step still held is m_step - 64; anything earlier has been
  // overwritten.
  if (m_step - step > m_ringMask + 1) return none;
  return ends[std::size_t(step & m_ringMask)];
}

void GrammarSearch::advance(std::span<const float> keyDownScore) {
  const int i = m_step;
  std::fill(m_slotBest.begin(), m_slotBest.end(), Impossible);
  std::fill(m_endsHere.begin(), m_endsHere.end(), SlotEnd());
  for (int slot = 0; slot < m_grammar.slotCount(); ++slot) {
    if (!follow(slot, i)) continue;
    const auto [firstState, endState] = m_slotStates[std::size_t(slot)];
    for (int s = firstState; s < endState; ++s) advanceState(s, i, keyDownScore);
    // Merges come after the slot's states because they compare the values those states have just
    // stored for this same step.
    advanceMerges(slot, i);
  }
  if (!m_options.anyStart) {
    const float top = *std::max_element(m_slotBest.begin(), m_slotBest.end());
    m_best = std::max(m_best == Impossible ? top : m_best, top);
    for (std::size_t slot = 0; slot < m_slotBest.size(); ++slot) {
      // With the best at -40 and a beam of 150, a slot at -190 still counts as active. The first
      // test is needed when no slot has a path: top is then Impossible too, and the comparison
      // alone would pass.
      if (m_slotBest[slot] > Impossible && m_slotBest[slot] >= top - m_options.beam) {
        m_slotActive[slot] = i;
      }
    }
  }
  // The ends are stored before m_step moves on, so that slotEnd, which refuses steps from m_step
  // up, then finds this one.
  keepSlotEnds(i);
  ++m_step;
}

bool GrammarSearch::follow(int slot, int i) {
  // A slot is followed while it, or the slot before it (which it may start from), has
  // been within the beam during the last longest run.
  const int reach = m_ringMask;
  const bool followed = m_options.anyStart || i - m_slotActive[std::size_t(slot)] <= reach ||
                        (slot > 0 && i - m_slotActive[std::size_t(slot - 1)] <= reach) ||
                        (slot == 0 && i <= m_options.lastStart + m_grammar.longestRun());
  if (!followed) {
    m_slotFollowed[std::size_t(slot)] = false;
    return false;
  }
  if (!m_slotFollowed[std::size_t(slot)]) {
    // What the rings hold is from before the slot was dropped.
    m_slotFollowed[std::size_t(slot)] = true;
    // Only the scores are wiped. A path is read only from a cell whose score won, so stale paths
    // behind Impossible scores do no harm.
    const std::size_t ring = std::size_t(m_ringMask) + 1;
    const auto clear = [&](std::size_t first, std::size_t end) {
      std::fill(m_values.begin() + std::ptrdiff_t(first * ring),
                m_values.begin() + std::ptrdiff_t(end * ring), Impossible);
    };
    const auto [firstState, endState] = m_slotStates[std::size_t(slot)];
    const auto [firstMerge, endMerge] = m_slotMerges[std::size_t(slot)];
    clear(std::size_t(firstState), std::size_t(endState));
    clear(m_states.size() + std::size_t(firstMerge), m_states.size() + std::size_t(endMerge));
  }
  return true;
}

// KeyDown is a template argument so that the inner loop carries no test for it. A key-up run
// scores 0 before its penalty.
template <bool KeyDown>
std::pair<float, int> GrammarSearch::bestRunAfter(const Flat &state, int i,
                                                  std::span<const float> keyDownScore) const {
  // Scores only; the path is fetched once, for the winner.
  const std::size_t ring = std::size_t(m_ringMask) + 1;
  const float *before = m_values.data() + std::size_t(state.source) * ring;
  // Shifted back by minSteps so that the run length itself is the index: penalties[minSteps] is
  // the state's first entry.
  const float *penalties = m_penalties.data() + state.penaltyOffset - state.minSteps;
  const int lowest = std::max(0, i - state.maxSteps);
  float bestValue = Impossible;
  int bestJ = -1;
  for (int j = i - state.minSteps; j >= lowest; --j) {
    const int d = i - j;
    const float run = KeyDown ? keyDownScore[std::size_t(d)] : 0.0f;
    const float value = before[j & m_ringMask] + (run - penalties[d]);
    // The strict comparison keeps the shortest run on a tie, and leaves bestJ at -1 when every
    // earlier score is Impossible.
    if (value > bestValue) {
      bestValue = value;
      bestJ = j;
    }
  }
  return {bestValue, bestJ};
}

std::pair<float, GrammarSearch::Path> GrammarSearch::bestRunAfterSlot(
    const Flat &state, int i, std::span<const float> keyDownScore) const {
  const float *penalties = m_penalties.data() + state.penaltyOffset - state.minSteps;
  const int lowest = std::max(0, i - state.maxSteps);
  float bestValue = Impossible;
  Path bestPath;
  for (int j = i - state.minSteps; j >= lowest; --j) {
    const int d = i - j;
    const float gain = (state.keyDown ? keyDownScore[std::size_t(d)] : 0.0f) - penalties[d];
    // The first slot has no predecessor, so its path starts from a score of 0 at any allowed step,
    // and that step becomes the start of both character and path.
    if (state.slot == 0) {
      const bool allowed =
          m_options.anyStart || (j >= m_options.firstStart && j <= m_options.lastStart);
      if (allowed && gain > bestValue) {
        bestValue = gain;
        bestPath = {MorsePattern(), j, j};
      }
    } else {
      const SlotEnd &previous = slotEnd(state.slot - 1, j);
      if (previous.score + gain > bestValue) {
        bestValue = previous.score + gain;
        // The character starts afresh at j with an empty pattern, while the path's start is handed
        // on from slot to slot.
        bestPath = {MorsePattern(), j, previous.pathStart};
      }
    }
  }
  return {bestValue, bestPath};
}

void GrammarSearch::advanceState(int s, int i, std::span<const float> keyDownScore) {
  const Flat &state = m_states[std::size_t(s)];
  const std::size_t ring = std::size_t(m_ringMask) + 1;
  float bestValue = Impossible;
  Path bestPath;
  if (state.source >= 0) {
    int bestJ = -1;
    std::tie(bestValue, bestJ) = state.keyDown ? bestRunAfter<true>(state, i, keyDownScore)
                                               : bestRunAfter<false>(state, i, keyDownScore);
    if (bestJ >= 0) {
      bestPath = m_paths[std::size_t(state.source) * ring + std::size_t(bestJ & m_ringMask)];
    }
  } else {
    std::tie(bestValue, bestPath) = bestRunAfterSlot(state, i, keyDownScore);
  }
  // The pattern has eight bits, so elements past the eighth are not recorded. The first element
  // takes the lowest bit: dah-dit-dah builds 1, 1, then 5, with length 3.
  if (state.keyDown && bestValue > Impossible && bestPath.pattern.length < 8) {
    bestPath.pattern.bits =
        std::uint8_t(bestPath.pattern.bits | (state.dah ? 1u << bestPath.pattern.length : 0u));
    ++bestPath.pattern.length;
  }
  const std::size_t at = std::size_t(s) * ring + std::size_t(i & m_ringMask);
  m_values[at] = bestValue;
  m_paths[at] = bestPath;
  float &slotBest = m_slotBest[std::size_t(state.slot)];
  slotBest = std::max(slotBest, bestValue);
  // The slot's end at this step.
  if (state.completesChar && bestValue > Impossible &&
      !(state.wildcard && !m_grammar.wildcardMayBe(state.slot, bestPath.pattern))) {
    // The prior goes into the slot's end alone; the ring keeps the plain score for states that
    // carry on from this one.
    const float score = bestValue + state.completionPrior;
    SlotEnd &end = m_endsHere[std::size_t(state.slot)];
    if (score > end.score) end = {score, bestPath.pattern, bestPath.charStart, bestPath.pathStart};
  }
}

void GrammarSearch::advanceMerges(int slot, int i) {
  // The slot's merges at this step, for the states that read them later.
  const std::size_t ring = std::size_t(m_ringMask) + 1;
  const std::size_t here = std::size_t(i & m_ringMask);
  const auto [firstMerge, endMerge] = m_slotMerges[std::size_t(slot)];
  for (int m = firstMerge; m < endMerge; ++m) {
    float bestValue = Impossible;
    int bestInput = -1;
    for (int p : m_mergeInputs[std::size_t(m)]) {
      const float value = m_values[std::size_t(p) * ring + here];
      if (value > bestValue) {
        bestValue = value;
        bestInput = p;
      }
    }
    const std::size_t at = (m_states.size() + std::size_t(m)) * ring + here;
    m_values[at] = bestValue;
    // The winner's path is copied too, so a state reading the merge needs no knowledge of which
    // input won.
    m_paths[at] = bestInput >= 0 ? m_paths[std::size_t(bestInput) * ring + here] : Path();
  }
}

void GrammarSearch::keepSlotEnds(int i) {
  for (std::size_t slot = 0; slot < m_endsHere.size(); ++slot) {
    if (m_options.keepHistory) {
      if (m_endsHere[slot].score == Impossible) continue;
      auto &ends = m_slotEnds[slot];
      if (ends.empty()) m_slotEndsFirst[slot] = i;
      // Fills skipped steps so that index plus first step is always the step: with ends from 100
      // to 102 and a new one at 105, the size grows to 5 and the new end lands at index 5.
      ends.resize(std::size_t(i - m_slotEndsFirst[slot]), SlotEnd());  // the steps it did not end
      ends.push_back(m_endsHere[slot]);
    } else {
      // Written even when Impossible, which replaces the end left there one ring length ago, also
      // for slots not being followed.
      m_slotEnds[slot][std::size_t(i & m_ringMask)] = m_endsHere[slot];
    }
  }
}

// Walks from the last slot to the first: a character's start is the step where the slot before it
// ended. An end at 120 that began at 90 sends the next lookup to step 90.
std::vector<GrammarSearch::TracedChar> GrammarSearch::trace(int endStep) const {
  std::vector<TracedChar> chars(std::size_t(m_grammar.slotCount()));
  int end = endStep;
  for (int slot = m_grammar.slotCount() - 1; slot >= 0; --slot) {
    const SlotEnd &slotEnd = this->slotEnd(slot, end);
    chars[std::size_t(slot)] = {slotEnd.pattern, slotEnd.charStart, end};
    end = slotEnd.charStart;
    // A negative start means the slot has no kept end at that step, so there is no whole path and
    // the result is empty.
    if (end < 0) return {};
  }
  return chars;
}

}  // namespace varnock::audio::keying
