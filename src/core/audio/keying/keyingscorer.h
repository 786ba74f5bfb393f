// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How strongly a stretch of the mixed-down signal says "key down".

#include "audio/keying/levelprofile.h"
#include "audio/track/mixedsignal.h"

#include <cmath>
#include <utility>
#include <vector>

namespace varnock::audio::keying {

/// Scores runs on a grid of steps laid over the mixed-down signal: step i ends at chunk
/// origin + i · chunksPerStep (rounded). A run's score is the log-likelihood ratio of
/// key-down against key-up, with the tone's phase unknown (a Rician against a Rayleigh
/// amplitude of the coherent sum). The sum is coherent over one unit at a time and the
/// units' scores add up: a dah summed whole would lose most of its weight to a tone that
/// is a few hertz off, and a dah would then look like dits.
class KeyingScorer {
 public:
  /// `originChunk`: where step 0 ends; `chunksPerStep`: the grid (a unit over
  /// `stepsPerUnit`, 4 or 6), `stepsPerUnit` also the length of the coherent pieces.
  KeyingScorer(double originChunk, double chunksPerStep, int stepsPerUnit);

  long long chunkOfStep(long long step) const {
    return std::llround(m_origin + double(step) * m_chunksPerStep);
  }
  /// Whether the signal up to the end of `step` has come.
  bool available(const track::MixedSignal &signal, long long step) const {
    return chunkOfStep(step) <= signal.available();
  }

  /// The score of a key-down run over steps [fromStep, toStep): the step grid is the
  /// one the searches advance on, so step i's run ends where step i ends.
  float keyDown(const track::MixedSignal &signal, long long fromStep, long long toStep) const;

  /// The scores of the key-down runs ending at `step`, for the lengths a dit or a dah
  /// may have (KeyDownLengths; the others are left as they are): scores[d] for the run
  /// of d steps. `scores` must hold longestKeyDown() + 1 values or more.
  void scoreRunsEndingAt(const track::MixedSignal &signal, long long step,
                         std::vector<float> &scores) const;

  /// The score a key-down run of `steps` steps would have with no noise at all: what a
  /// perfect copy of it is worth, at the level at `atStep`.
  float expectedKeyDown(const track::MixedSignal &signal, long long atStep, int steps) const;

  /// The tone's squared amplitude along the way, instead of the tracker's
  /// (TrackPoint::nearAmplitudeSquared): measured on a frame already read. Between the
  /// points it is interpolated, beyond them held.
  void setAmplitudeProfile(LevelProfile profile) { m_profile = std::move(profile); }
  /// Stretches of chunks, in order, where nothing is heard either way, as where a retune
  /// moved the tone: the fades a frame's sound shows (FindFades).
  void setUnheard(std::vector<std::pair<long long, long long>> spans) {
    m_unheard = std::move(spans);
  }
  /// The lowest the tone's squared amplitude may have been along the way
  /// (LowestNearby). Where a fade took the tone, an element keyed in it
  /// is weak or gone: where this lies below half the level and the tone at its level
  /// stands clear of the noise, a key-down is scored as equally likely at the level, at
  /// this lowest one, and, below a tenth of the level, not heard at all, so that a weak
  /// or missing element says little against it.
  void setLowestProfile(LevelProfile profile) { m_lowest = std::move(profile); }
  /// Whether the lowest level the tone may have had (setLowestProfile) lies below the
  /// share of its level where a key-down is scored as possibly faded, anywhere in chunks
  /// [fromChunk, toChunk) where the tone at its level stands clear of the noise (`signal`
  /// says the noise).
  bool fadedWithin(const track::MixedSignal &signal, long long fromChunk, long long toChunk) const;
  double originChunk() const { return m_origin; }
  double chunksPerStep() const { return m_chunksPerStep; }
  int stepsPerUnit() const { return m_stepsPerUnit; }

 private:
  double amplitudeSquaredAt(double chunk, const track::TrackPoint &track) const;

  double m_origin;
  double m_chunksPerStep;
  int m_stepsPerUnit;
  std::vector<int> m_keyDownLengths;
  LevelProfile m_profile;
  LevelProfile m_lowest;
  std::vector<std::pair<long long, long long>> m_unheard;
};

}  // namespace varnock::audio::keying
