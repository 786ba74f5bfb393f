// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrogram: a tone's peak bin and power, a spectrum every 10 ms.
#include "audio/band/spectrogram.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using namespace varnock;
using varnock::testing::ByCaseName;

namespace {

// Samples are taken at 8000 a second, so 1600 of them last 0.2 s. The phase of 0.3 rad keeps the
// tone from starting on a zero crossing.
std::vector<float> tone(double hz, double amplitude, int samples) {
  std::vector<float> out(static_cast<std::size_t>(samples));
  for (int n = 0; n < samples; ++n) {
    out[std::size_t(n)] = float(amplitude * std::sin(2 * std::numbers::pi * hz * n / 8000 + 0.3));
  }
  return out;
}

struct PeakCase {
  const char *name;
  double pitchHz;
  // Bins lie 10 Hz apart, so this is the pitch divided by 10 and rounded: 1247 Hz is 124.7, giving
  // 125, and 1252 Hz is 125.2, also 125.
  int peakBin;
};

const PeakCase PeakCases[] = {
    {"lowest beacon pitch", 300, 30},    {"on a bin", 800, 80},
    {"just below a bin", 1247, 125},     {"just above a bin", 1252, 125},
    {"highest beacon pitch", 2550, 255}, {"near the top", 3900, 390},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PeakCase; a failure then shows the case's name.
void PrintTo(const PeakCase &c, std::ostream *out) { *out << c.name; }

class PeakBin : public ::testing::TestWithParam<PeakCase> {};

TEST_P(PeakBin, IsTheBinNearestTheTone) {
  const PeakCase &c = GetParam();
  audio::band::Spectrogram spectrogram;
  std::vector<float> last;
  spectrogram.feed(tone(c.pitchHz, 0.5, 1600), [&](std::span<const float> power, long long) {
    // Each spectrum overwrites the one before, so what remains is the last, taken when the tone
    // fills the whole 800-sample window.
    last.assign(power.begin(), power.end());
  });
  // Stops the test here if no spectrum came, before the peak is searched for.
  ASSERT_EQ(last.size(), std::size_t(audio::band::Spectrogram::Bins));
  EXPECT_EQ(std::max_element(last.begin(), last.end()) - last.begin(), c.peakBin);
}

INSTANTIATE_TEST_SUITE_P(Spectrogram, PeakBin, ::testing::ValuesIn(PeakCases), ByCaseName());

TEST(Spectrogram, GivesASpectrumEveryHopWithItsIndex) {
  audio::band::Spectrogram spectrogram;
  std::vector<long long> hops;
  const auto note = [&](std::span<const float>, long long hop) { hops.push_back(hop); };
  const std::vector<float> samples = tone(1000, 0.1, 1000);
  spectrogram.feed(std::span(samples).first(30), note);  // less than a hop
  EXPECT_TRUE(hops.empty());
  // A hop is 80 samples, and 1000 / 80 = 12.5, so the last 40 samples give no spectrum yet.
  spectrogram.feed(std::span(samples).subspan(30), note);  // 1000 samples in all: 12 hops
  EXPECT_EQ(hops, (std::vector<long long>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// A tone of amplitude A on a bin shows as (A/2 · Σw)², 0 dB for a full-scale sine.
TEST(Spectrogram, TellsATonesPowerAgainstFullScale) {
  audio::band::Spectrogram spectrogram;
  std::vector<float> last;
  spectrogram.feed(tone(1000, 0.1, 1600), [&](std::span<const float> power, long long) {
    last.assign(power.begin(), power.end());
  });
  // With Σw = 400 this is (0.05 · 400)² = 400, expected in bin 1000 / 10 = 100.
  const double expected = std::pow(0.1 / 2 * spectrogram.windowSum(), 2);
  EXPECT_NEAR(last[100] / expected, 1.0, 1e-3);
  EXPECT_NEAR(spectrogram.windowSum(), 400, 1e-6);  // Hann: half the window
  EXPECT_NEAR(spectrogram.windowEnergy(), 300, 1e-6);
  std::vector<float> db;
  spectrogram.toDbFullScale(last, db);
  // 20 · log10(0.1) = -20 dB.
  EXPECT_NEAR(db[100], -20, 0.01);
}

}  // namespace
