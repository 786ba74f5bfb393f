// SPDX-License-Identifier: GPL-3.0-or-later
// Listening to every keyed signal at once: the beacon is read beside a stronger carrier
// or station, two beacons are both read, and a beacon alone is read once.
#include "audio/earpool.h"
#include "audio/band/spectrogram.h"
#include "beaconsynth.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

using namespace varnock;
using varnock::testing::ByCaseName;

namespace {

struct Heard {
  std::vector<audio::frame::HeardFrame> frames;
  std::size_t mostOtherEars = 0;
};

/// The sound through a spectrogram into the pool, in blocks as a sound card gives them.
Heard listen(const std::vector<float> &samples, std::optional<double> listenHz) {
  audio::band::Spectrogram spectrogram;
  Heard heard;
  audio::EarPool::Sink sink;
  sink.frame = [&heard](const audio::frame::HeardFrame &frame) { heard.frames.push_back(frame); };
  audio::EarPool pool(spectrogram.windowSum(), spectrogram.windowEnergy(), 0.995, sink);
  pool.setListenFrequency(listenHz);
  constexpr std::size_t Block = 3000;
  for (std::size_t at = 0; at < samples.size(); at += Block) {
    const auto block =
        std::span<const float>(samples).subspan(at, std::min(Block, samples.size() - at));
    pool.addSamples(block);
    spectrogram.feed(block,
                     [&pool](std::span<const float> power, long long) { pool.addHop(power); });
    pool.settle();
    heard.mostOtherEars = std::max(heard.mostOtherEars, pool.otherPitchesHz().size());
  }
  pool.finish();
  return heard;
}

std::vector<QStringList> randomFrames(int count, unsigned seed) {
  std::mt19937_64 random(seed);
  std::vector<QStringList> frames;
  for (int i = 0; i < count; ++i) frames.push_back(synth::RandomCodes(random));
  return frames;
}

struct BandCase {
  const char *name;
  double beaconHz;
  std::vector<synth::Interferer> others;
  /// A second beacon, keyed with other frames, this far up or down and this much weaker.
  std::optional<double> secondBeaconHz = std::nullopt;
  std::optional<double> listenHz = std::nullopt;
  std::size_t mostOtherEars = 1;
};

const BandCase BandCases[] = {
    {"a beacon alone", 1100, {}, std::nullopt, std::nullopt, 0},
    {"a carrier 350 Hz below, as strong", 1400, {{1050, 0, false}}},
    {"a carrier 350 Hz above, 6 dB stronger", 900, {{1250, 6, false}}},
    {"a station 200 Hz above, 6 dB stronger", 1600, {{1800, 6, true}}},
    {"two beacons", 700, {}, 1900},
    // Told a pitch 9 Hz below the beacon, the band holds the candidate 100 Hz below it,
    // toward which the carrier draws the mixer's 2 ms turns (350 Hz above is 150 Hz below,
    // modulo 500 Hz).
    {"listening 9 Hz low beside a carrier", 1869, {{2219, 0, false}}, std::nullopt, 1860, 0},
};

void PrintTo(const BandCase &c, std::ostream *out) { *out << c.name; }

class Ears : public ::testing::TestWithParam<BandCase> {};

// Every frame sent is read whole exactly once, at its time and with its own pitch, and
// nothing else is read; an ear starts only beside the first one, for a signal it
// does not follow.
TEST_P(Ears, ReadEveryBeaconOnce) {
  const BandCase &c = GetParam();
  synth::PassSettings settings;
  settings.pitchHz = c.beaconHz;
  settings.snrDb = 0;
  settings.interferers = c.others;
  settings.seed = 5;
  synth::Pass pass = synth::RenderPass(randomFrames(2, 3), settings);
  std::vector<std::pair<synth::SentFrame, double>> sent;
  for (const auto &frame : pass.frames) sent.emplace_back(frame, c.beaconHz);
  if (c.secondBeaconHz) {
    synth::PassSettings second;
    second.pitchHz = *c.secondBeaconHz;
    second.snrDb.reset();
    second.amplitude = settings.amplitude / 2;  // 6 dB weaker
    second.leadInSeconds = 9;
    const synth::Pass other = synth::RenderPass(randomFrames(2, 4), second);
    const std::size_t n = std::min(pass.samples.size(), other.samples.size());
    for (std::size_t i = 0; i < n; ++i) pass.samples[i] += other.samples[i];
    for (const auto &frame : other.frames) {
      if (frame.endSeconds < double(n) / settings.sampleRateHz)
        sent.emplace_back(frame, *c.secondBeaconHz);
    }
  }
  const Heard heard = listen(pass.samples, c.listenHz);

  EXPECT_LE(heard.mostOtherEars, c.mostOtherEars);
  for (const auto &[frame, pitchHz] : sent) {
    const auto read = std::count_if(heard.frames.begin(), heard.frames.end(), [&](const auto &f) {
      return f.complete() && f.line() == frame.line &&
             std::abs(f.startSeconds - frame.startSeconds) < 0.05 &&
             std::abs(f.pitchHz - pitchHz) < 5;
    });
    EXPECT_EQ(read, 1) << frame.line.toStdString() << " at " << pitchHz << " Hz";
  }
  const auto records = std::count_if(heard.frames.begin(), heard.frames.end(),
                                     [](const auto &f) { return f.becomesRecord(false); });
  EXPECT_EQ(std::size_t(records), sent.size());
}

INSTANTIATE_TEST_SUITE_P(EarPool, Ears, ::testing::ValuesIn(BandCases), ByCaseName());

}  // namespace
