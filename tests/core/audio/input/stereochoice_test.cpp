// SPDX-License-Identifier: GPL-3.0-or-later
// A stereo recording whose channels carry different sound reads at least as well as its
// better channel alone; one whose channels carry the same sound is mixed as it always was.
#include "audio/input/recordingreader.h"
#include "audio/recordingdecoder.h"
#include "beaconsynth.h"
#include "recordingwriter.h"
#include "rownames.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>
#include <vector>

using namespace varnock;

namespace {

constexpr double kRateHz = 8000;

struct Record {
  QString line;
  double seconds;
};

std::vector<Record> Decode(const QString &path) {
  std::vector<Record> records;
  audio::RecordingSink sink;
  sink.record = [&](const QString &line, const FromSound &sound) {
    records.push_back({line, sound.seconds});
  };
  sink.nearMiss = [](const audio::frame::HeardFrame &, const QString &) {};
  audio::RecordingSettings settings;
  settings.wholeFramesOnly = true;
  audio::DecodeRecording(path, settings, sink);
  return records;
}

void WriteStereo(const QString &path, const std::vector<float> &left,
                 const std::vector<float> &right) {
  std::vector<float> frames(2 * left.size());
  for (std::size_t n = 0; n < left.size(); ++n) {
    frames[2 * n] = left[n];
    frames[2 * n + 1] = right[n];
  }
  SF_INFO info{};
  info.samplerate = int(kRateHz);
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(sf_writef_float(file, frames.data(), sf_count_t(left.size())), sf_count_t(left.size()));
  EXPECT_EQ(sf_close(file), 0);
}

struct CarrierCase {
  const char *name;
  double snrDb;        ///< the beacon's, on its own channel
  double carrierDb;    ///< the carrier's power over the beacon's key-down
  bool beaconOnRight;  ///< the carrier then on the left
};

class StereoChoice : public ::testing::TestWithParam<CarrierCase> {};

// A receiver settling: a steady carrier at the beacon's pitch on one channel for the
// first 3 s, as the beacon's frame begins, then silence; the beacon on the other.
TEST_P(StereoChoice, ReadsWhatTheBetterChannelCarries) {
  const CarrierCase c = GetParam();
  synth::PassSettings settings;
  settings.sampleRateHz = kRateHz;
  settings.wpm = 25;
  settings.snrDb = c.snrDb;
  settings.seed = 3;
  std::mt19937_64 random(11);
  const synth::Pass pass = synth::RenderPass({synth::RandomCodes(random)}, settings);
  ASSERT_EQ(pass.frames.size(), 1u);
  ASSERT_LT(pass.frames[0].startSeconds, 3);
  const double carrierAmplitude = settings.amplitude * std::pow(10, c.carrierDb / 20);
  std::vector<float> carrier(pass.samples.size(), 0.0f);
  for (std::size_t n = 0; n < std::size_t(3 * kRateHz); ++n)
    carrier[n] = float(carrierAmplitude *
                       std::sin(2 * std::numbers::pi * settings.pitchHz * double(n) / kRateHz));

  QTemporaryDir dir;
  const QString alone = dir.filePath(QStringLiteral("alone.wav"));
  QString error;
  ASSERT_TRUE(synth::WriteRecording(alone, pass.samples, kRateHz, synth::RecordingFormat::WavFloat,
                                    1, error))
      << error.toStdString();
  const QString stereo = dir.filePath(QStringLiteral("stereo.wav"));
  if (c.beaconOnRight) {
    WriteStereo(stereo, carrier, pass.samples);
  } else {
    WriteStereo(stereo, pass.samples, carrier);
  }

  const std::vector<Record> fromAlone = Decode(alone);
  ASSERT_EQ(fromAlone.size(), 1u) << "the channel alone reads the frame";
  EXPECT_EQ(fromAlone[0].line, pass.frames[0].line);
  const std::vector<Record> fromStereo = Decode(stereo);
  ASSERT_EQ(fromStereo.size(), 1u) << "the stereo recording lost the frame";
  EXPECT_EQ(fromStereo[0].line, pass.frames[0].line);
  EXPECT_NEAR(fromStereo[0].seconds, fromAlone[0].seconds, 0.02);
}

INSTANTIATE_TEST_SUITE_P(
    Carriers, StereoChoice,
    ::testing::Values(CarrierCase{"carrier as strong as the beacon", 0, 0, false},
                      CarrierCase{"carrier 6 dB over the beacon", 0, 6, false},
                      CarrierCase{"carrier 6 dB over, beacon on the right", 0, 6, true},
                      CarrierCase{"strong beacon, carrier 6 dB over it", 20, 6, false}),
    varnock::testing::ByCaseName());

}  // namespace
