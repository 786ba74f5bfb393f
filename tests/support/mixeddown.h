// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The mixed-down signal of a known keying, built directly: for the tests of the stages
// that read the keying, without the spectrum, the tracker and the mixer in front of them.

#include "audio/common/decodertime.h"
#include "audio/track/mixedsignal.h"
#include "beaconsynth.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace varnock::testing {

struct MixedDownSettings {
  /// The tone's amplitude in the mixed-down signal (half the real tone's).
  double amplitude = 0.125;
  /// Per-sample noise variance of the mixed-down signal; 0: no noise.
  double noiseVariance = 0;
  /// What the tracker is said to have measured: the tone's squared amplitude (none: the
  /// true one) and the noise variance (none: the true one, or a small floor).
  std::optional<double> toldAmplitudeSquared;
  std::optional<double> toldNoiseVariance;
  double seconds = 0;  ///< how long (0: to the last element and a second more)
  /// The tone's gain at each time, on top of `amplitude` (none: 1): a fade.
  std::function<double(double seconds)> gain;
  /// Another station, keying its own elements at `offsetHz` from the tone.
  struct Station {
    double offsetHz = 200;
    double amplitude = 0.25;
    std::vector<synth::Element> elements;
  };
  std::optional<Station> station;
  unsigned seed = 1;
};

/// Each 2 ms chunk is the sum of its 16 samples of a tone of constant phase while the
/// key is down (the part of the chunk it is down for), plus complex Gaussian noise; one
/// track point a block says there is a tone at the level given.
inline audio::track::MixedSignal MixedDown(const std::vector<synth::Element> &elements,
                                           const MixedDownSettings &settings) {
  using namespace varnock::audio;
  using track::MixedSignal;
  using track::TrackPoint;
  double seconds = settings.seconds;
  if (seconds <= 0) seconds = (elements.empty() ? 0.0 : elements.back().endSeconds) + 1;
  const auto chunks = (long long)(ChunksOfSeconds(seconds));
  MixedSignal signal(seconds + 10);
  for (long long block = 0;
       BlockCentreSample(block) < SamplesOfChunks(double(chunks)) + BlockSamples; ++block) {
    TrackPoint point;
    point.block = block;
    point.centreSample = BlockCentreSample(block);
    point.tone = true;
    point.frequencyHz = 1000;
    point.strength = 10;
    point.toneAmplitudeSquared =
        settings.toldAmplitudeSquared.value_or(settings.amplitude * settings.amplitude);
    point.nearAmplitudeSquared = point.toneAmplitudeSquared;
    point.noiseVariance =
        settings.toldNoiseVariance.value_or(std::max(settings.noiseVariance, 1e-6));
    signal.addTrackPoint(point);
  }
  std::mt19937_64 random(settings.seed);
  std::normal_distribution<double> gauss(0, std::sqrt(settings.noiseVariance * ChunkSamples / 2));
  const std::complex<double> phase = std::polar(1.0, 0.7);
  std::vector<std::complex<double>> sums(std::size_t(chunks), 0.0);
  for (const synth::Element &element : elements) {
    const auto first = std::max(0LL, (long long)(ChunksOfSeconds(element.startSeconds)));
    for (long long m = first; m < chunks && SecondsOfChunks(double(m)) < element.endSeconds; ++m) {
      const double from = std::max(SecondsOfChunks(double(m)), element.startSeconds);
      const double to = std::min(SecondsOfChunks(double(m + 1)), element.endSeconds);
      const double gain = settings.gain ? settings.gain((from + to) / 2) : 1.0;
      if (to > from)
        sums[std::size_t(m)] +=
            (to - from) / ChunkSeconds * ChunkSamples * settings.amplitude * gain * phase;
    }
  }
  if (settings.station) {
    const double step = 2 * M_PI * settings.station->offsetHz / DecoderRateHz;
    for (const synth::Element &element : settings.station->elements) {
      const auto first = (long long)std::ceil(element.startSeconds * DecoderRateHz);
      for (auto n = first; double(n) < element.endSeconds * DecoderRateHz; ++n) {
        const auto m = std::size_t(n / ChunkSamples);
        if (m < sums.size()) sums[m] += std::polar(settings.station->amplitude, step * double(n));
      }
    }
  }
  for (std::complex<double> &sum : sums) {
    if (settings.noiseVariance > 0) sum += std::complex<double>(gauss(random), gauss(random));
  }
  signal.addChunks(sums);
  return signal;
}

/// The elements of `text` keyed at `wpm` with the beacon's gaps (or standard ones), from
/// `leadInSeconds` on.
inline synth::Pass KeyedText(const QString &text, double wpm,
                             synth::Spacing spacing = synth::Spacing::Wide,
                             double leadInSeconds = 1) {
  synth::PassSettings settings;
  settings.wpm = wpm;
  settings.spacing = spacing;
  settings.leadInSeconds = leadInSeconds;
  settings.leadOutSeconds = 1;
  return synth::RenderText(text, settings);
}

}  // namespace varnock::testing
