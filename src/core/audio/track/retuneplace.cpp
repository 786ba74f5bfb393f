// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/track/retuneplace.h"

#include "audio/common/decodertime.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace varnock::audio::track {

namespace {
constexpr double TwoPi = 2 * std::numbers::pi;
constexpr int PairSamples = HopChunks * ChunkSamples;  // 10 ms
// A 10 ms sum counts as key-down when it holds this many times the noise's energy; noise
// alone reaches it once in 400 sums, two in a row once in 160,000.
constexpr double DetectionShare = 6;
// A 10 ms sum hears the tone up to 50 Hz off, which a glide covers in up to 75 ms, while
// the keying read over a whole unit loses it: the tone moved for that much longer each
// side.
constexpr double GlideEdgeSamples = 0.1 * DecoderRateHz;
}  // namespace

std::optional<RetunePlace> PlaceRetune(const std::deque<float> &waiting, double firstSample,
                                       double lastHeardSample, double oldHz, double newHz,
                                       double untilSample, double noiseVariance) {
  // The 10 ms sums of the waiting sound mixed down at either pitch, each told as key-down
  // when it holds DetectionShare times the noise's energy, and with its neighbour.
  const double from = firstSample;
  const auto pairs = (long long)std::min((untilSample - from) / PairSamples,
                                         double((long long)waiting.size() / PairSamples));
  if (pairs < 2 || noiseVariance <= 0) return std::nullopt;
  const double threshold = DetectionShare * PairSamples * noiseVariance;
  std::vector<bool> atOld(static_cast<std::size_t>(pairs)), atNew(static_cast<std::size_t>(pairs));
  const std::complex<double> stepOld = std::polar(1.0, -TwoPi * oldHz / DecoderRateHz);
  const std::complex<double> stepNew = std::polar(1.0, -TwoPi * newHz / DecoderRateHz);
  for (long long p = 0; p < pairs; ++p) {
    std::complex<double> sumOld, sumNew;
    std::complex<double> oscillatorOld = 1, oscillatorNew = 1;
    for (long long k = p * PairSamples; k < (p + 1) * PairSamples; ++k) {
      const double x = waiting[std::size_t(k)];
      sumOld += x * oscillatorOld;
      sumNew += x * oscillatorNew;
      oscillatorOld *= stepOld;
      oscillatorNew *= stepNew;
    }
    atOld[std::size_t(p)] = std::norm(sumOld) > threshold;
    atNew[std::size_t(p)] = std::norm(sumNew) > threshold;
  }
  const auto heard = [&](const std::vector<bool> &at, long long p) {
    return at[std::size_t(p)] && at[std::size_t(p + 1)];
  };
  // The tone was at the old pitch up to the last key-down heard there, and at the new
  // from the first heard there after it; it moved in between.
  long long lastOld = -1;
  for (long long p = 0; p + 1 < pairs; ++p) {
    if (heard(atOld, p)) lastOld = p + 1;
  }
  long long firstNew = -1;
  for (long long p = lastOld + 1; p + 1 < pairs && firstNew < 0; ++p) {
    if (heard(atNew, p)) firstNew = p;
  }
  if (firstNew < 0) return std::nullopt;
  // Key-down at the new pitch before the last at the old one: the two do not tell a
  // retune apart, and everything waiting is where the tone moved.
  bool crossed = false;
  for (long long p = 0; p + 1 < lastOld; ++p) crossed = crossed || heard(atNew, p);
  RetunePlace place;
  place.switchSample = from + double(crossed ? 0 : lastOld + 1) * PairSamples;
  place.movingFrom = place.switchSample - GlideEdgeSamples;
  place.movingTo = from + double(firstNew) * PairSamples + GlideEdgeSamples;
  // Sound mixed while it waited too long (a fade, the key up for seconds) was mixed at
  // the old pitch wherever the tone was: from the tone last heard on, all of it is where
  // the tone moved.
  if (from > lastHeardSample + PairSamples) {
    place.movingFrom = std::min(place.movingFrom, lastHeardSample);
  }
  return place;
}

}  // namespace varnock::audio::track
