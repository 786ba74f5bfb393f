// SPDX-License-Identifier: GPL-3.0-or-later
// The tone's level along a frame, measured on its elements: the keyed amplitude, with the
// noise's share taken out.
#include "audio/frame/framelevel.h"
#include "audio/keying/beaconslots.h"
#include "mixeddown.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace varnock;
using varnock::testing::MixedDown;
using varnock::testing::MixedDownSettings;

namespace {

const QString Words = QStringLiteral("BJ1SA XW XW AUV EBD NT4 6AU VEB DNT XW XW");

struct Read {
  std::vector<audio::keying::MorsePattern> patterns;
  std::vector<double> starts;
};

/// The characters of `Words` keyed at 15 WPM from 1 s, as a frame reader would have read
/// them.
Read readOf(const synth::Pass &pass) {
  Read read;
  std::size_t element = 0;
  for (QChar c : Words) {
    if (c == u' ') continue;
    read.patterns.push_back(*audio::keying::PatternOf(c));
    read.starts.push_back(audio::ChunksOfSeconds(pass.elements[element].startSeconds));
    element += read.patterns.back().length;
  }
  return read;
}

struct LevelCase {
  const char *name;
  double amplitude;
  double snrDb;  ///< above 90: no noise
  double tolerance;
};

class Level : public ::testing::TestWithParam<LevelCase> {};

TEST_P(Level, IsTheKeyedAmplitude) {
  const LevelCase &c = GetParam();
  const synth::Pass pass = varnock::testing::KeyedText(Words, 15);
  MixedDownSettings settings;
  settings.amplitude = c.amplitude;
  if (c.snrDb < 90) {
    settings.noiseVariance = 3.2 * c.amplitude * c.amplitude / std::pow(10, c.snrDb / 10);
  }
  settings.toldNoiseVariance = settings.noiseVariance;
  const Read read = readOf(pass);
  const auto profile = audio::frame::LevelAlongFrame(MixedDown(pass.elements, settings),
                                                     read.patterns, read.starts, 40);
  ASSERT_GT(profile.size(), 20u);
  for (std::size_t p = 0; p < profile.size(); ++p) {
    if (p > 0) {
      EXPECT_GT(profile[p].chunk, profile[p - 1].chunk);
    }
    EXPECT_NEAR(profile[p].level / (c.amplitude * c.amplitude), 1, c.tolerance) << p;
  }
}

void PrintTo(const LevelCase &c, std::ostream *out) { *out << c.name; }

const LevelCase LevelCases[] = {
    {"strong, no noise", 0.125, 99, 1e-9},
    {"weak, no noise", 0.001, 99, 1e-9},
    {"at 0 dB", 0.125, 0, 0.1},
    {"at -8 dB", 0.125, -8, 0.35},
};

INSTANTIATE_TEST_SUITE_P(LevelAlongFrame, Level, ::testing::ValuesIn(LevelCases),
                         varnock::testing::ByCaseName());

// Only what the signal still holds is measured: a frame whose start is gone is measured
// from what is left.
TEST(LevelAlongFrame, LeavesOutWhatIsNoLongerKept) {
  const synth::Pass pass = varnock::testing::KeyedText(Words, 15);
  audio::track::MixedSignal signal = MixedDown(pass.elements, {});
  const Read read = readOf(pass);
  const auto whole = audio::frame::LevelAlongFrame(signal, read.patterns, read.starts, 40);
  signal.discardBefore(5000);  // 10 s
  const auto rest = audio::frame::LevelAlongFrame(signal, read.patterns, read.starts, 40);
  ASSERT_FALSE(rest.empty());
  EXPECT_LT(rest.size(), whole.size());
  EXPECT_GE(rest.front().chunk, 5000);
}

// A null 1.6 s wide and 20 dB deep at 12 s: the frame's level holds across it, the near
// level follows it down, and the lowest nearby reaches it from 0.6 s away.
TEST(NearLevel, FollowsANullTheFrameLevelHolds) {
  const synth::Pass pass = varnock::testing::KeyedText(Words, 15);
  MixedDownSettings settings;
  settings.gain = [](double seconds) {
    const double from = std::abs(seconds - 12) / 0.8;
    return from >= 1 ? 1.0 : std::pow(10, -(0.5 + 0.5 * std::cos(M_PI * from)));
  };
  const audio::track::MixedSignal signal = MixedDown(pass.elements, settings);
  const Read read = readOf(pass);
  const auto held = audio::frame::LevelAlongFrame(signal, read.patterns, read.starts, 40);
  const auto near = audio::frame::NearLevel(signal, read.patterns, read.starts, 40);
  const auto lowest = audio::frame::LowestNearby(near);
  const double a2 = settings.amplitude * settings.amplitude;
  const auto at = [](const auto &profile, double seconds) {
    return audio::keying::LevelAt(profile, audio::ChunksOfSeconds(seconds));
  };
  EXPECT_GT(at(held, 12), 0.5 * a2);
  EXPECT_LT(at(near, 12), 0.15 * a2);
  EXPECT_NEAR(at(near, 9), a2, 0.1 * a2);
  EXPECT_NEAR(at(near, 15), a2, 0.1 * a2);
  // At 11.3 s, on the null's flank, the tone is still half as strong; 0.6 s on it is not.
  EXPECT_GT(at(near, 11.3), 0.4 * a2);
  EXPECT_LT(at(lowest, 11.3), 0.15 * a2);
  EXPECT_GT(at(lowest, 10.3), 0.7 * a2);
  EXPECT_GT(at(lowest, 13.7), 0.7 * a2);
}

}  // namespace
