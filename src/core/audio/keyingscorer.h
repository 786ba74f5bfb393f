// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How strongly a stretch of the mixed-down signal says "key down".

#include "audio/baseband.h"

#include <cmath>
#include <utility>
#include <vector>

namespace varnock::audio {

/// Scores runs on a grid of steps laid over the mixed-down signal: step i ends at chunk
/// origin + i · chunksPerStep (rounded). A run's score is the log-likelihood ratio of
/// key-down against key-up, with the tone's phase unknown (a Rician against a Rayleigh
/// amplitude of the coherent sum). The sum is coherent over one unit at a time and the
/// units' scores add up: a dah summed whole would lose most of its weight to a tone that
/// is a few hertz off, and a dah would then look like dits.
class KeyingScorer {
 public:
  /// `stepsPerUnit`: the length of the coherent pieces.
  KeyingScorer(const Baseband &baseband, double originChunk, double chunksPerStep, int stepsPerUnit)
      : m_baseband(baseband),
        m_origin(originChunk),
        m_chunksPerStep(chunksPerStep),
        m_stepsPerUnit(stepsPerUnit) {}

  long long chunkOfStep(long long step) const {
    return std::llround(m_origin + double(step) * m_chunksPerStep);
  }
  /// Whether the signal up to the end of `step` has been mixed.
  bool available(long long step) const { return chunkOfStep(step) <= m_baseband.available(); }
  bool kept(long long step) const { return chunkOfStep(step) >= m_baseband.firstKept(); }

  /// The score of a key-down run over steps [fromStep, toStep): the step grid is the
  /// one the decoders advance on, so step i's run ends where step i ends.
  float keyDown(long long fromStep, long long toStep) const;

  /// The score a key-down run of `steps` steps would have with no noise at all: what a
  /// perfect copy of it is worth, at the current level.
  float expectedKeyDown(long long atStep, int steps) const;

  /// Multiplies the tone's squared amplitude from the tracker, once a decoded frame has
  /// measured it better.
  void setAmplitudeScale(double scale) { m_amplitudeScale = scale; }

  /// The tone's squared amplitude along the way, as (chunk, value) in the order of the
  /// chunks, instead of the tracker's: measured on a frame already read. Between the
  /// points it is interpolated, beyond them held.
  void setAmplitudeProfile(std::vector<std::pair<double, double>> profile) {
    m_profile = std::move(profile);
  }
  double originChunk() const { return m_origin; }
  double chunksPerStep() const { return m_chunksPerStep; }

 private:
  const Baseband &m_baseband;
  double m_origin;
  double m_chunksPerStep;
  int m_stepsPerUnit;
  double m_amplitudeScale = 1;
  std::vector<std::pair<double, double>> m_profile;

  double amplitudeSquaredAt(double chunk, const TrackPoint &track) const;
};

}  // namespace varnock::audio
