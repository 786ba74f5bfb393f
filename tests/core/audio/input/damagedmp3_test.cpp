// SPDX-License-Identifier: GPL-3.0-or-later
// A damaged MP3 read as the beacon was sent: every sound after the damage at its time in
// the recording, and the sound said to be lost what was lost.
#include "audio/input/recordingreader.h"
#include "beaconsynth.h"
#include "filebytes.h"
#include "recordingwriter.h"
#include "rownames.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <vector>

using varnock::audio::input::LostSound;
using varnock::audio::input::RecordingReader;
using varnock::synth::PassSettings;
using varnock::synth::RecordingFormat;
using varnock::synth::RenderPass;
using varnock::synth::WriteRecording;
using varnock::testing::ReadBytes;
using varnock::testing::WriteBytes;

namespace {

constexpr double kRateHz = 8000;
// An MP3 frame at 8 kHz: 576 samples.
constexpr double kMp3FrameSeconds = 576 / kRateHz;

/// Where, in its bytes, the first MP3 frame at or after `seconds` begins, as FFmpeg's
/// demuxer cuts the undamaged file; -1 where it cannot say.
qint64 FramePositionAt(const QString &path, double seconds) {
  AVFormatContext *format = nullptr;
  if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
    return -1;
  qint64 position = -1;
  AVPacket *packet = av_packet_alloc();
  const double secondsPerTick = av_q2d(format->streams[0]->time_base);
  while (position < 0 && av_read_frame(format, packet) >= 0) {
    if (packet->pts != AV_NOPTS_VALUE && double(packet->pts) * secondsPerTick >= seconds)
      position = packet->pos;
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  return position;
}

struct Read {
  std::vector<float> samples;
  std::vector<LostSound> lost;
  QString error;
};

Read ReadWhole(const QString &path) {
  QString error;
  const auto recording = RecordingReader::open(path, error);
  EXPECT_TRUE(recording) << error.toStdString();
  Read read;
  if (!recording) return read;
  std::vector<float> block(4096);
  while (const qint64 count = recording->read(block)) {
    if (count < 0) break;
    read.samples.insert(read.samples.end(), block.begin(), block.begin() + count);
  }
  read.lost = recording->lostSound();
  read.error = recording->error();
  return read;
}

struct Damage {
  const char *name;
  /// Damages the bytes of the file at the frame that begins at `frameAt`.
  std::function<void(QByteArray &bytes, qint64 frameAt)> make;
  bool soundLost;
};

class DamagedMp3 : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedMp3, KeepsEveryLaterSoundAtItsTimeAndSaysWhatWasLost) {
  PassSettings settings;
  settings.sampleRateHz = kRateHz;
  settings.wpm = 25;
  const auto pass = RenderPass(
      {{"TTT", "TTA", "TAV", "AUV", "EEE", "AUE", "TAT", "NNN", "AAA", "TTE", "AUV", "ETT", "T4T"},
       {"TTT", "TTA", "AU4", "AUV", "EEE", "AUE", "TAT", "NNN", "AAA", "TTE", "AUV", "ETT", "T44"}},
      settings);
  ASSERT_EQ(pass.frames.size(), 2u);
  QTemporaryDir dir;
  const QString good = dir.filePath(QStringLiteral("good.mp3"));
  QString error;
  ASSERT_TRUE(WriteRecording(good, pass.samples, kRateHz, RecordingFormat::Mp3, 1, error))
      << error.toStdString();

  // The MP3 frame a third of the way into the first beacon frame.
  const double damagedSeconds =
      pass.frames[0].startSeconds + (pass.frames[0].endSeconds - pass.frames[0].startSeconds) / 3;
  const qint64 frameAt = FramePositionAt(good, damagedSeconds);
  ASSERT_GT(frameAt, 0);
  QByteArray bytes = ReadBytes(good);
  GetParam().make(bytes, frameAt);
  const QString damaged = dir.filePath(QStringLiteral("damaged.mp3"));
  WriteBytes(damaged, bytes);

  const Read whole = ReadWhole(good);
  const Read read = ReadWhole(damaged);
  ASSERT_TRUE(whole.lost.empty());
  if (!GetParam().soundLost) {
    // Bytes that are no frame hold no sound: every sample is where it was.
    EXPECT_TRUE(read.lost.empty()) << read.error.toStdString();
    ASSERT_EQ(read.samples.size(), whole.samples.size());
    std::size_t differing = 0;
    for (std::size_t n = 0; n < whole.samples.size(); ++n)
      differing += std::abs(read.samples[n] - whole.samples[n]) > 1e-4f;
    EXPECT_EQ(differing, 0u);
    return;
  }
  // The damage is said, where it is.
  ASSERT_EQ(read.lost.size(), 1u) << read.error.toStdString();
  const LostSound lost = read.lost.front();
  EXPECT_NEAR(lost.atSeconds, damagedSeconds, 2 * kMp3FrameSeconds);
  EXPECT_GT(lost.seconds, 0);
  EXPECT_LT(lost.seconds, 0.5);
  EXPECT_TRUE(read.error.startsWith(QStringLiteral("damaged.mp3 is damaged at ")))
      << read.error.toStdString();

  // The recording keeps its length (FFmpeg trims the encoder's padding at the end by its
  // own count of frames, which the damage put out: that near-silence, less than a frame
  // of it, may stay), and from a few frames after the loss (the decoder's own memory of
  // the frames before) every sample is where it is in the undamaged file: what was said
  // to be lost is what was lost, no more and no less.
  ASSERT_GE(read.samples.size(), whole.samples.size());
  ASSERT_LT(read.samples.size(), whole.samples.size() + 576);
  const auto from =
      std::size_t(std::lround((lost.atSeconds + lost.seconds + 4 * kMp3FrameSeconds) * kRateHz));
  std::size_t differing = 0;
  for (std::size_t n = from; n < whole.samples.size(); ++n)
    differing += std::abs(read.samples[n] - whole.samples[n]) > 1e-4f;
  EXPECT_EQ(differing, 0u) << "of " << whole.samples.size() - from << " samples after the loss";
  // And silence stands in for it.
  const auto lostFrom = std::size_t(std::lround(lost.atSeconds * kRateHz));
  const auto lostTo = std::size_t(std::lround((lost.atSeconds + lost.seconds) * kRateHz));
  for (std::size_t n = lostFrom; n < lostTo; ++n) ASSERT_EQ(read.samples[n], 0.0f) << n;
}

/// Turns over the bits of `mask` in byte `headerByte` of the frame's 4-byte header.
std::function<void(QByteArray &, qint64)> FlipInHeader(int headerByte, char mask) {
  return [=](QByteArray &bytes, qint64 frameAt) {
    bytes[frameAt + headerByte] = char(bytes[frameAt + headerByte] ^ mask);
  };
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedMp3,
    ::testing::Values(
        // The demuxer loses the frame and cuts the frames after it as fewer packets.
        Damage{"sync lost", FlipInHeader(0, char(0xFF)), true},
        // A frame that says it is longer than it is swallows the next ones, decoded.
        Damage{"bitrate changed", FlipInHeader(2, char(0x80)), true},
        // What a recorder may leave between frames: no sound, and no time.
        Damage{"bytes that are no frame between two",
               [](QByteArray &bytes, qint64 frameAt) { bytes.insert(frameAt, 500, '\0'); }, false}),
    varnock::testing::ByCaseName());

}  // namespace
