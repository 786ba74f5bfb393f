// SPDX-License-Identifier: GPL-3.0-or-later
// The families of conditions: each draws its shapes over the whole of its stated range and
// keeps the held-out shapes out of tuning; the channel parts they added do what they say,
// measured from the samples; and a case kept as text renders the very pass it was found in.
#include "families.h"
#include "conditioncase.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>

using namespace varnock::synth;
using varnock::testing::ByCaseName;

namespace {

constexpr double Pi = std::numbers::pi;

/// What a family's draws must cover: a number of the settings, its range, and the shapes
/// that must each turn up.
struct FamilyRange {
  const char *name;
  Family family;
  std::function<double(const PassSettings &)> value;
  double lowest, highest;
  /// Each must hold of some draw; the last must hold of no draw for tuning.
  std::vector<std::function<bool(const PassSettings &)>> shapes;
  // Set it only on a row that has shapes, since the test then reads the last counter, which an
  // empty list lacks.
  bool lastIsHeldOut = false;
};

class FamilyDraws : public ::testing::TestWithParam<FamilyRange> {};

TEST_P(FamilyDraws, CoverTheirRangeAndKeepTheHeldOutShapesOutOfTuning) {
  const FamilyRange &row = GetParam();
  double low = 1e9, high = -1e9;
  std::vector<int> seen(row.shapes.size()), seenTuning(row.shapes.size());
  // The SNR stays at 0 because it does not alter the shape. The extremes take in both sets, so an
  // end of the range may be reached by held-out passes alone.
  for (int pass = 0; pass < 400; ++pass) {
    for (FamilySet set : {FamilySet::Tuning, FamilySet::HeldOut}) {
      const PassSettings settings = MakeFamilyPass(row.family, set, 0, pass).made.settings;
      const double value = row.value(settings);
      low = std::min(low, value);
      high = std::max(high, value);
      for (std::size_t s = 0; s < row.shapes.size(); ++s) {
        if (!row.shapes[s](settings)) continue;
        ++seen[s];
        if (set == FamilySet::Tuning) ++seenTuning[s];
      }
    }
  }
  // No draw may leave the range, and some draw must come within a tenth of its span of either end.
  // For retune_size, 50 to 800 Hz, the span is 750, so a draw below 125 Hz and one above 725 Hz
  // are needed.
  const double span = row.highest - row.lowest;
  EXPECT_GE(low, row.lowest);
  EXPECT_LE(high, row.highest);
  EXPECT_LT(low, row.lowest + 0.1 * span) << "the low end of the range is drawn";
  EXPECT_GT(high, row.highest - 0.1 * span) << "the high end of the range is drawn";
  for (std::size_t s = 0; s < row.shapes.size(); ++s) EXPECT_GT(seen[s], 10) << "shape " << s;
  if (row.lastIsHeldOut) {
    EXPECT_EQ(seenTuning.back(), 0) << "a held-out shape in tuning";
  }
}

// The sign of the offset carries the chirp's direction, which is why the offset row below measures
// the magnitude of lowestHz.
bool down(const PassSettings &s) { return s.chirp.highestHz < 0; }
bool linear(const PassSettings &s) { return s.chirp.shape == ChirpShape::Linear; }

// In the chirp_offset row the four shapes are the pairings of direction and law; the last,
// downward and linear, is the one that tuning must not draw.
INSTANTIATE_TEST_SUITE_P(
    Families, FamilyDraws,
    ::testing::Values(
        FamilyRange{"chirp_offset",
                    Family::Chirp,
                    [](const PassSettings &s) { return std::abs(s.chirp.lowestHz); },
                    10,
                    80,
                    {[](const PassSettings &s) { return !down(s) && !linear(s); },
                     [](const PassSettings &s) { return !down(s) && linear(s); },
                     [](const PassSettings &s) { return down(s) && !linear(s); },
                     [](const PassSettings &s) { return down(s) && linear(s); }},
                    true},
        FamilyRange{"chirp_settling",
                    Family::Chirp,
                    [](const PassSettings &s) { return s.chirp.longestSettleSeconds; },
                    0.005,
                    0.040,
                    {}},
        FamilyRange{"click_length",
                    Family::Clicks,
                    [](const PassSettings &s) { return s.impulses.shortestSeconds; },
                    0.0001,
                    0.005,
                    {[](const PassSettings &s) { return s.impulses.burstShare == 0; },
                     [](const PassSettings &s) { return s.impulses.ringHz == 0; },
                     [](const PassSettings &s) {
                       return s.impulses.ringBandwidthHz == 2400 && s.impulses.ringHz > 0;
                     },
                     [](const PassSettings &s) {
                       // The held-out shape: bursts rung through a passband narrower than 2400 Hz.
                       // This row does not bar either feature by itself from tuning.
                       return s.impulses.burstShare > 0 && s.impulses.ringHz > 0 &&
                              s.impulses.ringBandwidthHz < 2400;
                     }},
                    true},
        FamilyRange{"click_level",
                    Family::Clicks,
                    [](const PassSettings &s) { return s.impulses.highestDb; },
                    10,
                    40,
                    {}},
        FamilyRange{"spin_period",
                    Family::Spin,
                    [](const PassSettings &s) { return s.spinFading.periodSeconds; },
                    1.5,
                    8,
                    {[](const PassSettings &s) { return s.spinFading.widthSeconds < 0.3; },
                     [](const PassSettings &s) {
                       // A wide lobe fills more than 0.7 of the period: at 4 s, more than 2.8 s.
                       // The row leaves lastIsHeldOut unset, so tuning passes may draw it.
                       return s.spinFading.widthSeconds > 0.7 * s.spinFading.periodSeconds &&
                              s.spinFading.shape == SpinShape::Cos2Lobe;
                     }}},
        FamilyRange{"spin_depth",
                    Family::Spin,
                    [](const PassSettings &s) { return s.spinFading.depthDb; },
                    10,
                    30,
                    {}},
        FamilyRange{"doppler_spread",
                    Family::Multipath,
                    [](const PassSettings &s) { return s.multipath.dopplerSpreadHz; },
                    0.1,
                    5,
                    {[](const PassSettings &s) { return s.multipath.ricianK == 0; },
                     [](const PassSettings &s) { return s.multipath.ricianK > 0; }}},
        FamilyRange{"retune_size",
                    Family::Retunes,
                    [](const PassSettings &s) { return s.vfoSteps.largestHz; },
                    50,
                    800,
                    {}},
        FamilyRange{"retune_glide",
                    Family::Retunes,
                    [](const PassSettings &s) { return s.vfoSteps.longestSeconds; },
                    0,
                    0.5,
                    {}},
        FamilyRange{"rise",
                    Family::Keying,
                    [](const PassSettings &s) { return s.riseSeconds; },
                    0.001,
                    0.010,
                    {[](const PassSettings &s) { return s.weightSeconds > 0; },
                     [](const PassSettings &s) { return s.weightSeconds < 0; }}},
        FamilyRange{"weight",
                    Family::Keying,
                    [](const PassSettings &s) { return std::abs(s.weightSeconds); },
                    0.001,
                    0.010,
                    {}}),
    ByCaseName());

// Shape and codes must match across SNRs so that a sweep compares like with like, while the seeds
// must differ to give fresh noise. The same pass number in the held-out set must give another
// shape.
TEST(Families, APassKeepsItsShapeAtEverySnrAndOnlyTheNoiseChanges) {
  const FamilyPass high = MakeFamilyPass(Family::Spin, FamilySet::Tuning, 10, 3);
  const FamilyPass low = MakeFamilyPass(Family::Spin, FamilySet::Tuning, -10, 3);
  EXPECT_EQ(high.shape, low.shape);
  EXPECT_EQ(high.made.codes, low.made.codes);
  EXPECT_NE(high.made.settings.seed, low.made.settings.seed);
  EXPECT_NE(MakeFamilyPass(Family::Spin, FamilySet::HeldOut, 10, 3).shape, high.shape);
}

/// A pass without noise at 8 kHz, long enough to measure, with its settings changed.
PassSettings quietPass(const std::function<void(PassSettings &)> &change) {
  // At 8 kHz a 1000 Hz tone has 8 samples to a cycle, so the tests can correlate over whole cycles
  // and the term at twice the pitch cancels. The change runs last and can override these values.
  PassSettings settings;
  settings.sampleRateHz = 8000;
  settings.pitchHz = 1000;
  settings.leadInSeconds = 1;
  settings.seed = 7;
  change(settings);
  return settings;
}

const QStringList Codes = {"TTT", "TTA", "AUV", "AUV", "EEE", "AUE", "TAT",
                           "NNN", "BDB", "TTE", "AUV", "E46", "T4T"};

TEST(Families, ManyPathFadingKeepsTheMeanPowerAndFadesAsRayleighSays) {
  // A steady tone under Rayleigh fading: its power is exponentially distributed, so it is
  // 10 dB or more below its mean 1 - exp(-0.1) = 9.5 % of the time.
  const PassSettings settings = quietPass([](PassSettings &s) {
    // A spread of 2 Hz and a Rician K of 0: with a steady path the power would not be
    // exponentially distributed and the 9.5 % would not hold.
    s.multipath = {2, 0};
    s.riseSeconds = 0;
  });
  PassSettings on = settings;
  const Pass pass = RenderText(QString(200, u'T'), on);
  ASSERT_FALSE(pass.elements.empty());
  double total = 0;
  int deep = 0, count = 0;
  for (const Element &dah : pass.elements) {
    // Each dah's amplitude, from its middle 40 ms: the fading moves little in that time.
    const double middle = (dah.startSeconds + dah.endSeconds) / 2;
    std::complex<double> sum;
    // The window is 320 samples, 40 whole cycles of the pitch. A steady tone of amplitude A sums
    // to a magnitude of 160 A whatever its phase, and twice the sum over 320 gives A back.
    for (qint64 n = qint64((middle - 0.02) * 8000); n < qint64((middle + 0.02) * 8000); ++n) {
      sum +=
          double(pass.samples[std::size_t(n)]) * std::polar(1.0, -2 * Pi * 1000 * double(n) / 8000);
    }
    const double power = std::norm(2.0 * sum / 320.0) / (settings.amplitude * settings.amplitude);
    total += power;
    deep += power < 0.1;
    ++count;
  }
  EXPECT_NEAR(total / count, 1, 0.25);
  EXPECT_NEAR(double(deep) / count, 0.095, 0.05);
}

TEST(Families, AClickRungThroughAPassbandRingsAtItsCentreAfterItEnds) {
  // Clicks without noise are at their level over the tone's power, here 20 dB: a peak of
  // ten times the tone's RMS.
  const PassSettings settings =
      quietPass([](PassSettings &s) { s.impulses = {2, 20, 20, 0.0005, 0.0005, 0, 700, 100}; });
  const std::vector<float> noise = RenderNoise(10, settings);
  const double expectedPeak = settings.amplitude / std::sqrt(2.0) * 10;
  // The largest swing may be negative, hence the comparison by magnitude. The level must hold for
  // the click after its ringing.
  const double peak = std::abs(*std::max_element(
      noise.begin(), noise.end(), [](float a, float b) { return std::abs(a) < std::abs(b); }));
  EXPECT_NEAR(peak, expectedPeak, 0.02 * expectedPeak);
  // A band-pass 100 Hz wide rings for milliseconds after a click of 0.5 ms, at its centre:
  // count the zero crossings from 2 to 8 ms after the largest peak.
  const auto at = std::max_element(noise.begin(), noise.end(),
                                   [](float a, float b) { return std::abs(a) < std::abs(b); }) -
                  noise.begin();
  int crossings = 0;
  // At 8 kHz, 16 samples are 2 ms and 64 are 8 ms. The loop also reads the sample after its last,
  // so at least 64 samples must follow the peak.
  const qint64 from = at + 16, to = at + 64;
  double ringing = 0;
  for (qint64 n = from; n < to; ++n) {
    crossings += (noise[std::size_t(n)] > 0) != (noise[std::size_t(n + 1)] > 0);
    ringing = std::max(ringing, double(std::abs(noise[std::size_t(n)])));
  }
  // For 100 Hz at 700 Hz, BandPass decays by a factor of about 0.963 a sample, which leaves about
  // 0.55 of the peak after 16 samples, well over the limit.
  EXPECT_GT(ringing, 0.3 * peak) << "rings on well after a 0.5 ms click";
  // Two crossings to a cycle make 8.4 in 6 ms, so 7, 8 or 9 pass.
  EXPECT_NEAR(crossings, 2 * 700 * 0.006, 1.5) << "at 700 Hz";
}

TEST(Families, KeyingWeightLengthensEachKeyDownAndLeavesTheTruthNominal) {
  for (const double weight : {0.008, -0.008}) {
    const PassSettings settings = quietPass([weight](PassSettings &s) {
      s.weightSeconds = weight;
      s.riseSeconds = 0.002;
    });
    const Pass pass = RenderText(QStringLiteral("TEST"), settings);
    const Element &dah = pass.elements.front();
    // The elements are the truth, so the weight must show in the samples only: the dah stays 0.24
    // s long though its tone ends 8 ms later or earlier.
    EXPECT_NEAR(dah.endSeconds - dah.startSeconds, 0.24, 1e-9);
    // Half level at the key-up instant moved by the weight.
    const auto level = [&pass](double seconds) {
      // Eight samples are one cycle of the pitch, 1 ms, short enough to look at either side of the
      // edge. Dividing by 0.25, the key-down amplitude assumed here, makes full level 1.
      std::complex<double> sum;
      const qint64 centre = qint64(seconds * 8000);
      for (qint64 n = centre - 4; n < centre + 4; ++n) {
        sum += double(pass.samples[std::size_t(n)]) *
               std::polar(1.0, -2 * Pi * 1000 * double(n) / 8000);
      }
      return 2 * std::abs(sum) / 8 / 0.25;
    };
    // A rise of 2 ms reaches 1 ms either way of the moved edge, so the windows 2 ms before and
    // after are clear of it. With a weight of 8 ms they lie 6 and 10 ms past the nominal end.
    EXPECT_GT(level(dah.endSeconds + weight - 0.002), 0.8) << weight;
    EXPECT_LT(level(dah.endSeconds + weight + 0.002), 0.2) << weight;
  }
}

TEST(Families, ACos2LobeIsDeepestAtItsMiddleAndFlooredAtItsDepth) {
  Pass pass;
  pass.spinNulls = {{10, 14, 20, SpinShape::Cos2Lobe}};
  EXPECT_DOUBLE_EQ(SpinGainDb(pass, 9.9), 0);
  // A bare cos² lobe would reach zero power at its middle, minus infinity in dB; the depth puts a
  // floor under it at -20 dB.
  EXPECT_DOUBLE_EQ(SpinGainDb(pass, 12), -20);
  // A quarter of the way in, the power is sin²(pi / 4) = 1/2.
  EXPECT_NEAR(SpinGainDb(pass, 11), -3.01, 0.01);
  EXPECT_NEAR(SpinGainDb(pass, 13), -3.01, 0.01);
}

TEST(ConditionCases, AKeptCaseRendersTheVeryPassItWasFoundIn) {
  for (quint64 seed : {1, 2, 3, 4, 5}) {
    FamilyPass drawn = MakeFuzzPass(seed);
    // What the fuzzer does not draw is kept as well.
    if (seed == 5) {
      // These are set by hand, since a setting lost in the text would go unnoticed while it stands
      // at its default.
      drawn.made.settings.agc = true;
      drawn.made.settings.humDb = -20;
      drawn.made.settings.clicksPerSecond = 1;
      drawn.made.settings.interferers = {{1200, 3, true, 22}, {900, -6, false, 20}};
    }
    const QString text = WriteConditionCase({drawn.made, QStringLiteral("found\nby a test")});
    const auto read = ReadConditionCase(text);
    // The error text is taken out only when the assertion fails; on a case that was read, std::get
    // for the string would throw.
    ASSERT_TRUE(std::holds_alternative<ConditionCase>(read))
        << std::get<QString>(read).toStdString();
    const ConditionCase &kept = std::get<ConditionCase>(read);
    EXPECT_EQ(kept.note, QStringLiteral("found\nby a test"));
    EXPECT_EQ(kept.pass.codes, drawn.made.codes);
    // The samples are compared with no tolerance, so a number rounded on its way through the text
    // shows as soon as it alters the render.
    EXPECT_EQ(RenderPass(kept.pass.codes, kept.pass.settings).samples,
              RenderPass(drawn.made.codes, drawn.made.settings).samples)
        << drawn.shape.toStdString();
  }
}

TEST(ConditionCases, ATextThatIsNoCaseSaysWhichLine) {
  const QString codes = QStringLiteral("codes ") + Codes.join(u' ') + u'\n';
  // Each row fails in its own way: no codes at all, so no line to point to; a known setting with
  // an unreadable value; an unknown setting; too few codes.
  for (const auto &[text, error] : std::vector<std::pair<QString, QString>>{
           {QStringLiteral("# nothing\n"), QStringLiteral("no frame's codes")},
           {codes + QStringLiteral("pitch high\n"),
            QStringLiteral("line 2: 'pitch high' makes no sense")},
           {codes + QStringLiteral("volume 3\n"), QStringLiteral("line 2: no setting 'volume'")},
           {QStringLiteral("codes TTT\n"), QStringLiteral("line 1: 'codes TTT' makes no sense")},
       }) {
    const auto read = ReadConditionCase(text);
    ASSERT_TRUE(std::holds_alternative<QString>(read)) << text.toStdString();
    EXPECT_EQ(std::get<QString>(read), error);
  }
}

}  // namespace
