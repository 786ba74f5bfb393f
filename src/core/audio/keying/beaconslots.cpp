// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/keying/beaconslots.h"

#include <algorithm>
#include <cmath>

namespace varnock::audio::keying {

namespace {

// Builds the ordered list of character slots that the keying grammar follows, and measures Morse
// patterns in units. Fixed text gives slots with a single candidate, while the groups' slots are
// open to a whole alphabet. Each slot also carries the gap that follows it, and the final one has
// none. A character put in fixed text must have a Morse pattern, as the lookup is dereferenced
// unchecked.
CharSlot fixedSlot(QChar character, CharSlot::GapAfter gap) {
  CharSlot slot;
  slot.candidates = {*PatternOf(character)};
  slot.gapAfter = gap;
  return slot;
}

CharSlot groupSlot(CharSlot::GapAfter gap) {
  CharSlot slot;
  for (QChar c : beacon::GroupAlphabet) slot.candidates.push_back(*PatternOf(c));
  // The natural logarithm of an even chance for each candidate: 36 characters would give -ln 36,
  // about -3.58.
  slot.candidatePrior = -std::log(float(beacon::GroupAlphabet.size()));
  slot.wildcard = true;
  slot.gapAfter = gap;
  return slot;
}

/// A word of fixed characters, the last followed by `last`.
void addWord(std::vector<CharSlot> &slots, QStringView word, CharSlot::GapAfter last) {
  for (qsizetype c = 0; c < word.size(); ++c) {
    slots.push_back(fixedSlot(word[c], c + 1 < word.size() ? CharSlot::GapAfter::Char : last));
  }
}

}  // namespace

std::vector<CharSlot> BeaconSlots(bool headerOnly) {
  using Gap = CharSlot::GapAfter;
  std::vector<CharSlot> slots;
  addWord(slots, beacon::CallSign, Gap::Word);
  for (int m = 0; m < beacon::HeaderMarkers; ++m) {
    const bool last = m + 1 == beacon::HeaderMarkers;
    // In a header-only list the last marker ends the path, so no word gap is demanded after it.
    addWord(slots, beacon::Marker, last && headerOnly ? Gap::None : Gap::Word);
  }
  if (headerOnly) return slots;
  for (int g = 0; g < beacon::GroupCount; ++g) {
    for (int c = 0; c < beacon::GroupLength; ++c) {
      slots.push_back(groupSlot(c + 1 < beacon::GroupLength ? Gap::Char : Gap::Word));
    }
  }
  for (int m = 0; m < beacon::TrailerMarkers; ++m) {
    const bool last = m + 1 == beacon::TrailerMarkers;
    addWord(slots, beacon::Marker, last ? Gap::None : Gap::Word);
  }
  return slots;
}

int PatternUnits(MorsePattern pattern) {
  // One unit of gap lies between elements: dah-dit gives 1 + 3 + 1 = 5. The max keeps an empty
  // pattern at 0.
  int units = std::max(0, pattern.length - 1);
  for (int e = 0; e < pattern.length; ++e) units += pattern.isDah(e) ? 3 : 1;
  return units;
}

std::vector<ElementRun> ElementRuns(MorsePattern pattern) {
  std::vector<ElementRun> runs;
  int at = 0;
  for (int e = 0; e < pattern.length; ++e) {
    const int units = pattern.isDah(e) ? 3 : 1;
    runs.push_back({at, units});
    // The added unit is the gap within the character: dah-dit-dah starts its elements at 0, 4 and
    // 6.
    at += units + 1;
  }
  return runs;
}

}  // namespace varnock::audio::keying
