// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the keyed signals in the band: a keyed beacon or station is found, a carrier
// and noise are not, however strong.
#include "audio/band/keyedsignals.h"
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

/// Every report over the sound.
std::vector<std::vector<audio::band::KeyedSignal>> reports(const std::vector<float> &samples) {
  audio::band::Spectrogram spectrogram;
  audio::band::KeyedSignals keyed;
  std::vector<std::vector<audio::band::KeyedSignal>> all;
  spectrogram.feed(samples, [&](std::span<const float> power, long long) {
    if (auto report = keyed.addHop(power)) all.push_back(std::move(*report));
  });
  return all;
}

/// The share of reports that found a signal within 15 Hz of `hz`.
double shareFound(const std::vector<std::vector<audio::band::KeyedSignal>> &all, double hz) {
  const auto found = std::count_if(all.begin(), all.end(), [hz](const auto &report) {
    return std::any_of(report.begin(), report.end(), [hz](const audio::band::KeyedSignal &s) {
      return std::abs(s.frequencyHz - hz) <= 15;
    });
  });
  return all.empty() ? 0 : double(found) / double(all.size());
}

const QString Text = QStringLiteral("BJ1SA XW XW AUV EBD NT4 6AU VEB DNT 46A XW XW");

struct BandCase {
  const char *name;
  double beaconHz;
  std::optional<double> snrDb;  ///< none: digital silence around the signals
  std::vector<synth::Interferer> others;
  std::vector<double> keyedHz;  ///< found in nearly every report
};

const BandCase BandCases[] = {
    {"beacon alone", 1200, 0, {}, {1200}},
    {"weak beacon", 700, -12, {}, {700}},
    {"beacon beside a carrier 10 dB stronger", 1000, 0, {{1350, 10, false}}, {1000}},
    {"beacon beside a stronger station", 1500, -3, {{1700, 6, true}}, {1500, 1700}},
    {"two beacons", 900, -3, {{2100, -3, true, 15}}, {900, 2100}},
    // Without noise, the keying's faint sidebands far from the tone are no signals.
    {"beacon and station without noise", 1200, std::nullopt, {{1700, 0, true}}, {1200, 1700}},
};

void PrintTo(const BandCase &c, std::ostream *out) { *out << c.name; }

class KeyedBand : public ::testing::TestWithParam<BandCase> {};

// Once a few characters have been keyed, every report holds each keyed signal, and no
// other: not the carrier, not its skirts, nothing in the noise.
TEST_P(KeyedBand, FindsTheKeyedSignalsOnly) {
  const BandCase &c = GetParam();
  synth::PassSettings settings;
  settings.pitchHz = c.beaconHz;
  settings.snrDb = c.snrDb;
  settings.interferers = c.others;
  settings.leadInSeconds = 0.5;
  const auto all = reports(synth::RenderText(Text, settings).samples);
  ASSERT_GT(all.size(), 20u);
  for (double hz : c.keyedHz) EXPECT_GE(shareFound(all, hz), 0.9) << hz << " Hz";
  for (const auto &report : all) {
    for (const audio::band::KeyedSignal &signal : report) {
      const bool expected = std::any_of(c.keyedHz.begin(), c.keyedHz.end(), [&](double hz) {
        return std::abs(signal.frequencyHz - hz) <= 15;
      });
      EXPECT_TRUE(expected) << signal.frequencyHz << " Hz, keying " << signal.keying;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, KeyedBand, ::testing::ValuesIn(BandCases), ByCaseName());

TEST(KeyedSignals, NoiseAndCarriersAloneGiveNothing) {
  synth::PassSettings settings;
  settings.snrDb = 0;
  settings.interferers = {{600, 20, false}, {1500, 0, false}, {2200, -10, false}};
  settings.humDb = 0;
  const auto all = reports(synth::RenderNoise(60, settings));
  ASSERT_GT(all.size(), 50u);
  for (const auto &report : all) {
    for (const audio::band::KeyedSignal &signal : report) {
      ADD_FAILURE() << signal.frequencyHz << " Hz, keying " << signal.keying;
    }
  }
}

}  // namespace
