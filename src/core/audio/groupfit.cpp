// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/groupfit.h"

#include "audio/anymorsefit.h"

namespace varnock::audio {

float GroupFitShortfall(int stepsPerUnit, int fromStep, int toStep, float readScore,
                        const std::vector<std::vector<float>> &keyDownScores) {
  // The free fit starts with the stretch, so no run reaches back before it.
  AnyMorseFit any(stepsPerUnit);
  for (int step = fromStep; step <= toStep; ++step) {
    any.advance(keyDownScores[std::size_t(step)]);
  }
  return any.bestUpTo(toStep - fromStep) - readScore;
}

void DoubtNeighboursOfBrokenGroups(std::span<GroupReading> groups) {
  std::vector<bool> broken;
  for (const GroupReading &group : groups) {
    broken.push_back(group.fitShortfall > BrokenKeyingShortfall);
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const bool besideBroken = (g > 0 && broken[g - 1]) || (g + 1 < groups.size() && broken[g + 1]);
    if (besideBroken) groups[g].readable = false;
  }
}

}  // namespace varnock::audio
