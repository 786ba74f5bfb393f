// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/frame/framelevel.h"

#include <algorithm>
#include <cmath>

namespace varnock::audio::frame {

namespace {

/// The time over which a frame's level is averaged: short against a fade.
constexpr double LevelSeconds = 1.5;
/// Every fourth element gives a point of the profile.
constexpr std::size_t ElementsPerPoint = 4;
/// The level where the tone may have faded: averaged over a fifth of a second, then the
/// lowest of it within 0.6 s.
constexpr double NearSeconds = 0.2;
constexpr double LowestWithinSeconds = 0.6;

struct Element {
  double chunk;
  double samples;
  double amplitudeSquared;  // noise removed; may be below zero for one element
};

/// Each unit of each key-down element, measured on its own.
std::vector<Element> unitsOfElements(const track::MixedSignal &signal,
                                     std::span<const keying::MorsePattern> patterns,
                                     std::span<const double> startChunks, double unitChunks) {
  // Sized once: a frame is measured twice each time it is read, and vectors grown step
  // by step would scatter the heap over hours of sound.
  std::size_t units = 0;
  for (const keying::MorsePattern pattern : patterns) {
    for (int e = 0; e < pattern.length; ++e) units += pattern.isDah(e) ? 3 : 1;
  }
  std::vector<Element> elements;
  elements.reserve(units);
  for (std::size_t c = 0; c < patterns.size(); ++c) {
    const keying::MorsePattern pattern = patterns[c];
    double offset = 0;
    for (int e = 0; e < pattern.length; ++e) {
      const double length = pattern.isDah(e) ? 3 : 1;
      for (double piece = 0; piece < length; ++piece) {
        const auto from = std::llround(startChunks[c] + (offset + piece) * unitChunks);
        const auto to = std::llround(startChunks[c] + (offset + piece + 1) * unitChunks);
        if (from < signal.firstKept() || to > signal.available() || to <= from) continue;
        const double samples = SamplesOfChunks(double(to - from));
        // Where a retune moved the tone, the sound says nothing of its level.
        if (signal.retunedWithin(from, to)) continue;
        const double noise = signal.trackAt((from + to) / 2).noiseVariance;
        const double power = std::norm(signal.sum(from, to));
        elements.push_back(
            {double(from + to) / 2, samples, (power - samples * noise) / (samples * samples)});
      }
      offset += length + 1;
    }
  }
  return elements;
}

/// The elements' level averaged with a Gaussian weight `levelSeconds` wide, at every
/// `every`-th element.
keying::LevelProfile smoothed(const std::vector<Element> &elements, double levelSeconds,
                              std::size_t every) {
  keying::LevelProfile profile;
  profile.reserve((elements.size() + every - 1) / every);
  const double spread = ChunksOfSeconds(levelSeconds);
  for (std::size_t e = 0; e < elements.size(); e += every) {
    double weight = 0, sum = 0;
    for (const Element &other : elements) {
      const double distance = (other.chunk - elements[e].chunk) / spread;
      if (std::abs(distance) > 3) continue;
      const double w = other.samples * std::exp(-0.5 * distance * distance);
      weight += w;
      sum += w * other.amplitudeSquared;
    }
    if (weight > 0) profile.push_back({elements[e].chunk, std::max(sum / weight, 0.0)});
  }
  return profile;
}

}  // namespace

keying::LevelProfile LevelAlongFrame(const track::MixedSignal &signal,
                                     std::span<const keying::MorsePattern> patterns,
                                     std::span<const double> startChunks, double unitChunks) {
  return smoothed(unitsOfElements(signal, patterns, startChunks, unitChunks), LevelSeconds,
                  ElementsPerPoint);
}

keying::LevelProfile NearLevel(const track::MixedSignal &signal,
                               std::span<const keying::MorsePattern> patterns,
                               std::span<const double> startChunks, double unitChunks) {
  return smoothed(unitsOfElements(signal, patterns, startChunks, unitChunks), NearSeconds, 1);
}

keying::LevelProfile LowestNearby(const keying::LevelProfile &near) {
  const double reach = ChunksOfSeconds(LowestWithinSeconds);
  keying::LevelProfile lowest;
  lowest.reserve(near.size());
  std::size_t first = 0;
  for (const auto &[chunk, level] : near) {
    while (near[first].chunk < chunk - reach) ++first;
    double low = level;
    for (std::size_t j = first; j < near.size() && near[j].chunk <= chunk + reach; ++j) {
      low = std::min(low, near[j].level);
    }
    lowest.push_back({chunk, low});
  }
  return lowest;
}

}  // namespace varnock::audio::frame
