// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/keying/keyinggrammar.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace varnock::audio::keying {

namespace {

// Turns the expected character slots into one flat list of run states linked by predecessor
// indices, which a search can follow. For each slot the constructor first lays the candidates out
// as a prefix tree, then, where asked, a chain for the wildcard. Both start from predecessor -1
// and mark with completesChar the states where a character may end: the gap after it, or its last
// key-down where no gap follows. A state's predecessors are added before it, so their indices are
// lower than its own.
constexpr int WildcardElements = 6;

// Dits and dahs may be this many steps longer or shorter than a whole one or three units.
int ditTolerance(int k) { return std::max(1, k / 6); }
// With 4 steps to a unit a dit may last 3 to 5 steps and a dah 10 to 14; with 6, 5 to 7 and 16 to
// 20.
int dahTolerance(int k) { return std::max(2, k / 3); }

RunWindow window(int nominal, int tolerance) {
  // A run lasts at least one step, however wide the tolerance.
  return {std::max(1, nominal - tolerance), nominal + tolerance};
}

MorsePattern prefixOf(MorsePattern pattern, int length) {
  // The first element sits in the lowest bit, so masking the low bits keeps the beginning: "-.-."
  // (bits 5) cut to two elements is "-." (bits 1).
  return {std::uint8_t(pattern.bits & ((1u << length) - 1)), std::uint8_t(length)};
}

// The length has to be part of the key: "." and ".." both have bits 0 but give 256 and 512.
int key(MorsePattern pattern) { return pattern.length << 8 | pattern.bits; }

}  // namespace

RunWindow DitWindow(int k) { return window(k, ditTolerance(k)); }

RunWindow DahWindow(int k) { return window(3 * k, dahTolerance(k)); }

std::vector<int> KeyDownLengths(int k) {
  std::vector<int> lengths;
  // From 2 steps per unit up the two windows don't overlap, so no length is listed twice.
  for (const RunWindow element : {DitWindow(k), DahWindow(k)}) {
    for (int d = element.minSteps; d <= element.maxSteps; ++d) lengths.push_back(d);
  }
  return lengths;
}

KeyingGrammar::KeyingGrammar(std::span<const CharSlot> slots, const RunTiming &timing)
    : m_timing(timing), m_slotCount(int(slots.size())) {
  for (int slot = 0; slot < m_slotCount; ++slot) {
    const CharSlot &chars = slots[std::size_t(slot)];
    // Filled for slots without a wildcard too, since wildcardMayBe indexes it by slot. A list
    // given but empty excludes nothing, unlike one not given.
    m_wildcardExcludes.push_back(chars.wildcardExcludes.value_or(chars.candidates));
    addCandidates(chars, slot);
    if (chars.wildcard) addWildcard(chars, slot);
  }
}

KeyingGrammar::State KeyingGrammar::keyDownState(bool dah, int slot) const {
  const int k = m_timing.stepsPerUnit;
  const RunWindow lengths = dah ? DahWindow(k) : DitWindow(k);
  State state;
  state.keyDown = true;
  state.dah = dah;
  state.minSteps = lengths.minSteps;
  state.maxSteps = lengths.maxSteps;
  state.nominalSteps = dah ? 3 * k : k;
  state.slot = slot;
  return state;
}

KeyingGrammar::State KeyingGrammar::keyUpState(int nominalSteps, int toleranceSteps,
                                               int slot) const {
  const RunWindow lengths = window(nominalSteps, toleranceSteps);
  State state;
  state.minSteps = lengths.minSteps;
  state.maxSteps = lengths.maxSteps;
  state.nominalSteps = nominalSteps;
  state.slot = slot;
  return state;
}

KeyingGrammar::State KeyingGrammar::elementGapState(int slot) const {
  const int k = m_timing.stepsPerUnit;
  return keyUpState(k, ditTolerance(k), slot);
}

KeyingGrammar::State KeyingGrammar::gapState(CharSlot::GapAfter gap, int slot) const {
  const bool word = gap == CharSlot::GapAfter::Word;
  const double units = word ? m_timing.wordGapUnits : m_timing.charGapUnits;
  const int nominal = int(std::lround(units * m_timing.stepsPerUnit));
  // With 4 steps to a unit, a character gap of 5 units is 20 steps give or take 4, a word gap of 9
  // units 36 give or take 5.
  return keyUpState(nominal, std::max(2, nominal / (word ? 7 : 5)), slot);
}

void KeyingGrammar::addCandidates(const CharSlot &chars, int slot) {
  // Both maps lead from a prefix's key to a state's index: the key-down of its last element, and
  // the element gap after it.
  std::map<int, int> keyDownOf;
  std::map<int, int> keyUpAfter;
  std::vector<int> complete;
  for (MorsePattern pattern : chars.candidates) {
    for (int length = 1; length <= pattern.length; ++length) {
      const MorsePattern prefix = prefixOf(pattern, length);
      if (!keyDownOf.count(key(prefix))) {
        State state = keyDownState(pattern.isDah(length - 1), slot);
        // The gap after the shorter prefix exists by now: the previous pass of this loop added it
        // or found it. ".-" and ".." thus share the first dit and its gap, then part.
        state.predecessors = {length == 1 ? -1 : keyUpAfter.at(key(prefixOf(pattern, length - 1)))};
        keyDownOf[key(prefix)] = addState(std::move(state));
      }
      const int down = keyDownOf.at(key(prefix));
      if (length < pattern.length && !keyUpAfter.count(key(prefix))) {
        State state = elementGapState(slot);
        state.predecessors = {down};
        keyUpAfter[key(prefix)] = addState(std::move(state));
      }
      // A complete pattern may also begin a longer one: with "." and ".-" the first dit both ends
      // a character and leads on to a gap.
      if (length == pattern.length) complete.push_back(down);
    }
  }
  std::sort(complete.begin(), complete.end());
  // A candidate listed twice reaches the same key-down, which must be named only once as a
  // predecessor.
  complete.erase(std::unique(complete.begin(), complete.end()), complete.end());
  if (chars.gapAfter == CharSlot::GapAfter::None) {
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
}

void KeyingGrammar::addWildcard(const CharSlot &chars, int slot) {
  const bool lastRunEnds = chars.gapAfter == CharSlot::GapAfter::None;
  std::vector<int> downs;
  int previousUp = -1;
  for (int element = 0; element < WildcardElements; ++element) {
    // A dit and a dah for each position, joined again in one gap, make 12 key-downs and 5 gaps
    // cover all patterns of up to six elements. The states alone don't tell which pattern was
    // taken, so exclusions are left to wildcardMayBe.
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
      State up = elementGapState(slot);
      up.wildcard = true;
      up.predecessors = here;
      previousUp = addState(std::move(up));
    }
  }
  if (!lastRunEnds) {
    State gap = gapState(chars.gapAfter, slot);
    gap.wildcard = true;
    // Leaving from the key-downs of every position lets the pattern end after any number of
    // elements from one to six.
    gap.predecessors = downs;
    gap.completesChar = true;
    gap.completionPrior = -chars.wildcardPenalty;
    addState(std::move(gap));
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
  // States are only appended, so an index stays good while the list grows.
  return int(m_states.size()) - 1;
}

}  // namespace varnock::audio::keying
