// SPDX-License-Identifier: GPL-3.0-or-later
// The unit estimator: the speed from the timing of known keying, and a frame's measured
// timing taking over.
#include "audio/track/unitestimator.h"
#include "beaconsynth.h"
#include "mixeddown.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <random>

using namespace varnock;
using varnock::testing::ByCaseName;
using varnock::testing::MixedDown;
using varnock::testing::MixedDownSettings;

namespace {

synth::Pass frames(double wpm, synth::Spacing spacing, int count = 1) {
  std::mt19937_64 random(17);
  std::vector<QStringList> codes;
  for (int i = 0; i < count; ++i) codes.push_back(synth::RandomCodes(random));
  synth::PassSettings settings;
  settings.wpm = wpm;
  settings.spacing = spacing;
  return synth::RenderPass(codes, settings);
}

struct SpeedCase {
  const char *name;
  double wpm;
  synth::Spacing spacing;
  double snrDb;  ///< above 90: no noise
};

const SpeedCase SpeedCases[] = {
    {"10 WPM", 10, synth::Spacing::Wide, 99},
    {"15 WPM", 15, synth::Spacing::Wide, 99},
    {"18 WPM standard spacing", 18, synth::Spacing::Standard, 99},
    {"25 WPM", 25, synth::Spacing::Wide, 99},
    {"30 WPM", 30, synth::Spacing::Standard, 99},
    {"15 WPM at -6 dB", 15, synth::Spacing::Wide, -6},
    {"20 WPM at -10 dB", 20, synth::Spacing::Wide, -10},
};

void PrintTo(const SpeedCase &c, std::ostream *out) { *out << c.name; }

class Speed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(Speed, IsTheKeyedOne) {
  const SpeedCase &c = GetParam();
  const synth::Pass pass = frames(c.wpm, c.spacing, c.wpm > 20 ? 2 : 1);
  MixedDownSettings settings;
  if (c.snrDb < 90) settings.noiseVariance = 3.2 * 0.125 * 0.125 / std::pow(10, c.snrDb / 10);
  audio::track::UnitEstimator units;
  units.advance(MixedDown(pass.elements, settings));
  const std::optional<double> unit = units.timing().unitSeconds;
  ASSERT_TRUE(unit.has_value());
  EXPECT_NEAR(audio::WpmOfUnit(*unit), c.wpm, 0.2);
}

INSTANTIATE_TEST_SUITE_P(UnitEstimator, Speed, ::testing::ValuesIn(SpeedCases), ByCaseName());

// Twenty seconds of keying before the first estimate; at the end of a shorter recording,
// five are enough.
TEST(UnitEstimator, WaitsForEnoughKeyingUnlessTheStreamEnds) {
  const synth::Pass pass = frames(15, synth::Spacing::Wide);
  MixedDownSettings settings;
  settings.seconds = 12;
  audio::track::UnitEstimator units;
  units.advance(MixedDown(pass.elements, settings));
  EXPECT_FALSE(units.timing().unitSeconds.has_value());
  units.finish();
  ASSERT_TRUE(units.timing().unitSeconds.has_value());
  EXPECT_NEAR(audio::WpmOfUnit(*units.timing().unitSeconds), 15, 0.5);
}

// Digital silence has no timing at all: no speed, rather than the slowest one.
TEST(UnitEstimator, FindsNoSpeedInSilence) {
  audio::track::UnitEstimator units;
  MixedDownSettings settings;
  settings.seconds = 40;
  units.advance(MixedDown({}, settings));
  units.finish();
  EXPECT_FALSE(units.timing().unitSeconds.has_value());
}

// A frame read whole measured the timing better: its word gap at once, and its unit
// when it is surer than even.
TEST(UnitEstimator, TakesTheTimingAFrameMeasured) {
  const synth::Pass pass = frames(15, synth::Spacing::Wide);
  audio::track::UnitEstimator units;
  units.advance(MixedDown(pass.elements, {}));
  const std::optional<double> estimate = units.timing().unitSeconds;
  ASSERT_TRUE(estimate.has_value());
  EXPECT_EQ(units.timing().wordGapUnits, 9);

  units.useFrameTiming(0.0812, 7.2, 0.4);
  EXPECT_EQ(units.timing().unitSeconds, estimate);
  EXPECT_EQ(units.timing().wordGapUnits, 7.2);
  units.useFrameTiming(0.0805, 8.9, 0.9);
  EXPECT_EQ(units.timing().unitSeconds, 0.0805);
  EXPECT_EQ(units.timing().wordGapUnits, 8.9);
}

}  // namespace
