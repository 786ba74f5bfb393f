// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/frame/groupfit.h"

#include "audio/keying/anymorsefit.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace varnock::audio::frame {

float GroupFitShortfall(int stepsPerUnit, int fromStep, int toStep, float readScore,
                        const std::vector<std::vector<float>> &keyDownScores) {
  // The free fit starts with the stretch, so no run reaches back before it.
  keying::AnyMorseFit any(stepsPerUnit);
  for (int step = fromStep; step <= toStep; ++step) {
    any.advance(keyDownScores[std::size_t(step)]);
  }
  return any.bestUpTo(toStep - fromStep) - readScore;
}

namespace {
/// A block whose loudest hop stands this far above the noise (8 dB) shows the tone.
constexpr double ClearToneStrength = 5;
/// Clear blocks each side of a step that say where the tone was and went.
constexpr std::size_t SideBlocks = 3;
/// Doppler moves the beacon's tone by up to about 100 Hz a second near the middle of a
/// pass on 70 cm.
constexpr double SteepestDriftHzPerSecond = 100;
}  // namespace

bool PitchStepsWithin(const track::MixedSignal &signal, long long fromChunk, long long toChunk) {
  constexpr long long BlockChunks = BlockSamples / ChunkSamples;
  // A second either side too: the clear blocks around a step near an edge are enough to
  // tell it, and a group keyed within a second of a step may have lost an element to it.
  constexpr long long Margin = BlocksPerSecond * BlockChunks;
  const long long first = std::max(signal.firstKept(), fromChunk - Margin);
  const long long last = std::min(signal.available() - 1, toChunk + Margin);
  // Only a block that shows the tone clearly says where it is; in a gap between elements
  // the track's frequency is the noise's.
  struct Clear {
    long long chunk;
    double seconds, hz;
  };
  std::vector<Clear> clear;
  for (long long chunk = first; chunk <= last; chunk += BlockChunks) {
    const track::TrackPoint &point = signal.trackAt(chunk);
    if (point.tone && point.strength >= ClearToneStrength) {
      clear.push_back({chunk, SecondsOfSamples(point.centreSample), point.frequencyHz});
    }
  }
  // A step moves the tone for good: the clear blocks just after a place against those
  // just before it, each side by its median, so that a faint block measured off does
  // not count; a drift moves them apart by no more than its rate allows.
  const auto medianOf = [&](std::size_t from, std::size_t to) {
    std::vector<double> hz;
    for (std::size_t i = from; i < to; ++i) hz.push_back(clear[i].hz);
    std::nth_element(hz.begin(), hz.begin() + std::ptrdiff_t(hz.size() / 2), hz.end());
    return hz[hz.size() / 2];
  };
  for (std::size_t at = SideBlocks; at + SideBlocks <= clear.size(); ++at) {
    // A retune the baseband followed: the sound each side was mixed down at its own
    // pitch, and the blocks where the tone moved count as having none.
    if (signal.retunedWithin(clear[at - SideBlocks].chunk, clear[at + SideBlocks - 1].chunk)) {
      continue;
    }
    const double before = medianOf(at - SideBlocks, at);
    const double after = medianOf(at, at + SideBlocks);
    const double seconds = clear[at + SideBlocks - 1].seconds - clear[at - SideBlocks].seconds;
    if (std::abs(after - before) > LargestPitchStepHz + SteepestDriftHzPerSecond * seconds) {
      return true;
    }
  }
  return false;
}

void DoubtNeighboursOfBrokenGroups(std::span<GroupReading> groups, std::span<const bool> broken) {
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const bool besideBroken = (g > 0 && broken[g - 1]) || (g + 1 < groups.size() && broken[g + 1]);
    if (besideBroken) groups[g].readable = false;
  }
}

}  // namespace varnock::audio::frame
