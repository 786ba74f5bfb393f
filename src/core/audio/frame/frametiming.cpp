// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/frame/frametiming.h"

#include "audio/common/estimation.h"
#include "audio/keying/beaconslots.h"

#include <algorithm>
#include <vector>

namespace varnock::audio::frame {

namespace {

constexpr int Rounds = 3;

/// Where each character starts, in units from the first, with these gaps.
std::vector<double> placesInUnits(std::span<const keying::MorsePattern> patterns,
                                  std::span<const keying::CharSlot> slots, double charGapUnits,
                                  double wordGapUnits) {
  std::vector<double> places(patterns.size(), 0.0);
  for (std::size_t c = 1; c < patterns.size(); ++c) {
    const auto gap = slots[c - 1].gapAfter;
    places[c] = places[c - 1] + keying::PatternUnits(patterns[c - 1]) +
                (gap == keying::CharSlot::GapAfter::Word ? wordGapUnits : charGapUnits);
  }
  return places;
}

}  // namespace

FrameTiming MeasureFrameTiming(std::span<const keying::MorsePattern> patterns,
                               std::span<const double> startChunks,
                               std::span<const keying::CharSlot> slots, double charGapUnits,
                               double wordGapUnits) {
  FrameTiming timing;
  timing.charGapUnits = charGapUnits;
  timing.wordGapUnits = wordGapUnits;
  for (int round = 0; round < Rounds; ++round) {
    const std::vector<double> places =
        placesInUnits(patterns, slots, timing.charGapUnits, timing.wordGapUnits);
    LineSums line;
    for (std::size_t c = 0; c < places.size(); ++c) line.add(places[c], startChunks[c]);
    timing.unitChunks = line.slope();
    timing.originChunk = line.valueAtZero(timing.unitChunks);
    double charSum = 0, wordSum = 0;
    int charCount = 0, wordCount = 0;
    for (std::size_t c = 0; c + 1 < patterns.size(); ++c) {
      const double gap = (startChunks[c + 1] - startChunks[c]) / timing.unitChunks -
                         keying::PatternUnits(patterns[c]);
      if (slots[c].gapAfter == keying::CharSlot::GapAfter::Word) {
        wordSum += gap;
        ++wordCount;
      } else {
        charSum += gap;
        ++charCount;
      }
    }
    timing.charGapUnits = std::clamp(charSum / charCount, 2.5, 6.5);
    timing.wordGapUnits = std::clamp(wordSum / wordCount, 6.0, 11.0);
  }
  return timing;
}

}  // namespace varnock::audio::frame
