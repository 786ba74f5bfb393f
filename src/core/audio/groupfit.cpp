// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/groupfit.h"

#include "audio/anymorsefit.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace varnock::audio {

// Gives three grounds for doubting a group that was read: free Morse fits its stretch much better,
// the tracked pitch jumps near it, or a group beside it is broken. Each function works alone on
// what its caller passes.
float GroupFitShortfall(int stepsPerUnit, int fromStep, int toStep, float readScore,
                        const std::vector<std::vector<float>> &keyDownScores) {
  // The free fit starts with the stretch, so no run reaches back before it.
  AnyMorseFit any(stepsPerUnit);
  for (int step = fromStep; step <= toStep; ++step) {
    any.advance(keyDownScores[std::size_t(step)]);
  }
  // The fit counts steps from its own start: for steps 100 to 159 the last is 59.
  return any.bestUpTo(toStep - fromStep) - readScore;
}

bool PitchStepsWithin(const MixedSignal &signal, long long fromChunk, long long toChunk) {
  constexpr long long BlockChunks = BlockSamples / ChunkSamples;
  const long long first = std::max(signal.firstKept(), fromChunk - BlockChunks);
  const long long last = std::min(signal.available() - 1, toChunk + BlockChunks);
  std::optional<double> previousHz;
  for (long long chunk = first; chunk <= last; chunk += BlockChunks) {
    const TrackPoint &point = signal.trackAt(chunk);
    // The last pitch is kept across chunks without a tone, so a jump over a dropout still counts.
    if (!point.tone) continue;
    if (previousHz && std::abs(point.frequencyHz - *previousHz) > LargestPitchStepHz) return true;
    previousHz = point.frequencyHz;
  }
  return false;
}

void DoubtNeighboursOfBrokenGroups(std::span<GroupReading> groups, std::span<const bool> broken) {
  for (std::size_t g = 0; g < groups.size(); ++g) {
    // Only `broken` is read, so doubt spreads one group: with group 4 broken, 3 and 5 become
    // unreadable and 4 keeps its flag.
    const bool besideBroken = (g > 0 && broken[g - 1]) || (g + 1 < groups.size() && broken[g + 1]);
    if (besideBroken) groups[g].readable = false;
  }
}

}  // namespace varnock::audio
