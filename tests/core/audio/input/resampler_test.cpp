// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/input/resampler.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using varnock::audio::input::Resampler;

namespace {

std::vector<float> Tone(double frequencyHz, double rateHz, double seconds, double amplitude) {
  // The count is truncated to whole samples: 2 s at 44100 Hz gives 88200. Sample n stands for time
  // n / rateHz, so the phase is zero at the first one.
  std::vector<float> samples(std::size_t(seconds * rateHz));
  for (std::size_t n = 0; n < samples.size(); ++n)
    samples[n] =
        float(amplitude * std::sin(2 * std::numbers::pi * frequencyHz * double(n) / rateHz));
  return samples;
}

// The fixed seed makes the sequence repeatable from run to run, and different seeds give the tests
// distinct streams.
std::vector<float> Noise(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
  std::vector<float> samples(count);
  for (float &sample : samples) sample = uniform(random);
  return samples;
}

// The reference for a stream fed in one call. Both calls append to out, and finish() must come
// last because it delivers what process() still held back.
std::vector<float> ResampleWhole(double inHz, double outHz, const std::vector<float> &in) {
  Resampler resampler(inHz, outHz);
  std::vector<float> out;
  resampler.process(in, out);
  resampler.finish(out);
  return out;
}

/// RMS of the middle half, away from the filter's start and end.
double MiddleRms(const std::vector<float> &samples) {
  // For 16000 samples this measures 4000 up to 12000. With no samples the range is empty and 0/0
  // yields NaN, which fails either comparison in the tone test.
  const std::size_t begin = samples.size() / 4;
  const std::size_t end = samples.size() * 3 / 4;
  double sum = 0;
  for (std::size_t n = begin; n < end; ++n) sum += double(samples[n]) * samples[n];
  return std::sqrt(sum / double(end - begin));
}

struct RatePair {
  const char *name;
  double inHz;
  double outHz;
};

class ResamplerBlocks : public ::testing::TestWithParam<RatePair> {};

TEST_P(ResamplerBlocks, FedInRandomBlocksGivesExactlyWhatFedWholeGives) {
  const RatePair rates = GetParam();
  // The 2.5 s are truncated to whole samples: 11025 Hz gives 27562, which at 8 kHz comes to about
  // 19999.6. Such fractions are why the length check further down allows a tolerance.
  const std::vector<float> input = Noise(std::size_t(2.5 * rates.inHz), 7);
  const std::vector<float> whole = ResampleWhole(rates.inHz, rates.outHz, input);

  std::mt19937 random(11);
  // Zero is a possible size on purpose: that pass feeds an empty block and leaves the position
  // where it was, and the loop goes on until later draws use up the input.
  std::uniform_int_distribution<std::size_t> blockSize(0, 5000);
  Resampler resampler(rates.inHz, rates.outHz);
  std::vector<float> pieces;
  for (std::size_t at = 0; at < input.size();) {
    const std::size_t size = std::min(blockSize(random), input.size() - at);
    resampler.process(std::span(input).subspan(at, size), pieces);
    // An empty span has no data at all, which must not read as the end of the stream.
    resampler.process({}, pieces);
    at += size;
  }
  resampler.finish(pieces);

  // The samples are then compared for exact equality, without tolerance, so the result may not
  // depend at all on where the blocks were cut.
  ASSERT_EQ(pieces.size(), whole.size());
  EXPECT_TRUE(pieces == whole);
  // Nothing lost or added at the ends: the length follows the ratio.
  EXPECT_NEAR(double(whole.size()), double(input.size()) * rates.outHz / rates.inHz, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, ResamplerBlocks,
                         ::testing::Values(RatePair{"48 kHz to 8 kHz", 48000, 8000},
                                           RatePair{"44.1 kHz to 8 kHz", 44100, 8000},
                                           RatePair{"11.025 kHz to 8 kHz", 11025, 8000},
                                           RatePair{"192 kHz to 12 kHz", 192000, 12000},
                                           RatePair{"8 kHz to 48 kHz", 8000, 48000},
                                           RatePair{"equal rates", 8000, 8000}),
                         varnock::testing::ByCaseName());

// The flag kept picks the check: level preserved, or tone suppressed.
struct ToneCase {
  const char *name;
  double inHz;
  double outHz;
  double toneHz;
  bool kept;  ///< inside the passband, else above the output's Nyquist frequency
};

class ResamplerTone : public ::testing::TestWithParam<ToneCase> {};

TEST_P(ResamplerTone, KeepsTonesInTheBandAndRemovesThoseAboveIt) {
  const ToneCase c = GetParam();
  constexpr double kAmplitude = 0.5;
  const std::vector<float> out =
      ResampleWhole(c.inHz, c.outHz, Tone(c.toneHz, c.inHz, 2, kAmplitude));
  // A sine of amplitude 0.5 has an RMS of about 0.354, so 0 dB means an unchanged level and -60 dB
  // a thousandth of it. Measuring RMS needs no knowledge of the output frequency: a 5 kHz tone
  // leaking into an 8 kHz stream would appear at 3 kHz and still be counted.
  const double levelDb = 20 * std::log10(MiddleRms(out) / (kAmplitude / std::sqrt(2.0)));
  if (c.kept)
    EXPECT_NEAR(levelDb, 0, 0.1);
  else
    EXPECT_LT(levelDb, -60);  // whatever it folded down to
}

// With 8 kHz output the Nyquist frequency is 4 kHz. Kept tones reach up to 2.5 kHz and removed
// ones start at 4.5 kHz; the band between is left untested.
INSTANTIATE_TEST_SUITE_P(
    Tones, ResamplerTone,
    ::testing::Values(ToneCase{"48 kHz to 8 kHz 800 Hz", 48000, 8000, 800, true},
                      ToneCase{"48 kHz to 8 kHz 300 Hz", 48000, 8000, 300, true},
                      ToneCase{"48 kHz to 8 kHz 2500 Hz", 48000, 8000, 2500, true},
                      ToneCase{"48 kHz to 8 kHz 5 kHz", 48000, 8000, 5000, false},
                      ToneCase{"48 kHz to 8 kHz 12 kHz", 48000, 8000, 12000, false},
                      ToneCase{"44.1 kHz to 8 kHz 800 Hz", 44100, 8000, 800, true},
                      ToneCase{"44.1 kHz to 8 kHz 2500 Hz", 44100, 8000, 2500, true},
                      ToneCase{"44.1 kHz to 8 kHz 5 kHz", 44100, 8000, 5000, false},
                      ToneCase{"192 kHz to 8 kHz 800 Hz", 192000, 8000, 800, true},
                      ToneCase{"192 kHz to 8 kHz 20 kHz", 192000, 8000, 20000, false},
                      ToneCase{"11.025 kHz to 8 kHz 800 Hz", 11025, 8000, 800, true},
                      ToneCase{"11.025 kHz to 8 kHz 4.5 kHz", 11025, 8000, 4500, false}),
    varnock::testing::ByCaseName());

TEST(Resampler, KeepsTimeAKeyDownAtOneSecondStaysAtOneSecond) {
  // The decoder times the elements from the resampled stream; the filter's delay must not
  // show in it.
  constexpr double kInHz = 44100;
  constexpr double kOutHz = 8000;
  std::vector<float> input = Tone(800, kInHz, 2, 0.5);
  // Silences the first 44100 samples. An 800 Hz tone has completed whole cycles at one second, so
  // the sound sets in at zero phase, which the expected time below relies on.
  for (std::size_t n = 0; n < std::size_t(kInHz); ++n) input[n] = 0;
  const std::vector<float> out = ResampleWhole(kInHz, kOutHz, input);
  // Half of the 0.5 peak is the threshold. The expected crossing is at about 1.0001 s, and the 1
  // ms tolerance equals 8 output samples. If nothing is loud enough, the index ends at out.size(),
  // about 2 s, and the check fails.
  std::size_t firstLoud = 0;
  while (firstLoud < out.size() && std::abs(out[firstLoud]) < 0.25f) ++firstLoud;
  // The sine passes half its peak a twelfth of a cycle after it starts.
  EXPECT_NEAR(double(firstLoud) / kOutHz, 1.0 + 1.0 / (800 * 12), 0.001);
}

TEST(Resampler, AfterFinishingBeginsANewStreamAsANewResamplerWould) {
  const std::vector<float> first = Noise(30000, 4);
  const std::vector<float> second = Noise(20000, 5);
  Resampler resampler(44100, 8000);
  std::vector<float> out;
  resampler.process(first, out);
  resampler.finish(out);
  const std::size_t firstCount = out.size();
  // Nothing was fed since the last finish(), so there is no tail left to deliver and out must keep
  // its length.
  resampler.finish(out);
  EXPECT_EQ(out.size(), firstCount) << "a second finish() adds nothing";

  // Output is appended, so the first stream's samples must go before the second is compared with a
  // fresh resampler's. Any filter history or position left over from the first would show as a
  // difference.
  out.clear();
  resampler.process(second, out);
  resampler.finish(out);
  EXPECT_TRUE(out == ResampleWhole(44100, 8000, second));
}

TEST(Resampler, EqualRatesPassSamplesThroughUnchanged) {
  const std::vector<float> input = Noise(10000, 3);
  Resampler resampler(8000, 8000);
  std::vector<float> out;
  // The split at 1234 shows that equal rates also hold across calls: both parts must already be in
  // out, all 10000 samples, before finish(), which then may add nothing.
  resampler.process(std::span(input).first(1234), out);
  resampler.process(std::span(input).subspan(1234), out);
  EXPECT_TRUE(out == input);  // at once, not after finish()
  resampler.finish(out);
  EXPECT_TRUE(out == input);
}

}  // namespace
