// SPDX-License-Identifier: GPL-3.0-or-later
// The band brought to sound: at every rate the beacon comes out at the pitch, its keying
// at the times it was keyed, and with the SNR it had in the band; with the Doppler given
// and without it.
#include "audio/iq/iqfrontend.h"
#include "iqpass.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <fftw3.h>

#include <cmath>
#include <numbers>

using varnock::audio::iq::FrontEndSettings;
using varnock::audio::iq::IqFrontEnd;
using varnock::testing::ByCaseName;

namespace {

struct Heard {
  std::vector<float> audio;
  double rateHz = 0;
};

Heard ThroughFrontEnd(const std::vector<std::complex<float>> &samples, FrontEndSettings settings) {
  IqFrontEnd frontEnd(std::move(settings));
  Heard heard;
  heard.rateHz = frontEnd.audioRateHz();
  for (std::size_t at = 0; at < samples.size(); at += 50000)
    frontEnd.feed(std::span(samples).subspan(at, std::min<std::size_t>(50000, samples.size() - at)),
                  heard.audio);
  frontEnd.finish(heard.audio);
  return heard;
}

/// The power spectrum of `seconds` of sound from `from`, Hann-windowed, in bins of
/// rate / size.
std::vector<double> Spectrum(const Heard &heard, double from, double seconds) {
  const auto first = std::size_t(from * heard.rateHz);
  const auto size = int(seconds * heard.rateHz);
  std::vector<float> in(static_cast<std::size_t>(size));
  std::vector<fftwf_complex> out(static_cast<std::size_t>(size / 2 + 1));
  std::vector<double> power(out.size());
  for (int n = 0; n < size; ++n) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (n + 0.5) / size);
    in[std::size_t(n)] = float(w * heard.audio[first + std::size_t(n)]);
  }
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(size, in.data(), out.data(), FFTW_ESTIMATE);
  fftwf_execute(plan);
  fftwf_destroy_plan(plan);
  for (std::size_t k = 0; k < power.size(); ++k)
    power[k] = double(out[k][0]) * out[k][0] + double(out[k][1]) * out[k][1];
  return power;
}

/// Where the strongest tone lies in a stretch, Hz, between bins by a parabola.
double PeakHz(const Heard &heard, double from, double seconds) {
  const std::vector<double> power = Spectrum(heard, from, seconds);
  std::size_t peak = 1;
  for (std::size_t k = 1; k + 1 < power.size(); ++k)
    if (power[k] > power[peak]) peak = k;
  const double l = std::log(power[peak - 1]), c = std::log(power[peak]),
               r = std::log(power[peak + 1]);
  const double offset = 0.5 * (l - r) / (l - 2 * c + r);
  return (double(peak) + offset) / seconds;
}

struct RateCase {
  const char *name;
  double rateHz;
  double beaconOffsetHz;  ///< the beacon's frequency less the band's centre
  bool dopplerGiven;
  double seconds;  ///< with the Doppler given; searched for, the whole frame
};

class FrontEndRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(FrontEndRate, PutsTheBeaconAtItsPitchAndItsKeyingAtItsTimes) {
  const RateCase &c = GetParam();
  std::mt19937_64 random(5);
  varnock::synth::PassSettings pass;
  pass.sampleRateHz = 1000;
  pass.snrDb.reset();
  const auto keyed = varnock::synth::RenderPass({varnock::synth::RandomCodes(random)}, pass);
  // The Doppler of a pass near its highest point: -45 Hz a second through 4 kHz.
  const auto doppler = [](double t) { return 4000 - 45 * t; };
  varnock::synth::IqSettings signal;
  signal.rateHz = c.rateHz;
  signal.seconds = c.dopplerGiven ? c.seconds : keyed.frames.back().endSeconds + 2;
  signal.frequencyHz = [&](double t) { return c.beaconOffsetHz + doppler(t); };
  // Searched for, the beacon is judged against the noise, as it always is in a band.
  if (!c.dopplerGiven) signal.snrDb = 6;
  const auto samples = varnock::synth::RenderIq(keyed.elements, signal);

  FrontEndSettings settings;
  settings.rateHz = c.rateHz;
  settings.beaconOffsetHz = [&](long long) { return c.beaconOffsetHz; };
  if (c.dopplerGiven)
    settings.dopplerHz = [&](double t) { return std::optional<double>(doppler(t)); };
  const Heard heard = ThroughFrontEnd(samples, settings);
  EXPECT_GE(heard.rateHz, 8000);
  EXPECT_LT(heard.rateHz, 16000);
  EXPECT_EQ(heard.audio.size(),
            std::size_t(std::ceil(double(samples.size()) * heard.rateHz / c.rateHz - 1e-9)));

  // The pitch, through each second the beacon keys in.
  for (double from = 3; from + 1 < signal.seconds - 3; from += 2) {
    EXPECT_NEAR(PeakHz(heard, from, 1), 1000, c.dopplerGiven ? 0.5 : 15) << "at " << from << " s";
  }
  // Each key-down's first edge, halfway up, where it was keyed: the amplitude from the
  // sound's power over 1 ms.
  const auto level = [&](double t) {
    const auto n = std::size_t(t * heard.rateHz);
    const auto width = std::size_t(heard.rateHz / 1000);
    double sum = 0;
    for (std::size_t i = n - width / 2; i < n + width / 2; ++i)
      sum += double(heard.audio[i]) * heard.audio[i];
    return std::sqrt(2 * sum / double(width));
  };
  int judged = 0;
  if (!c.dopplerGiven) return;  // the noise blurs the edges
  for (const auto &element : keyed.elements) {
    if (element.startSeconds < 2 || element.endSeconds > signal.seconds - 2) continue;
    double t = element.startSeconds - 0.01;
    while (level(t) < signal.amplitude / 2 && t < element.startSeconds + 0.01) t += 0.0001;
    EXPECT_NEAR(t, element.startSeconds, 0.0015) << "element at " << element.startSeconds << " s";
    ++judged;
  }
  EXPECT_GE(judged, 10);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, FrontEndRate,
    ::testing::Values(RateCase{"48 kHz, Doppler given", 48000, -7000, true, 20},
                      RateCase{"96 kHz, Doppler given", 96000, 20000, true, 20},
                      RateCase{"250 kHz, Doppler given", 250000, -100000, true, 20},
                      RateCase{"1 MHz, Doppler given", 1e6, 400000, true, 8},
                      RateCase{"48 kHz, searched for", 48000, 0, false, 0},
                      RateCase{"96 kHz, searched for", 96000, 30000, false, 0}),
    ByCaseName());

TEST(FrontEnd, GivesTheSoundTheSnrOfTheBand) {
  // A carrier at 0 dB in 2,500 Hz of the band: in the sound, its power over the noise in
  // 2,500 Hz about it must be the same.
  varnock::synth::IqSettings signal;
  signal.rateHz = 250000;
  signal.seconds = 20;
  signal.snrDb = 0;
  signal.frequencyHz = [](double) { return 31000.0; };
  signal.keyed = false;
  const auto samples = varnock::synth::RenderIq({}, signal);
  FrontEndSettings settings;
  settings.rateHz = signal.rateHz;
  settings.beaconOffsetHz = [](long long) { return 30000.0; };
  settings.dopplerHz = [](double) { return std::optional<double>(1000); };
  const Heard heard = ThroughFrontEnd(samples, settings);
  const double seconds = 16;
  const std::vector<double> power = Spectrum(heard, 2, seconds);
  const double binHz = 1 / seconds;
  double tone = 0, noise = 0;
  int noiseBins = 0;
  for (std::size_t k = 0; k < power.size(); ++k) {
    const double hz = double(k) * binHz;
    if (std::abs(hz - 1000) < 2) tone += power[k];
    if (hz > 300 && hz < 3500 && std::abs(hz - 1000) > 50) {
      noise += power[k];
      ++noiseBins;
    }
  }
  // Summed over its lobe, the tone's power does not depend on the window; nor does the
  // noise's per bin, taken against the tone's.
  const double noiseIn2500Hz = noise / noiseBins * (2500 / binHz);
  EXPECT_NEAR(10 * std::log10(tone / noiseIn2500Hz), 0.0, 0.3);
}

}  // namespace
