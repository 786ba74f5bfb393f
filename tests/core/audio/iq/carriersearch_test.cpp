// SPDX-License-Identifier: GPL-3.0-or-later
// The beacon found across its Doppler span without an orbit, and followed along a
// Doppler curve as steep as a high pass's, in noise, beside a stronger steady carrier.
#include "audio/iq/carriersearch.h"
#include "iqpass.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <cmath>

using varnock::audio::iq::CarrierSearch;
using varnock::testing::ByCaseName;

namespace {

struct SearchCase {
  const char *name;
  double snrDb;
  double steepestHzPerSecond;  ///< at the middle of the pass
  double centreHz;             ///< where the Doppler curve crosses its middle
  double carrierHz;            ///< a steady carrier 10 dB over the beacon; 0: none
};

class CarrierSearchCase : public ::testing::TestWithParam<SearchCase> {};

TEST_P(CarrierSearchCase, FollowsTheKeyedCarrierWithinFifteenHertzNearlyAlways) {
  const SearchCase &c = GetParam();
  constexpr double Rate = 32000;
  std::mt19937_64 random(3);
  varnock::synth::PassSettings pass;
  pass.sampleRateHz = 1000;  // only the keying is wanted
  pass.snrDb.reset();
  const auto keyed = varnock::synth::RenderPass(
      {varnock::synth::RandomCodes(random), varnock::synth::RandomCodes(random)}, pass);
  // An S-curve as the Doppler of a pass draws it, 5 kHz from end to end.
  const double halfSpan = 2500, tau = halfSpan / c.steepestHzPerSecond;
  const double middle = keyed.frames.back().endSeconds / 2;
  const auto doppler = [&](double t) {
    return c.centreHz - halfSpan * std::tanh((t - middle) / tau);
  };
  varnock::synth::IqSettings settings;
  settings.rateHz = Rate;
  settings.seconds = keyed.frames.back().endSeconds + 2;
  settings.frequencyHz = doppler;
  settings.snrDb = c.snrDb;
  auto samples = varnock::synth::RenderIq(keyed.elements, settings);
  if (c.carrierHz != 0) {
    settings.frequencyHz = [&](double) { return c.carrierHz; };
    settings.snrDb.reset();
    settings.amplitude *= std::sqrt(10.0);
    settings.keyed = false;
    const auto carrier = varnock::synth::RenderIq(keyed.elements, settings);
    for (std::size_t n = 0; n < samples.size(); ++n) samples[n] += carrier[n];
  }

  CarrierSearch search(Rate);
  for (std::size_t at = 0; at < samples.size(); at += 10000)
    search.feed(std::span(samples).subspan(at, std::min<std::size_t>(10000, samples.size() - at)));
  search.finish();
  // Judged through the frames, where the beacon keys.
  int within = 0, judged = 0;
  double worst = 0;
  for (const auto &frame : keyed.frames) {
    for (double t = frame.startSeconds; t < frame.endSeconds; t += 0.25) {
      const double error = std::abs(search.frequencyAt(t * Rate) - doppler(t));
      worst = std::max(worst, error);
      within += error < 15;
      ++judged;
    }
  }
  EXPECT_GE(double(within) / judged, 0.98) << "worst " << worst << " Hz";
  EXPECT_LT(worst, 50);
}

INSTANTIATE_TEST_SUITE_P(
    Passes, CarrierSearchCase,
    ::testing::Values(SearchCase{"clear", 0, 55, 3000, 0}, SearchCase{"weak", -10, 55, -6000, 0},
                      SearchCase{"beside a steady carrier", -6, 55, 1000, 2000},
                      SearchCase{"steep", -6, 64, 0, 0}),
    ByCaseName());

}  // namespace
