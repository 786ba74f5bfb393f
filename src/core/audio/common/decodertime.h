// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The decoder's rate and every unit of time its stages count in, with the conversions
// between them. No stage works out another's geometry for itself.
//
//   sample   1/8000 s     the stream after the resampler
//   chunk    2 ms         16 samples: the pieces the mixed-down signal is summed in
//   hop      10 ms        80 samples, 5 chunks: one spectrum each, one phase turn each
//   block    100 ms       10 hops: one point of the tone's track each
//   step     1/6 or 1/4 unit: the grid the keying is read on
//   unit     a dit's length, 40 to 130 ms (30 to 9 WPM)
//   second   what comes out: times from the start of the input
//
// Sample, chunk, hop and block indices count from the start of the 8 kHz stream; chunk
// m covers samples 16m..16m+15.

#include <cmath>

namespace varnock::audio {

/// The rate everything after the resampler runs at. The beacon's tone lies between 300
/// and 2,500 Hz, well inside its 4 kHz.
inline constexpr int DecoderRateHz = 8000;

inline constexpr int ChunkSamples = 16;
inline constexpr double ChunkSeconds = double(ChunkSamples) / DecoderRateHz;

inline constexpr int HopSamples = 80;
inline constexpr int HopChunks = HopSamples / ChunkSamples;
/// The spectrum of hop h is taken over the 800 samples that end where the hop does.
inline constexpr int SpectrumWindowSamples = 800;

inline constexpr int BlockHops = 10;
inline constexpr int BlockSamples = BlockHops * HopSamples;
inline constexpr int BlocksPerSecond = DecoderRateHz / BlockSamples;

/// The grids the keying is read on: a frame at six steps a unit, the search for a
/// header (which only has to find it) at four.
inline constexpr int FrameStepsPerUnit = 6;
inline constexpr int SearchStepsPerUnit = 4;

/// Words a minute by the PARIS standard: a unit lasts 1.2 / WPM seconds.
inline constexpr double WpmUnitSeconds = 1.2;

static_assert(HopSamples % ChunkSamples == 0 && SpectrumWindowSamples == BlockSamples);

constexpr double SecondsOfSamples(double samples) { return samples / DecoderRateHz; }
constexpr double SecondsOfChunks(double chunks) { return chunks * ChunkSeconds; }
constexpr double ChunksOfSeconds(double seconds) { return seconds / ChunkSeconds; }
constexpr double SamplesOfChunks(double chunks) { return chunks * ChunkSamples; }

/// The centre of hop h's spectrum window, in samples.
constexpr long long HopCentreSample(long long hop) {
  return (hop + 1) * HopSamples - SpectrumWindowSamples / 2;
}

/// The centre of block b, in samples: the mean of its hops' window centres.
inline constexpr int BlockCentreOffset =
    HopSamples * (BlockHops + 1) / 2 - SpectrumWindowSamples / 2;  // 40
constexpr double BlockCentreSample(long long block) {
  return double(block) * BlockHops * HopSamples + BlockCentreOffset;
}
/// The block whose stretch (its centre ± half a block) holds the centre of chunk m.
inline long long BlockOfChunk(long long chunk) {
  const double sample = (double(chunk) + 0.5) * ChunkSamples;
  return (long long)std::floor((sample - BlockCentreOffset + BlockSamples / 2) / BlockSamples);
}
/// Whether a block lies wholly before a sample.
constexpr bool BlockEndsBefore(double blockCentreSample, double sample) {
  return blockCentreSample + BlockSamples / 2 < sample;
}

/// Words a minute for a unit, and back.
constexpr double WpmOfUnit(double unitSeconds) { return WpmUnitSeconds / unitSeconds; }

}  // namespace varnock::audio
