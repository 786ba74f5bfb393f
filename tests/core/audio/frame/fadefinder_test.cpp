// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the notches a spinning satellite cuts into its tone, from the envelope of the
// keying: what they take, what they leave heard, and what is not taken for one.
#include "audio/frame/fadefinder.h"
#include "audio/common/decodertime.h"
#include "mixeddown.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace varnock;
using varnock::testing::MixedDown;
using varnock::testing::MixedDownSettings;

namespace {

constexpr double Amplitude = 0.125;
const QString Text =
    QStringLiteral("BJ1SA XW XW AUV EBD NT4 6AU VEB DNT 4EB UAN TV6 DDE 4NA BTU 6EV XW XW");

/// A notch 30 dB deep and 0.25 s wide (the gain a raised cosine in dB), every `period`
/// seconds from `first`; none with no period.
std::function<double(double)> notches(double first, std::optional<double> period) {
  return [=](double t) {
    double middle = first;
    if (period) middle = first + std::round((t - first) / *period) * *period;
    const double off = t - middle;
    if (std::abs(off) >= 0.125) return 1.0;
    return std::pow(10.0, -30 * (0.5 + 0.5 * std::cos(2 * M_PI * off / 0.25)) / 20);
  };
}

/// Noise for `energy`: the tone's energy over the noise's in the finder's 16 ms window.
double noiseFor(double energy) { return 128 * Amplitude * Amplitude / energy; }

struct Keyed {
  synth::Pass pass;
  audio::track::MixedSignal signal;
  std::vector<audio::frame::ChunkSpan> fades;
};

Keyed keyed(std::function<double(double)> gain, double windowEnergy, unsigned seed = 1,
            bool station = false) {
  synth::Pass pass = varnock::testing::KeyedText(Text, 15);
  MixedDownSettings settings;
  if (station) {
    settings.station = MixedDownSettings::Station{
        200, 2 * Amplitude,
        varnock::testing::KeyedText(QStringLiteral("CQ CQ DE DL1ABC DL1ABC K TEST 73 ES GL"), 20,
                                    synth::Spacing::Standard, 1.3)
            .elements};
  }
  settings.amplitude = Amplitude;
  settings.noiseVariance = windowEnergy > 0 ? noiseFor(windowEnergy) : 0;
  settings.gain = std::move(gain);
  settings.seed = seed;
  audio::track::MixedSignal signal = MixedDown(pass.elements, settings);
  const audio::keying::LevelProfile level{{0, Amplitude * Amplitude}};
  auto fades = audio::frame::FindFades(signal, level, 0, signal.available());
  return {std::move(pass), std::move(signal), std::move(fades)};
}

bool unheard(const std::vector<audio::frame::ChunkSpan> &fades, long long chunk) {
  return std::any_of(fades.begin(), fades.end(), [chunk](const audio::frame::ChunkSpan &f) {
    return f.first <= chunk && chunk < f.second;
  });
}

double secondsUnheard(const std::vector<audio::frame::ChunkSpan> &fades) {
  double chunks = 0;
  for (const audio::frame::ChunkSpan &fade : fades) chunks += double(fade.second - fade.first);
  return audio::SecondsOfChunks(chunks);
}

// --- What is not a fade ---------------------------------------------------------------

struct SteadyCase {
  const char *name;
  double windowEnergy;  ///< 0: no noise
  bool chirps;          ///< every key-down rises over 25 ms, as a chirp's does
  bool station;         ///< another station keys 200 Hz away, 6 dB stronger
};

class Steady : public ::testing::TestWithParam<SteadyCase> {};

TEST_P(Steady, KeyingIsNoFade) {
  const SteadyCase &c = GetParam();
  const synth::Pass text = varnock::testing::KeyedText(Text, 15);
  std::function<double(double)> gain;
  if (c.chirps) {
    gain = [elements = text.elements](double t) {
      for (const synth::Element &e : elements) {
        if (t >= e.startSeconds && t < e.endSeconds)
          return std::min(1.0, (t - e.startSeconds) / 0.025);
      }
      return 1.0;
    };
  }
  for (unsigned seed = 1; seed <= 10; ++seed) {
    EXPECT_TRUE(keyed(gain, c.windowEnergy, seed, c.station).fades.empty()) << "seed " << seed;
  }
}

void PrintTo(const SteadyCase &c, std::ostream *out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(FindFades, Steady,
                         ::testing::Values(SteadyCase{"clean", 0, false, false},
                                           SteadyCase{"noisy", 60, false, false},
                                           SteadyCase{"less noisy", 300, false, false},
                                           SteadyCase{"chirping", 0, true, false},
                                           SteadyCase{"chirping in noise", 300, true, false},
                                           SteadyCase{"beside a station", 300, false, true}),
                         varnock::testing::ByCaseName());

// --- Notches ----------------------------------------------------------------------------

struct NotchCase {
  const char *name;
  double windowEnergy;
};

// A notch every 4 s: wherever its core (10 dB down or more) takes keyed tone, nothing is
// heard; those that fall wholly in a gap or swallow a dit whole leave no trace, and are
// found from the period of the others. The rest of the time is heard. (In noise, some
// edges are missed, and with them some notches: those are read as ever.)
TEST(FindFades, NothingKeyedInACoreIsHeard) {
  const auto gain = notches(2.3, 4.0);
  const Keyed k = keyed(gain, 0);
  int takenElements = 0;
  for (const synth::Element &element : k.pass.elements) {
    bool taken = false;
    for (auto m = (long long)audio::ChunksOfSeconds(element.startSeconds);
         audio::SecondsOfChunks(double(m)) < element.endSeconds; ++m) {
      if (gain(audio::SecondsOfChunks(double(m) + 0.5)) > 0.316) continue;
      taken = true;
      ASSERT_TRUE(unheard(k.fades, m))
          << "keyed in a notch at " << audio::SecondsOfChunks(double(m)) << " s, heard";
    }
    takenElements += taken;
  }
  EXPECT_GT(takenElements, 5);
  const double seconds = k.pass.elements.back().endSeconds;
  EXPECT_LT(secondsUnheard(k.fades), 0.2 * seconds);
}

class Notches : public ::testing::TestWithParam<NotchCase> {};

// A notch takes tens of milliseconds to take the tone down: where the key went up at the
// full level, the key-up just after it is heard, so that no reading can stretch the
// element into a notch that came next.
TEST_P(Notches, TheKeyUpAfterAFullElementIsHeard) {
  const auto gain = notches(2.3, 4.0);
  const Keyed k = keyed(gain, GetParam().windowEnergy);
  for (const synth::Element &element : k.pass.elements) {
    if (gain(element.endSeconds - 0.02) < 0.95) continue;
    for (double t = element.endSeconds; t < element.endSeconds + 0.015; t += audio::ChunkSeconds) {
      EXPECT_FALSE(unheard(k.fades, (long long)audio::ChunksOfSeconds(t)))
          << "key-up after the element ending at " << element.endSeconds << " s";
    }
  }
}

void PrintTo(const NotchCase &c, std::ostream *out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(FindFades, Notches,
                         ::testing::Values(NotchCase{"clean", 0}, NotchCase{"noisy", 300}),
                         varnock::testing::ByCaseName());

// One notch is found where it touches the keying, and no more is taken: without a period
// nothing else is foretold.
TEST(FindFades, OneNotchIsOneFade) {
  const auto gain = notches(10.0, std::nullopt);
  const Keyed k = keyed(gain, 0);
  ASSERT_FALSE(k.fades.empty());
  EXPECT_LT(secondsUnheard(k.fades), audio::frame::MaxFadeSeconds + 0.05);
  for (const audio::frame::ChunkSpan &fade : k.fades) {
    EXPECT_LT(std::abs(audio::SecondsOfChunks(double(fade.first + fade.second) / 2) - 10), 0.3);
  }
}

// Where the tone stands too little over the noise for the envelope to show an edge's
// shape, nothing is said.
TEST(FindFades, SaysNothingInDeepNoise) { EXPECT_TRUE(keyed(notches(2.3, 4.0), 10).fades.empty()); }

}  // namespace
