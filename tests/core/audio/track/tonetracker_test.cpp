// SPDX-License-Identifier: GPL-3.0-or-later
// The tone tracker: the pitch of a keyed tone as it drifts, after it jumps, and where it
// is told to listen; its level and noise.
#include "audio/track/tonetracker.h"
#include "audio/band/spectrogram.h"
#include "beaconsynth.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

using namespace varnock;
using varnock::testing::ByCaseName;

namespace {

std::vector<audio::track::TrackPoint> track(const std::vector<float> &samples,
                                            std::optional<double> listenHz = std::nullopt) {
  audio::band::Spectrogram spectrogram;
  audio::track::ToneTracker tracker(spectrogram.windowSum(), spectrogram.windowEnergy());
  tracker.setListenFrequency(listenHz);
  std::vector<audio::track::TrackPoint> points;
  spectrogram.feed(samples, [&](std::span<const float> power, long long) {
    if (auto point = tracker.addHop(power)) points.push_back(*point);
  });
  for (const audio::track::TrackPoint &point : tracker.finish()) points.push_back(point);
  return points;
}

double secondsOf(const audio::track::TrackPoint &point) { return point.centreSample / 8000; }

/// How long the key was down in the 100 ms around a block's centre, in seconds.
double keyDownAround(const audio::track::TrackPoint &point,
                     const std::vector<synth::Element> &elements) {
  const double from = secondsOf(point) - 0.05, to = secondsOf(point) + 0.05;
  double down = 0;
  for (const synth::Element &element : elements) {
    down += std::max(0.0, std::min(to, element.endSeconds) - std::max(from, element.startSeconds));
  }
  return down;
}

const QString Text = QStringLiteral("BJ1SA XW XW AUV EBD NT4 6AU VEB DNT 46A XW XW");

struct DriftCase {
  const char *name;
  double startHz;
  double driftHzPerSecond;
  double snrDb;
  double toleranceHz;
  double share = 1;  ///< of the blocks with a key-down, within the tolerance
  double fadingDepthDb = 0;
};

const DriftCase DriftCases[] = {
    {"steady", 800, 0, 0, 2},
    {"steady and weak", 1530, 0, -8, 6},
    {"drifting up 20 Hz/s", 600, 20, 0, 5},
    {"drifting down 40 Hz/s", 2300, -40, 0, 8},
    // In the deepest fades the track loses the tone for a moment.
    {"drifting and fading", 1000, -20, -3, 6, 0.85, 10},
};

void PrintTo(const DriftCase &c, std::ostream *out) { *out << c.name; }

class Drift : public ::testing::TestWithParam<DriftCase> {};

// While the beacon keys, the tone is followed all along, and each block that holds a
// good part of a key-down has the tone's pitch within a few hertz. (In the gaps the
// pitch is what the noise around the track makes of it.)
TEST_P(Drift, FollowsThePitch) {
  const DriftCase &c = GetParam();
  synth::PassSettings settings;
  settings.pitchHz = c.startHz;
  settings.driftHzPerSecond = c.driftHzPerSecond;
  settings.snrDb = c.snrDb;
  settings.fadingDepthDb = c.fadingDepthDb;
  settings.seed = 5;
  const synth::Pass pass = synth::RenderText(Text, settings);
  const std::vector<audio::track::TrackPoint> points = track(pass.samples);
  const double first = pass.elements.front().startSeconds + 1;
  const double last = pass.elements.back().endSeconds;
  int keyed = 0, within = 0;
  double worst = 0;
  for (const audio::track::TrackPoint &point : points) {
    const double t = secondsOf(point);
    if (t < first || t > last) continue;
    ASSERT_TRUE(point.tone) << "at " << t << " s";
    if (keyDownAround(point, pass.elements) < 0.05) continue;
    const double error = std::abs(point.frequencyHz - (c.startHz + c.driftHzPerSecond * t));
    worst = std::max(worst, error);
    within += error < c.toleranceHz;
    ++keyed;
  }
  EXPECT_GT(keyed, 100);
  EXPECT_GE(double(within) / keyed, c.share) << "worst " << worst << " Hz";
}

INSTANTIATE_TEST_SUITE_P(ToneTracker, Drift, ::testing::ValuesIn(DriftCases), ByCaseName());

// The tone jumps 600 Hz between two words: within two seconds of the first key-down
// there it is followed, and every keyed block on either side of the step has the pitch of
// its side.
TEST(ToneTracker, FollowsAStepInPitch) {
  synth::PassSettings settings;
  settings.snrDb = 0;
  settings.pitchHz = 800;
  settings.leadOutSeconds = 0;
  synth::Pass before = synth::RenderText(Text, settings);
  settings.pitchHz = 1400;
  settings.leadInSeconds = 0.6;
  settings.leadOutSeconds = 2;
  settings.seed = 2;
  const synth::Pass after = synth::RenderText(Text, settings);
  const double stepSeconds = double(before.samples.size()) / 8000;
  std::vector<synth::Element> elements = before.elements;
  for (const synth::Element &element : after.elements) {
    elements.push_back({element.startSeconds + stepSeconds, element.endSeconds + stepSeconds});
  }
  before.samples.insert(before.samples.end(), after.samples.begin(), after.samples.end());

  std::optional<double> followed;
  for (const audio::track::TrackPoint &point : track(before.samples)) {
    const double t = secondsOf(point);
    if (t > stepSeconds && !followed && point.tone && std::abs(point.frequencyHz - 1400) < 3) {
      followed = t;
    }
    if (t < 3 || keyDownAround(point, elements) < 0.05) continue;
    if (t < stepSeconds) {
      EXPECT_NEAR(point.frequencyHz, 800, 3) << t;
    }
    if (t > stepSeconds + 2) {
      EXPECT_NEAR(point.frequencyHz, 1400, 3) << t;
    }
  }
  ASSERT_TRUE(followed.has_value());
  EXPECT_LT(*followed, stepSeconds + 0.6 + 2);
}

// A steady carrier 6 dB stronger than the beacon: where the listener clicked, the
// beacon is followed all the same.
TEST(ToneTracker, ListensWhereItIsTold) {
  synth::PassSettings settings;
  settings.snrDb = 3;
  settings.pitchHz = 700;
  settings.interferers.push_back({1500, 6, false});
  const synth::Pass pass = synth::RenderText(Text, settings);
  const auto middle = [](const std::vector<audio::track::TrackPoint> &points) {
    return points[points.size() / 2];
  };
  EXPECT_NEAR(middle(track(pass.samples)).frequencyHz, 1500, 3);
  EXPECT_NEAR(middle(track(pass.samples, 700)).frequencyHz, 700, 3);
}

// Another station keying 200 Hz from the beacon and 6 dB stronger, or a carrier there 12
// dB stronger: told the beacon's pitch, the tracker never follows anything outside the
// band around it, however strong.
TEST(ToneTracker, NothingOutsideTheBandListenedToIsFollowed) {
  for (const synth::Interferer other :
       {synth::Interferer{900, 6, true}, synth::Interferer{900, 12, false},
        synth::Interferer{500, 12, false}}) {
    synth::PassSettings settings;
    settings.snrDb = 0;
    settings.pitchHz = 700;
    settings.interferers.push_back(other);
    const synth::Pass pass = synth::RenderText(Text, settings);
    int followed = 0;
    for (const audio::track::TrackPoint &point : track(pass.samples, 700)) {
      if (!point.tone) continue;
      EXPECT_LE(std::abs(point.frequencyHz - 700), audio::track::ToneTracker::ListenHalfWidthHz)
          << other.frequencyHz << " Hz at " << secondsOf(point) << " s";
      followed += std::abs(point.frequencyHz - 700) < 5;
    }
    EXPECT_GT(followed, 0) << other.frequencyHz;
  }
}

// The level and the noise it measures give the SNR the synthesiser was set to.
TEST(ToneTracker, MeasuresLevelAndNoise) {
  for (const double snrDb : {6.0, 0.0, -6.0, -10.0}) {
    synth::PassSettings settings;
    settings.snrDb = snrDb;
    settings.pitchHz = 1200;
    const synth::Pass pass = synth::RenderText(Text, settings);
    const std::vector<audio::track::TrackPoint> points = track(pass.samples);
    const audio::track::TrackPoint point = points[std::size_t(pass.samples.size() / 1600)];
    ASSERT_TRUE(point.tone);
    // With no fade, the keying is read at that level all along, however weak the tone.
    for (const audio::track::TrackPoint &p : points) {
      if (p.tone && secondsOf(p) > 5 && secondsOf(p) < pass.elements.back().endSeconds) {
        EXPECT_EQ(p.nearAmplitudeSquared, p.toneAmplitudeSquared)
            << snrDb << " dB, " << secondsOf(p);
      }
    }
    // The tone's amplitude in the mixed-down signal is half the synthesiser's 0.25.
    EXPECT_NEAR(10 * std::log10(point.toneAmplitudeSquared / (0.125 * 0.125)), 0, 1) << snrDb;
    EXPECT_NEAR(10 * std::log10(3.2 * point.toneAmplitudeSquared / point.noiseVariance), snrDb,
                1.5);
  }
}

// Nulls 20 dB deep and 1.6 s wide every 4 s, as a spinning satellite's antenna cuts: the
// level over seconds rides over them, the near level follows them down and back, and
// away from them it is that level.
TEST(ToneTracker, NearLevelFollowsSlowNulls) {
  synth::PassSettings settings;
  settings.snrDb = 10;
  settings.pitchHz = 1200;
  settings.spinFading = {4, 1.6, 20, 0};
  const synth::Pass pass = synth::RenderText(Text, settings);
  const std::vector<audio::track::TrackPoint> points = track(pass.samples);
  const auto deepestWithin = [&pass](double from, double to) {
    double deepest = 0;
    for (double t = from; t <= to; t += 0.01)
      deepest = std::min(deepest, synth::SpinGainDb(pass, t));
    return deepest;
  };
  int inNulls = 0, clear = 0;
  for (const audio::track::TrackPoint &point : points) {
    const double t = secondsOf(point);
    if (!point.tone || t < 5 || t > pass.elements.back().endSeconds - 1) continue;
    const double nearDb = 10 * std::log10(point.nearAmplitudeSquared / (0.125 * 0.125));
    if (deepestWithin(t - 1.5, t + 1) > -1) {
      EXPECT_EQ(point.nearAmplitudeSquared, point.toneAmplitudeSquared) << t;
      ++clear;
    } else if (synth::SpinGainDb(pass, t) < -15 && keyDownAround(point, pass.elements) > 0) {
      // Around a null's middle: within a few decibels, leaning towards the loud side.
      EXPECT_LT(nearDb, -8) << t;
      EXPECT_GT(nearDb, synth::SpinGainDb(pass, t) - 3) << t;
      ++inNulls;
    }
  }
  EXPECT_GT(inNulls, 10);
  EXPECT_GT(clear, 10);
}

// In noise alone it settles on "no tone" within a few seconds; what it follows before
// that measures far below any beacon it could read.
TEST(ToneTracker, SettlesOnNoToneInNoise) {
  synth::PassSettings settings;
  settings.snrDb = 0;
  const std::vector<float> noise = synth::RenderNoise(20, settings);
  const std::vector<audio::track::TrackPoint> points = track(noise);
  ASSERT_EQ(points.size(), 200u);  // one a block, the last ones at the end
  for (std::size_t b = 0; b < points.size(); ++b) {
    EXPECT_EQ(points[b].block, (long long)b);
    EXPECT_EQ(points[b].centreSample, 800.0 * double(b) + 40);
    if (b >= 50) {
      EXPECT_FALSE(points[b].tone) << b;
    }
    if (points[b].tone) {
      EXPECT_LT(10 * std::log10(3.2 * points[b].toneAmplitudeSquared / points[b].noiseVariance),
                -12)
          << b;
    }
  }
}

}  // namespace
