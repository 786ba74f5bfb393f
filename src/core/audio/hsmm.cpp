// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/hsmm.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace varnock::audio {

namespace {

// Bounds the wildcard's chain: six elements make twelve key-down states (a dit and a dah for each)
// and five gaps between them.
constexpr int WildcardElements = 6;

// Bit e of a pattern is set when element e is a dah, the first element lowest, so masking the low
// bits keeps the first elements. Dit dah dah dit is 0110; its prefix of length 2 is 10, dit dah.
MorsePattern prefixOf(MorsePattern pattern, int length) {
  return {std::uint8_t(pattern.bits & ((1u << length) - 1)), std::uint8_t(length)};
}

// The length has to be part of the key because dits are zero bits: one dit and two dits both have
// bits 0, but their keys are 256 and 512.
int key(MorsePattern pattern) { return pattern.length << 8 | pattern.bits; }

}  // namespace

namespace {
// Dits and dahs may be this many steps longer or shorter than a whole one or three units.
int ditTolerance(int k) { return std::max(1, k / 6); }
int dahTolerance(int k) { return std::max(2, k / 3); }
}  // namespace

// The key-down runs worth scoring, shortest first. At four steps a unit these are 3 to 5 for a dit
// and 10 to 14 for a dah.
std::vector<int> KeyDownLengths(int k) {
  std::vector<int> lengths;
  for (int d = k - ditTolerance(k); d <= k + ditTolerance(k); ++d) lengths.push_back(d);
  for (int d = 3 * k - dahTolerance(k); d <= 3 * k + dahTolerance(k); ++d) lengths.push_back(d);
  return lengths;
}

// Works on the logarithm throughout, because I0 itself grows like e to the x and would overflow a
// float for a strong signal. Expects x of 0 or more; at 0 the result is 0.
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

// Lays out the states slot by slot, each after the states of its own slot that it can follow. A
// predecessor of -1 means that the run opens its character, and so follows the end of the slot
// before or, in slot 0, the start of the path. RunDecoder relies on this order.
KeyingGrammar::KeyingGrammar(std::span<const CharSlot> slots, const RunTiming &timing)
    : m_timing(timing), m_slotCount(int(slots.size())) {
  const int k = timing.stepsPerUnit;
  const auto window = [](int nominal, int tolerance) {
    // A run lasts at least one step: one of no length would look for its predecessor at the step
    // still being worked out.
    return std::pair{std::max(1, nominal - tolerance), nominal + tolerance};
  };
  // Plain variables, not structured bindings: clang 14, the fuzzers' compiler, cannot
  // capture those in the lambdas below.
  const auto dit = window(k, ditTolerance(k));
  const auto dah = window(3 * k, dahTolerance(k));
  const int ditMin = dit.first, ditMax = dit.second;
  const int dahMin = dah.first, dahMax = dah.second;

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
    // At four steps a unit a character gap of 5 units is 20 steps give or take 4, and a word gap
    // of 9 units is 36 give or take 5.
    return keyUpState(nominal, std::max(2, nominal / (gap == CharSlot::GapAfter::Word ? 7 : 5)),
                      slot);
  };

  for (int slot = 0; slot < m_slotCount; ++slot) {
    const CharSlot &chars = slots[std::size_t(slot)];
    const bool lastRunEnds = chars.gapAfter == CharSlot::GapAfter::None;
    // Unless told otherwise the wildcard may not spell the slot's own candidates, which would
    // enter the same reading twice under two different priors.
    m_wildcardExcludes.push_back(chars.wildcardExcludes.value_or(chars.candidates));

    // The candidates as a tree of prefixes: characters that begin alike share states.
    std::map<int, int> keyDownOf;
    std::map<int, int> keyUpAfter;
    std::vector<int> complete;
    for (MorsePattern pattern : chars.candidates) {
      for (int length = 1; length <= pattern.length; ++length) {
        const MorsePattern prefix = prefixOf(pattern, length);
        // Dit dah and dit dah dit share their first two key-down states and the gap between them;
        // only the third element adds states.
        if (!keyDownOf.count(key(prefix))) {
          State state = keyDownState(pattern.isDah(length - 1), slot);
          // The lookup cannot fail: the pass for the shorter prefix, just before this one, made
          // the gap after it or found it already made.
          state.predecessors = {length == 1 ? -1
                                            : keyUpAfter.at(key(prefixOf(pattern, length - 1)))};
          keyDownOf[key(prefix)] = addState(std::move(state));
        }
        const int down = keyDownOf.at(key(prefix));
        // A prefix can be a whole character and also go on into a longer one. It then has this gap
        // for the longer one besides being listed as complete.
        if (length < pattern.length && !keyUpAfter.count(key(prefix))) {
          State state = keyUpState(k, std::max(1, k / 6), slot);
          state.predecessors = {down};
          keyUpAfter[key(prefix)] = addState(std::move(state));
        }
        if (length == pattern.length) complete.push_back(down);
      }
    }
    // A pattern listed twice among the candidates would otherwise appear twice among the gap's
    // predecessors.
    std::sort(complete.begin(), complete.end());
    complete.erase(std::unique(complete.begin(), complete.end()), complete.end());
    // With no gap after the slot its last key-down run ends the character. Otherwise the gap does,
    // so a slot's end lies after its gap and the next slot begins with the key down.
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
          // The first element has -1 here and opens the character; later ones follow the gap that
          // either a dit or a dah leads into.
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
        // Any element may be the last, so the closing gap follows all the key-down states of the
        // chain.
        gap.predecessors = downs;
        gap.completesChar = true;
        gap.completionPrior = -chars.wildcardPenalty;
        addState(std::move(gap));
      }
    }
  }
}

// The wildcard's states do not know which elements led to them, so this can be asked only once a
// path has completed its pattern.
bool KeyingGrammar::wildcardMayBe(int slot, MorsePattern pattern) const {
  const auto &excluded = m_wildcardExcludes[std::size_t(slot)];
  return std::find(excluded.begin(), excluded.end(), pattern) == excluded.end();
}

// Keeps the longest runs up to date as states arrive: the decoder sizes its rings by one, and the
// other tells how long a key-down run must be scored.
int KeyingGrammar::addState(State state) {
  if (state.keyDown) m_longestKeyDown = std::max(m_longestKeyDown, state.maxSteps);
  m_longestRun = std::max(m_longestRun, state.maxSteps);
  m_states.push_back(std::move(state));
  return int(m_states.size()) - 1;
}

RunDecoder::RunDecoder(const KeyingGrammar &grammar, bool freeStart, int firstStart, int lastStart,
                       bool keepHistory, float beam)
    : m_grammar(grammar),
      m_freeStart(freeStart),
      m_firstStart(firstStart),
      m_lastStart(lastStart),
      m_keepHistory(keepHistory),
      m_beam(beam) {
  // A power of two, so that masking a step gives its place in the ring, with room to look back
  // over the longest run. A longest run of 41 steps needs 43 places and gets 64.
  int ring = 1;
  while (ring < grammar.longestRun() + 2) ring *= 2;
  m_ringMask = ring - 1;
  const int stateCount = int(grammar.states().size());
  const float penalty = grammar.timing().deviationPenalty;
  for (const KeyingGrammar::State &state : grammar.states()) {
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
    // A lone predecessor is read straight from its own row. Several are merged into one row,
    // stored after those of the states, so that a run length costs one lookup however many
    // predecessors there are.
    if (state.predecessors.size() == 1) {
      flat.source = state.predecessors.front();  // a state, or -1
    } else {
      flat.source = stateCount + int(m_mergeInputs.size());
      m_mergeInputs.push_back(state.predecessors);
    }
    // One entry for each allowed length, shortest first. A dit of 3 to 5 steps with 4 nominal gets
    // one penalty, none, and one penalty.
    for (int d = state.minSteps; d <= state.maxSteps; ++d) {
      m_penalties.push_back(penalty * float(std::abs(d - state.nominalSteps)));
    }
    m_states.push_back(flat);
  }
  // The grammar adds its states slot by slot, so each slot's states (and merges) lie
  // together.
  m_slotStates.assign(std::size_t(grammar.slotCount()), {0, 0});
  m_slotMerges.assign(std::size_t(grammar.slotCount()), {0, 0});
  // Merges were numbered in the order of the states that read them, so counting those states as
  // they pass gives each slot's range of merges too.
  for (int slot = 0, s = 0, m = 0; slot < grammar.slotCount(); ++slot) {
    m_slotStates[std::size_t(slot)].first = s;
    m_slotMerges[std::size_t(slot)].first = m;
    while (s < stateCount && m_states[std::size_t(s)].slot == slot) {
      if (m_states[std::size_t(s)].source >= stateCount) ++m;
      ++s;
    }
    m_slotStates[std::size_t(slot)].second = s;
    m_slotMerges[std::size_t(slot)].second = m;
  }
  m_slotFollowed.assign(std::size_t(grammar.slotCount()), true);
  const std::size_t cells = (m_states.size() + m_mergeInputs.size()) * std::size_t(ring);
  m_values.assign(cells, Impossible);
  m_paths.assign(cells, Path());
  m_slotEnds.resize(std::size_t(grammar.slotCount()));
  m_slotEndsFirst.assign(std::size_t(grammar.slotCount()), -1);
  m_endsHere.resize(std::size_t(grammar.slotCount()));
  m_slotActive.assign(std::size_t(grammar.slotCount()), 0);
  m_slotBest.assign(std::size_t(grammar.slotCount()), Impossible);
  // Without history the ends live in a ring like the values. With it they are stored from the
  // slot's first end on and grow with the steps.
  if (!keepHistory) {
    for (auto &ends : m_slotEnds) ends.assign(std::size_t(ring), SlotEnd());
  }
}

// Gives an empty end for a step not yet finished, no longer held, or at which the slot did not
// end. The reference is good only until the next advance, which may move or overwrite the ends.
const RunDecoder::SlotEnd &RunDecoder::slotEnd(int slot, int step) const {
  static const SlotEnd none;
  if (step < 0 || step >= m_step) return none;
  const auto &ends = m_slotEnds[std::size_t(slot)];
  if (m_keepHistory) {
    const int first = m_slotEndsFirst[std::size_t(slot)];
    if (first < 0 || step < first || step - first >= int(ends.size())) return none;
    return ends[std::size_t(step - first)];
  }
  // With a ring of 64 and 100 steps done, steps 36 to 99 are still held; the place of step 35 has
  // been taken by step 99.
  if (m_step - step > m_ringMask + 1) return none;
  return ends[std::size_t(step & m_ringMask)];
}

// Takes one step. Entry d of the scores is for a key-down run of d steps ending here, so the span
// must reach the grammar's longest key-down run. A state's value is the best, over its run
// lengths, of its source's value where the run began plus the run's own gain. Runs last at least a
// step, so only finished steps are read.
void RunDecoder::advance(std::span<const float> keyDownScore) {
  const int i = m_step;
  const std::size_t ring = std::size_t(m_ringMask) + 1;
  const int here = i & m_ringMask;
  const int slots = m_grammar.slotCount();

  // A slot is followed while it, or the slot before it (which it may start from), has
  // been within the beam during the last longest run. A slot taken up again starts with
  // nothing in its rings: what they hold is from before it was dropped.
  const int reach = m_ringMask;
  const bool prune = !m_freeStart;
  std::fill(m_slotBest.begin(), m_slotBest.end(), Impossible);
  std::fill(m_endsHere.begin(), m_endsHere.end(), SlotEnd());
  for (int slot = 0; slot < slots; ++slot) {
    const auto [firstState, endState] = m_slotStates[std::size_t(slot)];
    const auto [firstMerge, endMerge] = m_slotMerges[std::size_t(slot)];
    // At the start all slots count as active at step 0. Slot 0 is also kept until a run begun at
    // the last allowed start has had time to end, even if it scores poorly.
    const bool followed = !prune || i - m_slotActive[std::size_t(slot)] <= reach ||
                          (slot > 0 && i - m_slotActive[std::size_t(slot - 1)] <= reach) ||
                          (slot == 0 && i <= m_lastStart + m_grammar.longestRun());
    if (!followed) {
      m_slotFollowed[std::size_t(slot)] = false;
      continue;
    }
    if (!m_slotFollowed[std::size_t(slot)]) {
      m_slotFollowed[std::size_t(slot)] = true;
      // Only the values need clearing: a path is fetched only where a value above Impossible won.
      // The slot's ends were written as empty while it was dropped.
      const auto clear = [&](std::size_t first, std::size_t end) {
        std::fill(m_values.begin() + std::ptrdiff_t(first * ring),
                  m_values.begin() + std::ptrdiff_t(end * ring), Impossible);
      };
      clear(std::size_t(firstState), std::size_t(endState));
      clear(m_states.size() + std::size_t(firstMerge), m_states.size() + std::size_t(endMerge));
    }

    for (int s = firstState; s < endState; ++s) {
      const Flat &state = m_states[std::size_t(s)];
      float bestValue = Impossible;
      Path bestPath;
      const int lowest = std::max(0, i - state.maxSteps);
      // Shifted back by the shortest length, so that the table is indexed by the run length
      // itself.
      const float *penalties = m_penalties.data() + state.penaltyOffset - state.minSteps;
      if (state.source >= 0) {
        // The best run length: scores only, the path fetched once for the winner.
        const float *before = m_values.data() + std::size_t(state.source) * ring;
        int bestJ = -1;
        if (state.keyDown) {
          // Goes from the shortest run to the longest, and a later one must be strictly better, so
          // a tie goes to the shorter run. At step 100 a dit of 3 to 5 steps tries starts 97, 96
          // and 95.
          for (int j = i - state.minSteps; j >= lowest; --j) {
            const int d = i - j;
            const float value =
                before[j & m_ringMask] + (keyDownScore[std::size_t(d)] - penalties[d]);
            if (value > bestValue) {
              bestValue = value;
              bestJ = j;
            }
          }
        } else {
          // A gap earns nothing by itself and pays only for straying from its nominal length.
          for (int j = i - state.minSteps; j >= lowest; --j) {
            const float value = before[j & m_ringMask] + (0.0f - penalties[i - j]);
            if (value > bestValue) {
              bestValue = value;
              bestJ = j;
            }
          }
        }
        if (bestJ >= 0) {
          bestPath = m_paths[std::size_t(state.source) * ring + std::size_t(bestJ & m_ringMask)];
        }
      } else {
        for (int j = i - state.minSteps; j >= lowest; --j) {
          const int d = i - j;
          const float gain = (state.keyDown ? keyDownScore[std::size_t(d)] : 0.0f) - penalties[d];
          // The first slot has nothing before it to add to, so the path's score starts from this
          // run's gain and both its starts are set here.
          if (slot == 0) {
            const bool allowed = m_freeStart || (j >= m_firstStart && j <= m_lastStart);
            if (allowed && gain > bestValue) {
              bestValue = gain;
              bestPath = {MorsePattern(), j, j};
            }
          } else {
            // The score carries on from the end of the slot before, its prior included. The
            // pattern starts afresh, while the path's start is handed on unchanged.
            const SlotEnd &previous = slotEnd(slot - 1, j);
            if (previous.score + gain > bestValue) {
              bestValue = previous.score + gain;
              bestPath = {MorsePattern(), j, previous.pathStart};
            }
          }
        }
      }
      // Adds this element to the pattern the path carries. The bits fill one byte, so an element
      // past the eighth is not recorded.
      if (state.keyDown && bestValue > Impossible && bestPath.pattern.length < 8) {
        bestPath.pattern.bits =
            std::uint8_t(bestPath.pattern.bits | (state.dah ? 1u << bestPath.pattern.length : 0u));
        ++bestPath.pattern.length;
      }
      const std::size_t at = std::size_t(s) * ring + std::size_t(here);
      m_values[at] = bestValue;
      m_paths[at] = bestPath;
      m_slotBest[std::size_t(slot)] = std::max(m_slotBest[std::size_t(slot)], bestValue);
      // The slot's end at this step.
      if (state.completesChar && bestValue > Impossible &&
          !(state.wildcard && !m_grammar.wildcardMayBe(slot, bestPath.pattern))) {
        // The prior goes into the end only, not into the stored value, so a path that goes on to a
        // longer character from here does not pay it.
        const float score = bestValue + state.completionPrior;
        SlotEnd &end = m_endsHere[std::size_t(slot)];
        // On a tie the state added first stands, which puts the candidates before the wildcard.
        if (score > end.score)
          end = {score, bestPath.pattern, bestPath.charStart, bestPath.pathStart};
      }
    }

    // The slot's merges at this step, for the states that read them later.
    for (int m = firstMerge; m < endMerge; ++m) {
      // Has to follow the slot's states, whose values at this step it reads. The states that use
      // the merge look at it from a later step.
      float bestValue = Impossible;
      int bestInput = -1;
      for (int p : m_mergeInputs[std::size_t(m)]) {
        const float value = m_values[std::size_t(p) * ring + std::size_t(here)];
        if (value > bestValue) {
          bestValue = value;
          bestInput = p;
        }
      }
      const std::size_t at = (m_states.size() + std::size_t(m)) * ring + std::size_t(here);
      m_values[at] = bestValue;
      m_paths[at] =
          bestInput >= 0 ? m_paths[std::size_t(bestInput) * ring + std::size_t(here)] : Path();
    }
  }
  if (prune) {
    const float top = *std::max_element(m_slotBest.begin(), m_slotBest.end());
    m_best = std::max(m_best == Impossible ? top : m_best, top);
    for (std::size_t slot = 0; slot < m_slotBest.size(); ++slot) {
      // While no path exists yet the top is Impossible as well, and without the first test all
      // slots would pass as active. With a top of 200 and a beam of 50, a slot at 160 is marked
      // and one at 140 is not; it is still followed until its last mark is too old.
      if (m_slotBest[slot] > Impossible && m_slotBest[slot] >= top - m_beam) m_slotActive[slot] = i;
    }
  }
  for (std::size_t slot = 0; slot < m_endsHere.size(); ++slot) {
    if (m_keepHistory) {
      if (m_endsHere[slot].score == Impossible) continue;
      auto &ends = m_slotEnds[slot];
      if (ends.empty()) m_slotEndsFirst[slot] = i;
      // Padding keeps an end's index equal to its step less the first one. After a first end at
      // step 10, one at step 13 pads the list to three entries and lands at index 3.
      ends.resize(std::size_t(i - m_slotEndsFirst[slot]), SlotEnd());  // the steps it did not end
      ends.push_back(m_endsHere[slot]);
    } else {
      m_slotEnds[slot][std::size_t(here)] = m_endsHere[slot];
    }
  }
  ++m_step;
}

// Sets the allowed run lengths. At four steps a unit: dits and the gaps inside a character 3 to 5,
// dahs 10 to 14, character gaps 10 to 26, word gaps 27 to 44, pieces of silence 1 to 8.
GenericKeying::GenericKeying(int stepsPerUnit) : m_stepsPerUnit(stepsPerUnit) {
  const int k = stepsPerUnit;
  m_ditMin = k - ditTolerance(k);
  m_ditMax = k + ditTolerance(k);
  m_dahMin = 3 * k - dahTolerance(k);
  m_dahMax = 3 * k + dahTolerance(k);
  m_intraMin = m_ditMin;
  m_intraMax = m_ditMax;
  // Gaps between characters from standard Morse's three units to the beacon's five and
  // a little more; between words, from seven units on; silence, in pieces, any length.
  m_charMin = int(std::lround(2.5 * k));
  m_charMax = int(std::lround(6.5 * k));
  // Starts just past the character gap, so that no length can be read as both.
  m_wordMin = m_charMax + 1;
  // The longest run looked back over, so it must not exceed Ring, or its start would already be
  // overwritten.
  m_wordMax = int(std::lround(11.0 * k));
  m_idleMin = 1;
  m_idleMax = 2 * k;
}

// Like RunDecoder::advance, but keeps scores without paths, since only how well the keying can be
// explained is wanted. The scores must reach the longest dah.
void GenericKeying::advance(std::span<const float> keyDownScore) {
  const int i = m_step;
  const int here = i % Ring;
  const auto value = [&](State state, int j) {
    return m_value[std::size_t(state) * Ring + std::size_t(j % Ring)];
  };
  // The best score of a run ending here, over its lengths and the states it may follow. The price
  // is paid once for the run, whatever its length.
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
  // One loop covers dits and dahs; the lengths between them, 6 to 9 at four steps a unit, belong
  // to neither and are skipped.
  for (int d = m_ditMin; d <= m_dahMax; ++d) {
    const int j = i - d;
    if (j < 0) break;
    const bool dit = d <= m_ditMax;
    if (!dit && d < m_dahMin) continue;
    const int nominal = dit ? m_stepsPerUnit : 3 * m_stepsPerUnit;
    const float gain = keyDownScore[std::size_t(d)] - penalty * float(std::abs(d - nominal));
    // Keying may open with the key down at step 0, with nothing yet scored.
    float before = j == 0 ? 0.0f : RunDecoder::Impossible;
    for (State p : {Intra, CharGap, WordGap, Idle}) before = std::max(before, value(p, j));
    float &target = dit ? next[Dit] : next[Dah];
    target = std::max(target, before + gain);
  }
  next[Intra] = best({Dit, Dah}, m_intraMin, m_intraMax, false, 0, false);
  // Ending a character costs the price, while a gap inside one is free apart from having to fit
  // its window. Silence after a word gap adds no further price, so a long pause costs as much as a
  // short one.
  next[CharGap] = best({Dit, Dah}, m_charMin, m_charMax, false, CharacterPrice, false);
  next[WordGap] = best({Dit, Dah}, m_wordMin, m_wordMax, false, CharacterPrice, false);
  // At the very start, nothing has been explained yet.
  next[Idle] = i == 0 ? 0.0f : best({WordGap, Idle}, m_idleMin, m_idleMax, false, 0, true);
  float top = RunDecoder::Impossible;
  for (int state = 0; state < StateCount; ++state) {
    m_value[std::size_t(state) * Ring + std::size_t(here)] = next[state];
    top = std::max(top, next[state]);
  }
  // One entry a step, the best score of whole runs ending exactly there. The difference between
  // two entries tells how much free keying gains over the steps between them.
  m_best.push_back(top);
  ++m_step;
}

// A step outside those kept gets the nearest one kept, and 0 is returned before the first advance.
float GenericKeying::bestUpTo(int step) const {
  if (m_best.empty()) return 0;
  const int index = std::clamp(step - m_bestFirst, 0, int(m_best.size()) - 1);
  return m_best[std::size_t(index)];
}

// Keeps at least the newest entry, so bestUpTo still has an answer. With entries from step 100 to
// 149, discarding before 120 drops 20 of them and moves the first to 120. A step before the first
// kept changes nothing.
void GenericKeying::discardBefore(int step) {
  const int drop = std::min(step - m_bestFirst, int(m_best.size()) - 1);
  if (drop <= 0) return;
  m_best.erase(m_best.begin(), m_best.begin() + drop);  // a deque: cheap at the front
  m_bestFirst += drop;
}

// Walks back from the last slot: where a slot's character starts is where the slot before it
// ended. Ends older than the ring can be followed only if the history was kept.
std::vector<RunDecoder::TracedChar> RunDecoder::trace(int endStep) const {
  std::vector<TracedChar> chars(std::size_t(m_grammar.slotCount()));
  int end = endStep;
  for (int slot = m_grammar.slotCount() - 1; slot >= 0; --slot) {
    const SlotEnd &slotEnd = this->slotEnd(slot, end);
    chars[std::size_t(slot)] = {slotEnd.pattern, slotEnd.charStart, end};
    end = slotEnd.charStart;
    // A slot with no end at that step breaks the chain, and an empty list is returned instead of
    // part of a reading.
    if (end < 0) return {};
  }
  return chars;
}

}  // namespace varnock::audio
