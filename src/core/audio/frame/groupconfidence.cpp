// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/frame/groupconfidence.h"

#include "audio/frame/groupfit.h"
#include "audio/keying/beaconslots.h"

#include <algorithm>
#include <numeric>

namespace varnock::audio::frame {

namespace {

bool contains(const std::vector<keying::MorsePattern> &patterns, keying::MorsePattern pattern) {
  return std::find(patterns.begin(), patterns.end(), pattern) != patterns.end();
}

/// The best score of the group's characters as decoded between their own first and last
/// steps, no run reaching back before them.
float readScore(const keying::RunTiming &timing, std::span<const keying::CharSlot> groupSlots,
                std::span<const keying::MorsePattern> decoded, int fromStep, int toStep,
                const std::vector<std::vector<float>> &scores) {
  // The copy lets each slot be narrowed to its one decoded character while the frame's own slots
  // stay as they are; what follows each slot is kept.
  std::vector<keying::CharSlot> slots(groupSlots.begin(), groupSlots.end());
  for (std::size_t p = 0; p < slots.size(); ++p) {
    const bool known = contains(slots[p].candidates, decoded[p]);
    // A character outside the slot's candidates leaves the list empty, so that only the wildcard
    // can fill the slot.
    slots[p].candidates =
        known ? std::vector<keying::MorsePattern>{decoded[p]} : std::vector<keying::MorsePattern>{};
    // An odd pattern through the wildcard, with everything but it excluded.
    slots[p].wildcard = !known;
    if (!known) {
      std::vector<keying::MorsePattern> others;
      // Lengths of one to six elements give 2 + 4 + ... + 64 = 126 patterns; leaving out the
      // decoded one forces the wildcard to read exactly that.
      for (int length = 1; length <= 6; ++length) {
        for (int bits = 0; bits < (1 << length); ++bits) {
          const keying::MorsePattern any{std::uint8_t(bits), std::uint8_t(length)};
          if (!(any == decoded[p])) others.push_back(any);
        }
      }
      slots[p].wildcardExcludes = others;
    }
  }
  const keying::KeyingGrammar grammar(slots, timing);
  keying::GrammarSearch search(grammar, {.beam = 30});
  for (int step = fromStep; step <= toStep; ++step) search.advance(scores[std::size_t(step)]);
  // The search starts with the stretch and counts its steps from 0: steps 400 to 460 are 61
  // scores, and the last slot is asked for its end at step 60.
  return search.slotEnd(int(slots.size()) - 1, toStep - fromStep).score;
}

}  // namespace

GroupReading ReadGroup(int group, std::span<const keying::CharSlot> frameSlots,
                       std::span<const keying::GrammarSearch::TracedChar> chars,
                       const keying::RunTiming &timing,
                       const std::vector<std::vector<float>> &keyDownScores, const HeldGroup &held,
                       double readableConfidence) {
  constexpr int Length = beacon::GroupLength;
  const int groupSlot = keying::GroupSlot(group);
  // The candidates of the group's first slot serve as the alphabet for each of its positions.
  const std::vector<keying::MorsePattern> &alphabet = frameSlots[std::size_t(groupSlot)].candidates;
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
  // The confidence comes from the reading with the timing held; the score computed below feeds
  // only the shortfall.
  reading.confidence = held.tracedPosterior;
  // The group's own stretch, read as decoded, against keying of any kind there.
  const int from = chars[std::size_t(groupSlot)].startStep;
  const int to = chars[std::size_t(groupSlot + Length - 1)].endStep;
  // Both this score and the free fit run over the same steps, `to` included, so their difference
  // compares like with like.
  const float read = readScore(timing, frameSlots.subspan(std::size_t(groupSlot), Length), decoded,
                               from, to, keyDownScores);
  reading.fitShortfall = GroupFitShortfall(timing.stepsPerUnit, from, to, read, keyDownScores);
  // A shortfall of exactly BrokenKeyingShortfall still passes, which matches the strict comparison
  // in IsOddGroup.
  reading.readable = inAlphabet && held.patterns == decoded &&
                     reading.confidence >= readableConfidence && held.contradictions == 0 &&
                     reading.fitShortfall <= BrokenKeyingShortfall;
  return reading;
}

bool IsOddGroup(const GroupReading &reading, const HeldGroup &held) {
  QString heldText;
  for (keying::MorsePattern pattern : held.patterns) {
    heldText += keying::CharacterOf(pattern).value_or(u'?');
  }
  // The held text is spelled with the same '?' for a pattern without a character as ReadGroup
  // uses, so the two can be compared directly.
  return reading.fitShortfall > BrokenKeyingShortfall || reading.text != heldText;
}

void DemandMoreBesideOddGroups(std::span<GroupReading> groups, std::span<const bool> odd) {
  for (std::size_t g = 0; g < groups.size(); ++g) {
    // Looks at the flags passed in and not at `readable`, so a group made unreadable here does not
    // spread doubt to its own neighbours. With only group 4 odd, groups 3 and 5 are checked.
    const bool besideOdd = (g > 0 && odd[g - 1]) || (g + 1 < groups.size() && odd[g + 1]);
    if (besideOdd && groups[g].confidence < SureBesideOddGroups) groups[g].readable = false;
  }
}

// Only groups still readable add doubt, so the checks that make groups unreadable belong before
// this one; otherwise a group dropped later has already used up part of the allowance.
void KeepDoubtWithinRecord(std::span<GroupReading> groups) {
  std::vector<std::size_t> readable;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (groups[g].readable) readable.push_back(g);
  }
  // The surest first, while the doubt they add up to stays within the record's.
  std::stable_sort(readable.begin(), readable.end(), [&](std::size_t a, std::size_t b) {
    // The sort is stable, so of equally sure groups the earlier in the frame is kept first.
    return groups[a].confidence > groups[b].confidence;
  });
  double doubt = 0;
  for (std::size_t g : readable) {
    // The doubt of a dropped group stays in the sum, so all after it are dropped too. Confidences
    // 0.9995, 0.999 and 0.998 add up to 0.0005, 0.0015 and 0.0035: the third passes 0.003 and
    // becomes unreadable.
    doubt += 1 - groups[g].confidence;
    if (doubt > RecordDoubt) groups[g].readable = false;
  }
}

}  // namespace varnock::audio::frame
