// SPDX-License-Identifier: GPL-3.0-or-later
// Where a retune lies in the sound: from the key-downs heard at either pitch, with the
// glide between them wholly within where the tone moved.
#include "audio/track/retuneplace.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <numbers>
#include <optional>
#include <random>
#include <utility>
#include <vector>

using namespace varnock;

namespace {

constexpr double OldHz = 1200, NewHz = 850, Rate = 8000;
// The tone's amplitude 0.25 at +3 dB in 2,500 Hz: the noise's variance a sample, over the
// 4,000 Hz the samples hold, and as the mixed-down noise the tracker measures.
constexpr double ToneAmplitude = 0.25;
const double NoiseVariance = ToneAmplitude * ToneAmplitude / 2 / std::pow(10, 0.3) * 4000 / 2500;

/// Two seconds of a tone keyed over `keyDowns` (seconds), at the old pitch until the glide
/// starts, sliding linearly to the new one until it ends, in noise.
std::deque<float> keyedAcrossAGlide(const std::vector<std::pair<double, double>> &keyDowns,
                                    double glideFrom, double glideTo) {
  std::mt19937_64 random(7);
  std::normal_distribution<double> noise(0, std::sqrt(NoiseVariance));
  std::deque<float> samples;
  double phase = 0;
  for (int n = 0; n < 2 * int(Rate); ++n) {
    const double t = n / Rate;
    const double share = std::clamp((t - glideFrom) / (glideTo - glideFrom), 0.0, 1.0);
    phase += 2 * std::numbers::pi * (OldHz + share * (NewHz - OldHz)) / Rate;
    bool down = false;
    for (const auto &[from, to] : keyDowns) down = down || (t >= from && t < to);
    samples.push_back(float((down ? ToneAmplitude * std::cos(phase) : 0.0) + noise(random)));
  }
  return samples;
}

struct PlaceCase {
  const char *name;
  std::vector<std::pair<double, double>> keyDowns;
  double glideFrom, glideTo;
  double firstSeconds = 0;      // the first sample waiting
  double lastHeardSeconds = 0;  // the block the tone was last heard in
  double untilSeconds = 2;
  std::optional<std::pair<double, double>> switchWithin;  // none: no place yet
  double longestMoving = 0;  // seconds: the gap around the glide, and the edges
};

const PlaceCase PlaceCases[] = {
    {"glide in a gap", {{0.5, 0.74}, {1.2, 1.44}}, 0.9, 1.05, 0, 0, 2, {{0.74, 1.2}}, 0.7},
    {"glide inside a dah", {{0.5, 1.3}}, 0.8, 0.95, 0, 0, 2, {{0.75, 0.95}}, 0.5},
    {"nothing yet at the new pitch", {{0.5, 0.74}, {1.6, 1.84}}, 0.9, 1.05, 0, 0, 1.5, {}, 0},
    {"sound mixed past the tone last heard",
     {{0.2, 0.4}, {1.2, 1.44}},
     0.9,
     1.05,
     0.6,
     0.2,
     2,
     {{0.6, 1.2}},
     1.15},
};

void PrintTo(const PlaceCase &c, std::ostream *out) { *out << c.name; }

class Place : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Place, HoldsTheGlide) {
  const PlaceCase &c = GetParam();
  std::deque<float> samples = keyedAcrossAGlide(c.keyDowns, c.glideFrom, c.glideTo);
  samples.erase(samples.begin(), samples.begin() + std::ptrdiff_t(c.firstSeconds * Rate));
  const std::optional<audio::track::RetunePlace> place =
      audio::track::PlaceRetune(samples, c.firstSeconds * Rate, c.lastHeardSeconds * Rate, OldHz,
                                NewHz, c.untilSeconds * Rate, NoiseVariance);
  ASSERT_EQ(place.has_value(), c.switchWithin.has_value());
  if (!place) return;
  const double switchSeconds = place->switchSample / Rate;
  EXPECT_GE(switchSeconds, c.switchWithin->first - 0.011);
  EXPECT_LE(switchSeconds, c.switchWithin->second + 0.011);
  // The glide lies wholly where the tone moved, and so does the sound mixed before it
  // was placed; not much more than the gap around the glide does.
  const double from = place->movingFrom / Rate, to = place->movingTo / Rate;
  EXPECT_LE(from, std::min(c.glideFrom, c.lastHeardSeconds > 0 ? c.lastHeardSeconds : 2.0));
  EXPECT_GE(to, c.glideTo);
  EXPECT_LT(to - from, c.longestMoving);
}

INSTANTIATE_TEST_SUITE_P(RetunePlace, Place, ::testing::ValuesIn(PlaceCases),
                         varnock::testing::ByCaseName());

}  // namespace
