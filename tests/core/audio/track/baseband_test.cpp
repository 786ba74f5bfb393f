// SPDX-License-Identifier: GPL-3.0-or-later
// The baseband: the tone's frequency measured from the mixed-down signal itself, and the
// chunks it hands on, a key-down's sum coherent at the tone's amplitude.
#include "audio/track/baseband.h"
#include "audio/common/decodertime.h"
#include "beaconsynth.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

using namespace varnock;
using varnock::testing::ByCaseName;

namespace {

const QString Text = QStringLiteral("BJ1SA XW XW AUV EBD NT4 6AU VEB DNT XW XW");

struct Mixed {
  std::vector<std::complex<double>> chunks;
  /// After each track point: the time of the last chunk handed on, and the frequency.
  std::vector<std::pair<double, double>> frequency;
};

/// The pass mixed down with a track that says there is a tone all along, `trackErrorHz`
/// away from where it really is; told to listen at `listenHz`, if any.
Mixed mixDown(const synth::Pass &pass, const synth::PassSettings &settings, double trackErrorHz,
              std::optional<double> listenHz = std::nullopt) {
  audio::track::Baseband baseband;
  baseband.setListenFrequency(listenHz);
  baseband.addSamples(pass.samples);
  Mixed mixed;
  for (long long b = 0; audio::BlockCentreSample(b) < double(pass.samples.size()); ++b) {
    audio::track::TrackPoint point;
    point.block = b;
    point.centreSample = audio::BlockCentreSample(b);
    point.tone = true;
    point.frequencyHz =
        settings.pitchHz + settings.driftHzPerSecond * point.centreSample / 8000 + trackErrorHz;
    point.strength = 10;
    baseband.addTrackPoint(point, mixed.chunks);
    if (!mixed.chunks.empty()) {
      mixed.frequency.emplace_back(audio::SecondsOfChunks(double(mixed.chunks.size() - 1)),
                                   baseband.frequencyHz());
    }
  }
  baseband.finish(mixed.chunks);
  return mixed;
}

struct FrequencyCase {
  const char *name;
  double pitchHz;
  double driftHzPerSecond;
  double trackErrorHz;
  double snrDb;
  double toleranceHz;
  /// Another station keying beside the tone; the baseband is then told the tone's pitch.
  std::optional<synth::Interferer> station = std::nullopt;
};

const FrequencyCase FrequencyCases[] = {
    {"steady, track right", 1000, 0, 0, 0, 1},
    {"steady, track 8 Hz high", 1234.5, 0, 8, 0, 1},
    {"steady, track 30 Hz low", 700, 0, -30, 0, 1},
    {"weak", 1500, 0, 4, -8, 4},
    {"drifting up 20 Hz/s", 900, 20, 0, 0, 1.5},
    {"drifting down 50 Hz/s", 2200, -50, 5, 0, 4},
    {"a station 200 Hz above, 6 dB stronger", 1000, 0, 4, 0, 1.5, synth::Interferer{1200, 6, true}},
    {"a station 230 Hz below, 10 dB stronger", 1500, 0, -4, 0, 4,
     synth::Interferer{1270, 10, true}},
};

void PrintTo(const FrequencyCase &c, std::ostream *out) { *out << c.name; }

class Frequency : public ::testing::TestWithParam<FrequencyCase> {};

// From the first second of keying to the end of the text, the frequency it measured is
// the tone's within a hertz or so (a few at -8 dB, or drifting fast), however far the
// track was off; and told where to listen, however strong another station beside it.
TEST_P(Frequency, IsTheTones) {
  const FrequencyCase &c = GetParam();
  synth::PassSettings settings;
  settings.pitchHz = c.pitchHz;
  settings.driftHzPerSecond = c.driftHzPerSecond;
  settings.snrDb = c.snrDb;
  settings.seed = 9;
  if (c.station) settings.interferers.push_back(*c.station);
  const synth::Pass pass = synth::RenderText(Text, settings);
  const Mixed mixed = mixDown(pass, settings, c.trackErrorHz,
                              c.station ? std::optional<double>(c.pitchHz) : std::nullopt);
  EXPECT_EQ(mixed.chunks.size(), pass.samples.size() / 16);
  int checked = 0;
  double worst = 0;
  for (const auto &[seconds, hz] : mixed.frequency) {
    if (seconds < pass.elements.front().startSeconds + 1 ||
        seconds > pass.elements.back().endSeconds) {
      continue;
    }
    worst = std::max(worst, std::abs(hz - (c.pitchHz + c.driftHzPerSecond * seconds)));
    ++checked;
  }
  EXPECT_GT(checked, 100);
  EXPECT_LT(worst, c.toleranceHz);
}

INSTANTIATE_TEST_SUITE_P(Baseband, Frequency, ::testing::ValuesIn(FrequencyCases), ByCaseName());

// Inside a dah, each chunk is the sum of 16 samples of the tone mixed down to zero (and of
// its image, which averages out): the dah's chunks add up coherently, at 16 · 0.25 / 2
// a chunk, less the little that what is left of the frequency's error turns away.
TEST(Baseband, HandsOnKeyDownChunksCoherentAtTheTonesAmplitude) {
  synth::PassSettings settings;
  settings.pitchHz = 1111;
  settings.driftHzPerSecond = 10;
  const synth::Pass pass = synth::RenderText(Text, settings);
  const Mixed mixed = mixDown(pass, settings, 6);
  int dahs = 0;
  for (const synth::Element &element : pass.elements) {
    if (element.endSeconds - element.startSeconds < 0.2 || element.startSeconds < 3) continue;
    const auto first = std::size_t(audio::ChunksOfSeconds(element.startSeconds)) + 5;
    const auto last = std::size_t(audio::ChunksOfSeconds(element.endSeconds)) - 5;
    std::complex<double> sum;
    double magnitudes = 0;
    for (std::size_t m = first; m < last; ++m) {
      sum += mixed.chunks[m];
      magnitudes += std::abs(mixed.chunks[m]);
    }
    EXPECT_NEAR(std::abs(sum) / double(last - first), 2.0, 0.1) << element.startSeconds;
    EXPECT_GT(std::abs(sum) / magnitudes, 0.99) << element.startSeconds;
    ++dahs;
  }
  EXPECT_GT(dahs, 10);
}

/// The pass mixed down with a track as the tracker gives it: the tone's pitch (its
/// retunes too) and its level where the key is down; in the gaps a block faint, and
/// `gapOffsetHz` from the tone, where the track wanders in the noise.
struct Retuned {
  std::vector<std::complex<double>> chunks;
  std::vector<audio::track::Baseband::Retune> retunes;
  std::vector<std::pair<double, double>> frequency;  // as in Mixed
  /// After each track point: its time, and how much sound has been handed on.
  std::vector<std::pair<double, double>> handedOn;
};

Retuned mixDownKeyed(const synth::Pass &pass, const synth::PassSettings &settings,
                     double gapOffsetHz = 0, double gapStrength = 1) {
  // The tone's amplitude in the mixed-down signal is 0.25, and the noise in 2,500 Hz of
  // the 4,000 the samples hold is snrDb below its power.
  const double noiseVariance = 0.125 / std::pow(10, settings.snrDb.value_or(99) / 10) * 4000 / 2500;
  audio::track::Baseband baseband;
  baseband.addSamples(pass.samples);
  Retuned mixed;
  for (long long b = 0; audio::BlockCentreSample(b) < double(pass.samples.size()); ++b) {
    const double seconds = audio::BlockCentreSample(b) / 8000;
    const bool keyed = std::any_of(pass.elements.begin(), pass.elements.end(), [&](const auto &e) {
      return e.startSeconds < seconds + 0.05 && e.endSeconds > seconds - 0.05;
    });
    audio::track::TrackPoint point;
    point.block = b;
    point.centreSample = audio::BlockCentreSample(b);
    point.tone = true;
    point.frequencyHz = synth::TonePitchHz(pass, settings, seconds) + (keyed ? 0 : gapOffsetHz);
    // The loudest hop over the noise: the tone's power over the noise's in the 10 Hz of
    // a 100 ms window.
    point.strength = keyed ? 0.0625 / noiseVariance * 800 : gapStrength;
    point.noiseVariance = noiseVariance;
    point.toneAmplitudeSquared = point.nearAmplitudeSquared = 0.0625;
    baseband.addTrackPoint(point, mixed.chunks);
    for (const audio::track::Baseband::Retune &retune : baseband.takeRetunes()) {
      mixed.retunes.push_back(retune);
    }
    if (!mixed.chunks.empty()) {
      mixed.frequency.emplace_back(audio::SecondsOfChunks(double(mixed.chunks.size() - 1)),
                                   baseband.frequencyHz());
    }
    mixed.handedOn.emplace_back(seconds, audio::SecondsOfChunks(double(mixed.chunks.size())));
  }
  baseband.finish(mixed.chunks);
  return mixed;
}

// When the keying stops, the sound after it is handed on as it comes, not held in case
// the listener retuned: nothing clear is heard anywhere, so nothing could be mixed at the
// wrong pitch. The last frame before a pause is read as soon as the others.
TEST(Baseband, HoldsNoSilenceForARetune) {
  synth::PassSettings settings;
  settings.pitchHz = 1200;
  settings.snrDb = 0;
  settings.seed = 6;
  settings.leadOutSeconds = 4;
  const synth::Pass pass = synth::RenderText(Text, settings);
  const Retuned mixed = mixDownKeyed(pass, settings);
  const double lastKeyUp = pass.elements.back().endSeconds;
  for (const auto &[seconds, handedOn] : mixed.handedOn) {
    if (seconds > lastKeyUp + 0.5 && seconds < lastKeyUp + 3) {
      EXPECT_GT(handedOn, seconds - 0.8) << seconds;
    }
  }
}

// A retune of hundreds of hertz is followed: where the tone moved is told, and not much
// more, the frequency is measured at the new pitch within a second, and the dahs either
// side are mixed down coherently, each at its own pitch.
TEST(Baseband, FollowsARetuneAndMixesEachSideAtItsPitch) {
  synth::PassSettings settings;
  settings.pitchHz = 1000;
  settings.snrDb = 3;
  settings.seed = 4;
  settings.vfoSteps = {8, 200, 550, 0.05, 0.25, 400, 2400};
  const synth::Pass pass = synth::RenderText(Text + u' ' + Text + u' ' + Text, settings);
  const Retuned mixed = mixDownKeyed(pass, settings);
  std::vector<synth::PitchStep> steps;
  for (const synth::PitchStep &step : pass.pitchSteps) {
    if (step.startSeconds > pass.elements.front().startSeconds + 2 &&
        step.endSeconds < pass.elements.back().endSeconds - 2) {
      steps.push_back(step);
    }
  }
  ASSERT_GE(steps.size(), 5u);
  const auto secondsOf = [](long long chunk) { return audio::SecondsOfChunks(double(chunk)); };
  // Each retune holds a step, whole, and each step within the keying lies in a retune.
  for (const audio::track::Baseband::Retune &retune : mixed.retunes) {
    const double from = secondsOf(retune.fromChunk), to = secondsOf(retune.toChunk);
    const auto step = std::find_if(pass.pitchSteps.begin(), pass.pitchSteps.end(), [&](auto s) {
      return from <= s.startSeconds && s.endSeconds <= to;
    });
    ASSERT_NE(step, pass.pitchSteps.end()) << "no step in the retune at " << from << " s";
    EXPECT_LT(to - from, 2.0) << from;
    for (const auto &[seconds, hz] : mixed.frequency) {
      if (seconds > to + 1 && seconds < to + 3) {
        EXPECT_NEAR(hz, step->toHz, 2) << seconds;
      }
    }
  }
  for (const synth::PitchStep &step : steps) {
    EXPECT_TRUE(std::any_of(mixed.retunes.begin(), mixed.retunes.end(),
                            [&](auto r) {
                              return secondsOf(r.fromChunk) <= step.startSeconds &&
                                     step.endSeconds <= secondsOf(r.toChunk);
                            }))
        << "the step at " << step.startSeconds << " s";
  }
  int dahs = 0;
  for (const synth::Element &element : pass.elements) {
    const bool nearRetune = std::any_of(mixed.retunes.begin(), mixed.retunes.end(), [&](auto r) {
      return element.endSeconds > secondsOf(r.fromChunk) - 1 &&
             element.startSeconds < secondsOf(r.toChunk) + 1;
    });
    if (element.endSeconds - element.startSeconds < 0.2 || element.startSeconds < 3 || nearRetune) {
      continue;
    }
    const auto first = std::size_t(audio::ChunksOfSeconds(element.startSeconds)) + 5;
    const auto last = std::size_t(audio::ChunksOfSeconds(element.endSeconds)) - 5;
    std::complex<double> sum;
    for (std::size_t m = first; m < last; ++m) sum += mixed.chunks[m];
    EXPECT_NEAR(std::abs(sum) / double(last - first), 2.0, 0.3) << element.startSeconds;
    ++dahs;
  }
  EXPECT_GT(dahs, 20);
}

// The track wanders in the noise between key-downs, to faint blocks 120 Hz from the
// tone; that is no retune, however often and however much they agree.
TEST(Baseband, TakesTheTrackWanderingInTheGapsForNoRetune) {
  synth::PassSettings settings;
  settings.pitchHz = 1500;
  settings.snrDb = -6;
  settings.seed = 5;
  const synth::Pass pass = synth::RenderText(Text + u' ' + Text, settings);
  const Retuned mixed = mixDownKeyed(pass, settings, 120, 6);
  EXPECT_TRUE(mixed.retunes.empty());
  for (const auto &[seconds, hz] : mixed.frequency) {
    if (seconds > pass.elements.front().startSeconds + 1) {
      EXPECT_NEAR(hz, 1500, 3) << seconds;
    }
  }
}

// Deep in the noise the 10 ms turns are noisy enough to put the tone on a candidate
// 100 Hz away after a silence; the track, which sees the tone in the spectrum, keeps the
// frequency on the tone, so a steady tone is never taken for a retune.
TEST(Baseband, KeepsToATonesPitchDeepInTheNoise) {
  struct Case {
    double pitchHz, snrDb;
    quint64 seed;
  };
  for (const Case c : {Case{1079, -10, 11}, Case{1919, -10, 12}, Case{388, -11, 13},
                       Case{2341, -11, 14}, Case{1456, -11, 15}}) {
    synth::PassSettings settings;
    settings.pitchHz = c.pitchHz;
    settings.snrDb = c.snrDb;
    settings.seed = c.seed;
    const synth::Pass pass =
        synth::RenderText(Text + u' ' + Text + u' ' + Text + u' ' + Text + u' ' + Text, settings);
    const Retuned mixed = mixDownKeyed(pass, settings, 0, 0);
    EXPECT_TRUE(mixed.retunes.empty()) << c.pitchHz << " Hz";
    int off = 0;
    for (const auto &[seconds, hz] : mixed.frequency) {
      if (seconds > pass.elements.front().startSeconds + 1) off += std::abs(hz - c.pitchHz) > 10;
    }
    EXPECT_EQ(off, 0) << c.pitchHz << " Hz";
  }
}

// Without a track there is nothing to mix at; the sound waits, and every ten seconds it
// is mixed at whatever there is rather than held without end.
TEST(Baseband, MixesWithoutATrackAfterAWhile) {
  audio::track::Baseband baseband;
  baseband.addSamples(std::vector<float>(8000 * 30, 0.0f));
  std::vector<std::complex<double>> chunks;
  for (long long b = 0; b < 300; ++b) {
    audio::track::TrackPoint point;
    point.block = b;
    point.centreSample = audio::BlockCentreSample(b);
    baseband.addTrackPoint(point, chunks);
    if (b == 50) {
      EXPECT_TRUE(chunks.empty());
    }
  }
  // Mixed at 10 and at 20 s, and handed on but for the half second that measures it.
  EXPECT_EQ(chunks.size(), std::size_t(audio::ChunksOfSeconds(19.6)));
  EXPECT_EQ(baseband.frequencyHz(), 0);
}

}  // namespace
