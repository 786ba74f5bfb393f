// SPDX-License-Identifier: GPL-3.0-or-later
// The click blanker: clicks silenced, a key-down let through whole, everything 6 ms late.
#include "audio/band/clickblanker.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using namespace varnock;
using varnock::testing::ByCaseName;

namespace {

constexpr int Delay = audio::band::ClickBlanker::DelaySamples;

/// Quiet noise with a steady 800 Hz tone under it, from `seed`.
std::vector<float> background(std::size_t samples, float toneAmplitude, unsigned seed = 3) {
  std::mt19937 random(seed);
  std::normal_distribution<float> noise(0, 0.01f);
  std::vector<float> out(samples);
  for (std::size_t n = 0; n < samples; ++n) {
    out[n] = noise(random) +
             toneAmplitude * float(std::sin(2 * std::numbers::pi * 800 * double(n) / 8000));
  }
  return out;
}

std::vector<float> blanked(std::vector<float> samples, std::size_t blockSize = 1000) {
  audio::band::ClickBlanker blanker;
  std::vector<float> out;
  for (std::size_t at = 0; at < samples.size(); at += blockSize) {
    std::vector<float> block(
        samples.begin() + std::ptrdiff_t(at),
        samples.begin() + std::ptrdiff_t(std::min(at + blockSize, samples.size())));
    blanker.process(block);
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

struct ClickCase {
  const char *name;
  float toneAmplitude;  ///< of the steady tone under the noise
  float clickPeak;
  int clickSamples;  ///< how long the click stays up
};

const ClickCase ClickCases[] = {
    {"short click in noise", 0, 1.0f, 4},
    {"click of 2 ms in noise", 0, 0.8f, 16},
    {"click of 2.5 ms on a weak tone", 0.02f, 0.9f, 20},
    {"negative click in noise", 0, -1.0f, 8},
};

void PrintTo(const ClickCase &c, std::ostream *out) { *out << c.name; }

class Clicks : public ::testing::TestWithParam<ClickCase> {};

TEST_P(Clicks, AreSilencedAndNothingElseIs) {
  const ClickCase &c = GetParam();
  std::vector<float> input = background(16000, c.toneAmplitude);
  constexpr std::size_t ClickAt = 12000;  // after a second and a half of level
  for (int n = 0; n < c.clickSamples; ++n) input[ClickAt + std::size_t(n)] += c.clickPeak;
  const std::vector<float> output = blanked(input);
  ASSERT_EQ(output.size(), input.size());

  for (int n = 0; n < c.clickSamples; ++n) {
    EXPECT_EQ(output[ClickAt + std::size_t(n + Delay)], 0.0f) << "click sample " << n;
  }
  // Away from the click every sample comes out as it went in, 6 ms late. The click's
  // envelope stays up 1.5 ms after it, and each loud sample silences 1 ms.
  for (std::size_t n = Delay; n < output.size(); ++n) {
    const std::size_t source = n - Delay;
    if (source >= ClickAt && source < ClickAt + std::size_t(c.clickSamples) + 20) continue;
    ASSERT_EQ(output[n], input[source]) << "sample " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Blanker, Clicks, ::testing::ValuesIn(ClickCases), ByCaseName());

// A key-down after a long silence rises as far above the level as a click does, but
// stays up: it comes out whole.
TEST(ClickBlanker, LetsAKeyDownAfterSilenceThroughWhole) {
  std::vector<float> input = background(24000, 0);
  for (std::size_t n = 16000; n < 16000 + 640; ++n) {  // an 80 ms dit at full scale
    input[n] += 0.5f * float(std::sin(2 * std::numbers::pi * 700 * double(n) / 8000));
  }
  const std::vector<float> output = blanked(input, 333);
  for (std::size_t n = Delay; n < output.size(); ++n) {
    ASSERT_EQ(output[n], input[n - Delay]) << "sample " << n;
  }
}

TEST(ClickBlanker, HoldsTheFirstSamplesBackAsSilence) {
  const std::vector<float> input = background(200, 0.3f);
  const std::vector<float> output = blanked(input, 7);
  for (int n = 0; n < Delay; ++n) EXPECT_EQ(output[std::size_t(n)], 0.0f);
  EXPECT_EQ(output[Delay], input[0]);
  EXPECT_DOUBLE_EQ(audio::band::ClickBlanker::DelaySeconds, 0.006);
}

}  // namespace
