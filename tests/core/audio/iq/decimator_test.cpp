// SPDX-License-Identifier: GPL-3.0-or-later
// The low-pass filters against their design figures, measured from their taps; the
// decimator keeps every sample's time, whatever the blocks it is fed in.
#include "audio/iq/decimator.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

using namespace varnock::audio::iq;
using varnock::testing::ByCaseName;

namespace {

// Evaluates the filter's frequency response at one frequency by summing the taps against a
// rotating phasor. At 0 Hz this is the plain sum of the taps, so 0 dB there means they add up to
// one.
double GainDb(const std::vector<float> &taps, double frequencyHz, double rateHz) {
  std::complex<double> sum;
  for (std::size_t n = 0; n < taps.size(); ++n)
    sum +=
        double(taps[n]) * std::polar(1.0, -2 * std::numbers::pi * frequencyHz * double(n) / rateHz);
  return 20 * std::log10(std::abs(sum));
}

struct FilterCase {
  const char *name;
  double passHz, stopHz, rateHz;
};

class LowPass : public ::testing::TestWithParam<FilterCase> {};

TEST_P(LowPass, IsFlatThroughItsPassbandAndEightyDecibelsDownBeyond) {
  const FilterCase &c = GetParam();
  const std::vector<float> taps = LowPassTaps(c.passHz, c.stopHz, c.rateHz, 80);
  // An odd count with mirrored taps gives linear phase and a delay of (size - 1) / 2, a whole
  // number of samples; an even count would leave half a sample over.
  ASSERT_EQ(taps.size() % 2, 1u);
  for (std::size_t n = 0; n < taps.size(); ++n) EXPECT_FLOAT_EQ(taps[n], taps[taps.size() - 1 - n]);
  // The passband error is taken as a magnitude, so ripple either way counts; the stopband starts
  // far below any expected gain so that the first value measured replaces it.
  double worstPass = 0, worstStop = -300;
  for (double f = 0; f <= c.passHz; f += c.passHz / 200)
    worstPass = std::max(worstPass, std::abs(GainDb(taps, f, c.rateHz)));
  for (double f = c.stopHz; f <= c.rateHz / 2; f += (c.rateHz / 2 - c.stopHz) / 2000)
    worstStop = std::max(worstStop, GainDb(taps, f, c.rateHz));
  EXPECT_LT(worstPass, 0.01);
  EXPECT_LT(worstStop, -79.5);
}

// Each stop edge is about the decimated rate less the pass edge, so what folds back stays out of
// the passband: 48000 / 6 - 1900 = 6100, and 250000 / 7 - 12500 = 23214.
INSTANTIATE_TEST_SUITE_P(
    Filters, LowPass,
    ::testing::Values(FilterCase{"search band of 250 kHz", 12500, 23214, 250000},
                      FilterCase{"search band of 2.4 MHz", 12500, 19500, 2.4e6},
                      FilterCase{"channel of 48 kHz", 1900, 6100, 48000},
                      FilterCase{"channel of 35.7 kHz", 1900, 7028, 35714.3}),
    ByCaseName());

// Cycles through the block sizes until the input is used up, cutting the last block to what
// remains. The list must not be empty and needs a size above zero, or the loop would never
// advance.
std::vector<std::complex<float>> Decimate(const std::vector<std::complex<float>> &in, int factor,
                                          const std::vector<std::size_t> &blocks) {
  Decimator decimator(LowPassTaps(1900, 6100, 48000, 80), factor);
  std::vector<std::complex<float>> out;
  std::size_t at = 0;
  for (std::size_t b = 0; at < in.size(); ++b) {
    const std::size_t count = std::min(blocks[b % blocks.size()], in.size() - at);
    decimator.process(std::span(in.data() + at, count), out);
    at += count;
  }
  // Must follow the last block: outputs near the end are centred on samples whose later neighbours
  // never arrive, and the count checked by the test includes them.
  decimator.finish(out);
  return out;
}

TEST(Decimator, KeepsEverySampleAtItsTimeAndGivesTheSameInAnyBlocks) {
  // A pulse, smooth enough to pass the filter, centred on input sample 6,000.
  std::vector<std::complex<float>> in(20003);
  // The imaginary part is scaled by -0.5 so that swapped components or a flipped sign would show
  // at the peak.
  for (std::size_t n = 0; n < in.size(); ++n) {
    const double x = (double(n) - 6000) / 60;
    in[n] = std::complex<float>(float(std::exp(-x * x)), float(-0.5 * std::exp(-x * x)));
  }
  const auto whole = Decimate(in, 6, {in.size()});
  // 20003 is no multiple of 6: the outputs stand for inputs 0, 6, up to 19998, which makes 3334.
  ASSERT_EQ(whole.size(), (in.size() + 5) / 6);  // one for each sample k·6 there is
  const auto peak = std::max_element(whole.begin(), whole.end(),
                                     [](auto a, auto b) { return std::abs(a) < std::abs(b); });
  // 6000 / 6 = 1000, so the filter's delay must already be taken out.
  EXPECT_EQ(peak - whole.begin(), 1000);
  EXPECT_NEAR(peak->real(), 1.0, 1e-3);
  EXPECT_NEAR(peak->imag(), -0.5, 1e-3);
  // Blocks shorter than the factor and uneven ones shift the boundaries against the six-sample
  // step. The comparison is exact, so carrying state between blocks must not alter even the
  // rounding.
  const auto pieces = Decimate(in, 6, {1, 7, 4096, 13, 333});
  ASSERT_EQ(pieces.size(), whole.size());
  for (std::size_t k = 0; k < whole.size(); ++k) EXPECT_EQ(pieces[k], whole[k]) << k;
}

}  // namespace
