// SPDX-License-Identifier: GPL-3.0-or-later
// The keying scorer: how strongly a run says "key down", against the known answer for a
// dah and for silence.
#include "audio/keying/keyingscorer.h"
#include "audio/keying/grammarsearch.h"
#include "mixeddown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace varnock;
using varnock::testing::MixedDown;
using varnock::testing::MixedDownSettings;

namespace {

/// A dah at 15 WPM from 1.0 s to 1.24 s: chunks 500 to 620. On a grid of six steps a
/// unit from chunk 500, it is steps 0 to 18.
class Dah : public ::testing::Test {
 protected:
  Dah()
      : signal(
            MixedDown(varnock::testing::KeyedText(QStringLiteral("T"), 15).elements, settings())) {}
  static MixedDownSettings settings() {
    MixedDownSettings settings;
    settings.toldNoiseVariance = 0.125 * 0.125 * 4;  // SNR 10·log(3.2 / 4): −1 dB
    return settings;
  }
  // Each unit of 640 samples on its own: −L·A²/N + log I0(2·A·|sum|/N).
  static double unitScore(double magnitude) { return partScore(640, magnitude); }
  // The same for a part of a unit, `samples` long.
  static double partScore(double samples, double magnitude) {
    const double a2 = 0.125 * 0.125, noise = 4 * a2;
    return -samples * a2 / noise + std::log(std::cyl_bessel_i(0.0, 2 * 0.125 * magnitude / noise));
  }
  audio::track::MixedSignal signal;
  audio::keying::KeyingScorer scorer{500, 40.0 / 6, 6};
};

TEST_F(Dah, ScoresItAsThreeUnitsOfTone) {
  EXPECT_EQ(scorer.chunkOfStep(0), 500);
  EXPECT_EQ(scorer.chunkOfStep(18), 620);
  const double expected = 3 * unitScore(640 * 0.125);
  EXPECT_NEAR(scorer.keyDown(signal, 0, 18), expected, 1e-3 * expected);
  // What a perfect dah is worth at this level: this one.
  EXPECT_NEAR(scorer.expectedKeyDown(signal, 18, 18), expected, 1e-3 * expected);
}

TEST_F(Dah, ScoresSilenceAgainstIt) {
  EXPECT_NEAR(scorer.keyDown(signal, -36, -18), 3 * unitScore(0), 1e-3);
  // A unit before the dah and its first: one unit of silence and one of tone, each
  // scored on its own.
  const float straddling = scorer.keyDown(signal, -6, 6);
  EXPECT_NEAR(straddling, unitScore(0) + unitScore(640 * 0.125), 1e-2);
  EXPECT_LT(straddling, scorer.keyDown(signal, 0, 12));
}

// Where a retune moved the tone, or a fade took it, the sound says nothing either way;
// the rest of a unit that reaches into it is heard as ever. Were the whole unit dropped,
// a reading could claim a key-down over silence, or a gap over tone, and pay nothing for
// it.
class DahNotHeardEverywhere : public Dah, public ::testing::WithParamInterface<bool> {
 protected:
  /// Chunks [from, to) not heard: a retune the mixer marked, or a fade (the spans a
  /// scorer is told of come all at once, in order).
  void leaveUnheard(long long from, long long to) {
    if (!GetParam()) {
      signal.markRetune(from, to);
      return;
    }
    fades.emplace_back(from, to);
    std::sort(fades.begin(), fades.end());
    scorer.setUnheard(fades);
  }
  std::vector<std::pair<long long, long long>> fades;
};

TEST_P(DahNotHeardEverywhere, HearsWhatLiesAround) {
  // Within the dah's last unit, chunks 580 to 620: 15 chunks before, 20 after.
  leaveUnheard(595, 600);
  const double unit = unitScore(640 * 0.125);
  const double around = partScore(240, 240 * 0.125) + partScore(320, 320 * 0.125);
  EXPECT_NEAR(scorer.keyDown(signal, 12, 18), around, 1e-3 * std::abs(around));
  EXPECT_NEAR(scorer.keyDown(signal, 0, 18), 2 * unit + around, 1e-3 * unit);
  // A unit wholly unheard says nothing.
  leaveUnheard(540, 580);
  EXPECT_EQ(scorer.keyDown(signal, 6, 12), 0);
  // A key-down claimed over the silence after the dah, reaching into what is not heard,
  // still pays for the silence heard: chunks 620 to 640 and 650 to 660.
  leaveUnheard(640, 650);
  const float claimed = scorer.keyDown(signal, 18, 24);
  EXPECT_NEAR(claimed, partScore(320, 0) + partScore(160, 0), 1e-2);
  EXPECT_LT(claimed, 0);
}

INSTANTIATE_TEST_SUITE_P(RetuneOrFade, DahNotHeardEverywhere, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return info.param ? "Fade" : "Retune";
                         });

TEST_F(Dah, SaysNothingBeyondWhatIsThere) {
  EXPECT_TRUE(scorer.available(signal, 18));
  const long long beyond = (signal.available() - 500) * 6 / 40 + 2;
  EXPECT_FALSE(scorer.available(signal, beyond));
  EXPECT_EQ(scorer.keyDown(signal, beyond - 6, beyond), 0);
  EXPECT_EQ(scorer.keyDown(signal, -200, -194), 0);  // before the stream began
}

// The scores a search reads at a step: one for each length a dit or a dah may have.
TEST_F(Dah, ScoresEveryRunEndingAtAStep) {
  std::vector<float> scores(21, 99.0f);
  scorer.scoreRunsEndingAt(signal, 18, scores);
  for (int d : {5, 6, 7, 16, 17, 18}) {
    EXPECT_EQ(scores[std::size_t(d)], scorer.keyDown(signal, 18 - d, 18)) << d;
  }
  for (int d : {0, 4, 8, 15}) EXPECT_EQ(scores[std::size_t(d)], 99.0f) << d;
  EXPECT_GT(scores[18], scores[17]);
  // Runs reaching back before the grid's first step cannot be.
  scorer.scoreRunsEndingAt(signal, 17, scores);
  EXPECT_EQ(scores[18], audio::keying::GrammarSearch::Impossible);
  EXPECT_GT(scores[17], 0);
}

// A level measured along the frame replaces the tracker's: told the tone is half as
// strong, a perfect unit is 2.5 of energy over noise 0.0625 instead of 10.
TEST_F(Dah, TakesTheLevelMeasuredOnAFrame) {
  scorer.setAmplitudeProfile({{400, 0.125 * 0.125 / 4}, {700, 0.125 * 0.125 / 4}});
  const double expected = 3 * (-40 + std::log(std::cyl_bessel_i(0.0, 80.0)));
  EXPECT_NEAR(scorer.expectedKeyDown(signal, 18, 18), expected, 1e-3 * expected);
}

// Where the tone may have faded, a key-down is as likely at the lowest level measured
// nearby as at the frame's, and below a tenth of it as likely gone: silence there says
// little against a key-down, while the tone heard still says much for it.
TEST_F(Dah, SaysLittleAgainstAKeyDownWhereTheToneMayHaveFaded) {
  const double a2 = 0.125 * 0.125, noise = 4 * a2;
  const auto unitAt = [&](double level, double magnitude) {
    return -640 * level / noise +
           std::log(std::cyl_bessel_i(0.0, 2 * std::sqrt(level) * magnitude / noise));
  };
  const auto meanOf = [](std::vector<double> scores) {
    double sum = 0;
    for (double score : scores) sum += std::exp(score);
    return std::log(sum / double(scores.size()));
  };
  struct Case {
    const char *name;
    double lowestShare;  ///< of the level
    double silence;      ///< what a unit of silence scores as key-down
  };
  const Case cases[] = {
      {"not faded", 0.6, unitAt(a2, 0)},
      {"faded", 0.3, meanOf({unitAt(a2, 0), unitAt(0.3 * a2, 0)})},
      {"gone", 0.05, meanOf({unitAt(a2, 0), unitAt(0.05 * a2, 0), 0})},
  };
  for (const Case &c : cases) {
    scorer.setLowestProfile({{300, c.lowestShare * a2}, {700, c.lowestShare * a2}});
    EXPECT_NEAR(scorer.keyDown(signal, -36, -18), 3 * c.silence, 1e-3 * std::abs(c.silence) + 1e-3)
        << c.name;
    // The dah itself: at least what it scores at the frame's level, less the odds of the
    // levels it was not keyed at.
    const double tone = unitAt(a2, 640 * 0.125);
    EXPECT_GE(scorer.keyDown(signal, 0, 18), 3 * (tone - std::log(3.0)) - 1e-2) << c.name;
  }
  // Silence is no evidence either way once the tone may be gone; a key-down there still
  // costs a little, so a reading does not claim elements for nothing.
  scorer.setLowestProfile({{300, 0.0}, {700, 0.0}});
  const float gone = scorer.keyDown(signal, -36, -18);
  EXPECT_LT(gone, 0);
  EXPECT_GT(gone, 3 * std::log(0.5) - 1e-3);
  // Deep in the noise (a unit's energy 16 times the noise density, about −11 dB SNR) the
  // lowest level is no measure of a fade, and the level stands.
  MixedDownSettings noisy = settings();
  noisy.toldNoiseVariance = 40 * a2;
  const audio::track::MixedSignal deep =
      MixedDown(varnock::testing::KeyedText(QStringLiteral("T"), 15).elements, noisy);
  EXPECT_NEAR(scorer.keyDown(deep, -36, -18), 3 * (-640.0 / 40), 1e-3);
}

}  // namespace
