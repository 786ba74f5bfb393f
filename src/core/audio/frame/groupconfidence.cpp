// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/frame/groupconfidence.h"

#include "audio/frame/groupfit.h"
#include "audio/keying/beaconslots.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace varnock::audio::frame {

namespace {

/// A reading this far behind the best of a group's segment adds nothing to its doubt.
constexpr float SegmentBeam = 30;
/// The patterns a wildcard may stand for: up to six elements.
constexpr int WildcardElements = 6;

/// The best score of the characters between two fixed boundaries of the grid, each
/// limited as `slots` say. The search starts at `fromStep`, so no run reaches back
/// before it.
float segmentScore(const keying::RunTiming &timing, const std::vector<keying::CharSlot> &slots,
                   int fromStep, int toStep, const std::vector<std::vector<float>> &scores) {
  const keying::KeyingGrammar grammar(slots, timing);
  keying::GrammarSearch search(grammar, {.beam = SegmentBeam});
  for (int step = fromStep; step <= toStep; ++step) search.advance(scores[std::size_t(step)]);
  return search.slotEnd(int(slots.size()) - 1, toStep - fromStep).score;
}

bool contains(const std::vector<keying::MorsePattern> &patterns, keying::MorsePattern pattern) {
  return std::find(patterns.begin(), patterns.end(), pattern) != patterns.end();
}

/// The slot limited to one pattern: one of the alphabet, or an odd one through the
/// wildcard with everything else excluded.
void limitTo(keying::CharSlot &slot, keying::MorsePattern pattern,
             const std::vector<keying::MorsePattern> &alphabet) {
  const bool known = contains(alphabet, pattern);
  slot.candidates =
      known ? std::vector<keying::MorsePattern>{pattern} : std::vector<keying::MorsePattern>{};
  slot.wildcard = !known;
  if (slot.wildcard) {
    std::vector<keying::MorsePattern> others = alphabet;
    for (int length = 1; length <= WildcardElements; ++length) {
      for (int bits = 0; bits < (1 << length); ++bits) {
        const keying::MorsePattern any{std::uint8_t(bits), std::uint8_t(length)};
        if (!(any == pattern)) others.push_back(any);
      }
    }
    slot.wildcardExcludes = others;
  }
}

/// The slot open to anything but one pattern.
void exclude(keying::CharSlot &slot, keying::MorsePattern pattern,
             const std::vector<keying::MorsePattern> &alphabet) {
  slot.candidates.erase(std::remove(slot.candidates.begin(), slot.candidates.end(), pattern),
                        slot.candidates.end());
  slot.wildcard = true;
  std::vector<keying::MorsePattern> excluded = alphabet;
  if (!contains(alphabet, pattern)) excluded.push_back(pattern);
  slot.wildcardExcludes = excluded;
}

}  // namespace

GroupReading ReadGroup(int group, std::span<const keying::CharSlot> frameSlots,
                       std::span<const keying::GrammarSearch::TracedChar> chars,
                       const keying::RunTiming &timing,
                       const std::vector<std::vector<float>> &keyDownScores,
                       double readableConfidence) {
  constexpr int Length = beacon::GroupLength;
  const int groupSlot = keying::GroupSlot(group);
  const int firstSlot = groupSlot - Length;
  const int lastSlot = std::min(groupSlot + 2 * Length - 1, keying::FrameSlots - 1);
  const int from = chars[std::size_t(firstSlot)].startStep;
  const int to = chars[std::size_t(lastSlot)].endStep;
  const std::vector<keying::CharSlot> slots(frameSlots.begin() + firstSlot,
                                            frameSlots.begin() + lastSlot + 1);
  const int first = groupSlot - firstSlot;  // the group's first slot within the segment

  const std::vector<keying::MorsePattern> &alphabet = slots[std::size_t(first)].candidates;
  GroupReading reading;
  std::array<keying::MorsePattern, Length> decoded;
  // The beacon sends nothing but its alphabet: any other character is an element lost,
  // split or added, shown as heard but never readable.
  bool inAlphabet = true;
  for (int p = 0; p < Length; ++p) {
    decoded[std::size_t(p)] = chars[std::size_t(groupSlot + p)].pattern;
    inAlphabet = inAlphabet && contains(alphabet, decoded[std::size_t(p)]);
    reading.text += keying::CharacterOf(decoded[std::size_t(p)]).value_or(u'?');
  }
  // The reading as decoded.
  std::vector<keying::CharSlot> constrained = slots;
  for (int p = 0; p < Length; ++p) {
    limitTo(constrained[std::size_t(first + p)], decoded[std::size_t(p)], alphabet);
  }
  const float own = segmentScore(timing, constrained, from, to, keyDownScores);
  // For each character, the best reading with anything else there.
  double others = 0;
  for (int p = 0; p < Length; ++p) {
    std::vector<keying::CharSlot> alternative = slots;
    exclude(alternative[std::size_t(first + p)], decoded[std::size_t(p)], alphabet);
    others += std::exp(double(segmentScore(timing, alternative, from, to, keyDownScores) - own));
  }
  reading.confidence = own == keying::GrammarSearch::Impossible ? 0.0 : 1.0 / (1.0 + others);
  // The group's own stretch, read as decoded, against keying of any kind there.
  const int groupFrom = chars[std::size_t(groupSlot)].startStep;
  const int groupTo = chars[std::size_t(groupSlot + Length - 1)].endStep;
  const std::vector<keying::CharSlot> groupOnly(constrained.begin() + first,
                                                constrained.begin() + first + Length);
  const float read = segmentScore(timing, groupOnly, groupFrom, groupTo, keyDownScores);
  reading.fitShortfall =
      GroupFitShortfall(timing.stepsPerUnit, groupFrom, groupTo, read, keyDownScores);
  reading.readable = inAlphabet && reading.confidence >= readableConfidence &&
                     reading.fitShortfall <= BrokenKeyingShortfall;
  return reading;
}

void DemandMoreBesideGaps(std::span<GroupReading> groups) {
  const bool gaps =
      std::any_of(groups.begin(), groups.end(), [](const GroupReading &g) { return !g.readable; });
  if (!gaps) return;
  for (GroupReading &group : groups) {
    if (group.confidence < SureBesideGaps) group.readable = false;
  }
}

}  // namespace varnock::audio::frame
