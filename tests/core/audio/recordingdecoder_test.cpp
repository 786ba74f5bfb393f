// SPDX-License-Identifier: GPL-3.0-or-later
// Whole recordings through the reader and the decoder: damaged files keep their later
// frames at their true times and never give a false record; pipes are decoded as their
// sound arrives, and a stop ends the wait for it.
#include "audio/recordingdecoder.h"
#include "audio/input/recordingreader.h"
#include "beaconsynth.h"
#include "filebytes.h"
#include "recordingwriter.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace varnock;
using varnock::audio::input::RecordingReader;
using varnock::synth::RecordingFormat;
using varnock::testing::ReadBytes;
using varnock::testing::WriteBytes;

namespace {

constexpr double RateHz = 8000;

/// Two frames at 25 WPM, the second beginning about 35.7 s in.
synth::Pass TwoFramePass(double rateHz = RateHz) {
  synth::PassSettings settings;
  settings.sampleRateHz = rateHz;
  settings.wpm = 25;
  settings.snrDb = 15;
  std::mt19937_64 random(7);
  return synth::RenderPass({synth::RandomCodes(random), synth::RandomCodes(random)}, settings);
}

struct Heard {
  std::vector<std::pair<QString, double>> records;  ///< line, start seconds
  QStringList nearMisses;
  std::optional<QString> failure;
};

Heard Decode(const QString &path) {
  Heard heard;
  audio::RecordingSink sink;
  sink.record = [&](const QString &line, const FromSound &sound) {
    heard.records.emplace_back(line, sound.seconds);
  };
  sink.nearMiss = [&](const audio::frame::HeardFrame &, const QString &why) {
    heard.nearMisses << why;
  };
  heard.failure = audio::DecodeRecording(path, {}, sink);
  return heard;
}

/// Turns one byte over at `seconds` into the recording, by its share of the bytes.
void DamageAt(const QString &path, double seconds, double totalSeconds) {
  QByteArray bytes = ReadBytes(path);
  const auto at = qsizetype(double(bytes.size()) * seconds / totalSeconds);
  bytes[at] = char(bytes[at] ^ 0x5A);
  WriteBytes(path, bytes);
}

struct DamageCase {
  const char *name;
  const char *suffix;
  /// None: an MP3 as sox writes it, without a Xing frame that states its length.
  std::optional<RecordingFormat> format;
  /// Whether the format can tell damage (checksums) at all.
  bool damageShows;
  /// An MP3 without the frame that states its encoder's delay starts late by that delay,
  /// 0.14 s at 8 kHz but 0.02 s at 48 kHz.
  double rateHz = RateHz;
};

class DamagedRecording : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedRecording, KeepsTheIntactFrameAtItsTrueTimeAndNoFalseRecord) {
  const DamageCase c = GetParam();
  const synth::Pass pass = TwoFramePass(c.rateHz);
  ASSERT_EQ(pass.frames.size(), 2u);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("pass.") + QString::fromUtf8(c.suffix));
  QString error;
  if (c.format) {
    ASSERT_TRUE(synth::WriteRecording(file, pass.samples, c.rateHz, *c.format, 1, error))
        << error.toStdString();
  } else {
    const QString wav = dir.filePath(QStringLiteral("pass.wav"));
    ASSERT_TRUE(
        synth::WriteRecording(wav, pass.samples, c.rateHz, RecordingFormat::Wav16, 1, error));
    if (QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty())
      GTEST_SKIP() << "sox is not installed (scripts/setup.sh installs it)";
    ASSERT_EQ(QProcess::execute(QStringLiteral("sox"), {wav, file}), 0);
  }
  const double totalSeconds = double(pass.samples.size()) / c.rateHz;
  DamageAt(file, 14, totalSeconds);  // inside the first frame, which ends near 34 s

  const Heard heard = Decode(file);
  // Whatever became a record is what was sent: a wrong value is worse than none.
  bool firstFound = false, secondFound = false;
  for (const auto &[line, seconds] : heard.records) {
    const auto sent = std::find_if(pass.frames.begin(), pass.frames.end(),
                                   [&](const synth::SentFrame &f) { return f.line == line; });
    ASSERT_NE(sent, pass.frames.end()) << "a false record: " << line.toStdString();
    EXPECT_NEAR(seconds, sent->startSeconds, 0.1) << line.toStdString();
    firstFound = firstFound || sent == pass.frames.begin();
    secondFound = secondFound || sent == pass.frames.begin() + 1;
  }
  EXPECT_TRUE(secondFound) << "the frame after the damage is lost";
  if (c.damageShows) {
    EXPECT_FALSE(firstFound) << "a frame heard across lost sound became a record";
    ASSERT_TRUE(heard.failure.has_value());
    EXPECT_TRUE(heard.failure->startsWith(QStringLiteral("pass.%1 is damaged at 1").arg(c.suffix)))
        << heard.failure->toStdString();
    EXPECT_TRUE(heard.failure->contains(QStringLiteral("s of sound lost")))
        << heard.failure->toStdString();
    for (const QString &why : heard.nearMisses)
      EXPECT_TRUE(why.startsWith(QStringLiteral("heard across "))) << why.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DamagedRecording,
    ::testing::Values(DamageCase{"FLAC", "flac", RecordingFormat::Flac, true},
                      DamageCase{"Ogg Vorbis", "ogg", RecordingFormat::OggVorbis, true},
                      DamageCase{"Ogg Opus", "opus", RecordingFormat::OggOpus, true},
                      // MP3 frames carry no checksum: damage is heard, not seen.
                      DamageCase{"MP3 by sox", "mp3", std::nullopt, false, 48000}),
    varnock::testing::ByCaseName());

TEST(RecordingDecoder, AWholeRecordingGivesBothFramesAndNoComplaint) {
  const synth::Pass pass = TwoFramePass();
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("pass.flac"));
  QString error;
  ASSERT_TRUE(synth::WriteRecording(file, pass.samples, RateHz, RecordingFormat::Flac, 1, error));
  const Heard heard = Decode(file);
  EXPECT_FALSE(heard.failure.has_value()) << heard.failure->toStdString();
  ASSERT_EQ(heard.records.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(heard.records[i].first, pass.frames[i].line);
    EXPECT_NEAR(heard.records[i].second, pass.frames[i].startSeconds, 0.1);
  }
}

TEST(RecordingDecoder, GivesNoUtcPastTheYear9999) {
  const synth::Pass pass = TwoFramePass();
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("pass.flac"));
  QString error;
  ASSERT_TRUE(synth::WriteRecording(file, pass.samples, RateHz, RecordingFormat::Flac, 1, error));
  audio::RecordingSettings settings;
  settings.startUtc = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 50), Qt::UTC);
  std::vector<std::optional<QDateTime>> times;
  audio::RecordingSink sink;
  sink.record = [&](const QString &, const FromSound &sound) { times.push_back(sound.utc); };
  sink.nearMiss = [](const audio::frame::HeardFrame &, const QString &) {};
  audio::DecodeRecording(file, settings, sink);
  ASSERT_EQ(times.size(), 2u);
  ASSERT_TRUE(times[0].has_value());
  const QDateTime sent =
      settings.startUtc->addMSecs(std::llround(pass.frames[0].startSeconds * 1000));
  EXPECT_EQ(sent.date(), QDate(9999, 12, 31));
  EXPECT_LE(std::abs(times[0]->msecsTo(sent)), 100)
      << times[0]->toString(Qt::ISODateWithMs).toStdString();
  EXPECT_FALSE(times[1].has_value()) << "a time past 9999 cannot be written";
}

// Each record says what the decoder measured of its frame and where it was heard: the
// pass was sent at 25 WPM and 15 dB, on the synthesiser's tone.
TEST(RecordingDecoder, EachRecordSaysWhatWasMeasuredAndWhere) {
  const synth::Pass pass = TwoFramePass();
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("pass.wav"));
  QString error;
  ASSERT_TRUE(synth::WriteRecording(file, pass.samples, RateHz, RecordingFormat::Wav16, 1, error));
  audio::RecordingSettings settings;
  settings.source = {false, QStringLiteral("pass.wav"), QByteArray(32, '\x17')};
  std::vector<FromSound> heard;
  audio::RecordingSink sink;
  sink.record = [&](const QString &, const FromSound &sound) { heard.push_back(sound); };
  sink.nearMiss = [](const audio::frame::HeardFrame &, const QString &) {};
  audio::DecodeRecording(file, settings, sink);
  ASSERT_EQ(heard.size(), 2u);
  for (const FromSound &sound : heard) {
    EXPECT_EQ(sound.source, settings.source);
    ASSERT_TRUE(sound.snrDb && sound.wpm && sound.pitchHz);
    EXPECT_NEAR(*sound.snrDb, 15, 2);
    EXPECT_NEAR(*sound.wpm, 25, 0.5);
    EXPECT_NEAR(*sound.pitchHz, synth::PassSettings().pitchHz, 3);
    EXPECT_TRUE(sound.heardAs.isEmpty()) << "a whole frame is its line";
  }
}

/// A WAV header as a recorder writes it to a pipe, before it knows the length.
QByteArray StreamingWavHeader() {
  QByteArray header("RIFF\xFF\xFF\xFF\xFFWAVEfmt \x10\0\0\0\x01\0\x01\0", 24);
  const auto le32 = [](quint32 value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
  };
  header += le32(quint32(RateHz)) + le32(quint32(RateHz) * 2);
  header += QByteArray("\x02\0\x10\0data\xFF\xFF\xFF\xFF", 12);
  return header;
}

QByteArray Pcm16(std::span<const float> samples) {
  QByteArray bytes(qsizetype(samples.size() * 2), '\0');
  for (std::size_t n = 0; n < samples.size(); ++n) {
    const auto value = qint16(std::clamp(samples[n] * 32767.0f, -32768.0f, 32767.0f));
    bytes[qsizetype(2 * n)] = char(value & 0xFF);
    bytes[qsizetype(2 * n + 1)] = char((value >> 8) & 0xFF);
  }
  return bytes;
}

bool WriteAll(int descriptor, const QByteArray &bytes) {
  qsizetype at = 0;
  while (at < bytes.size()) {
    const ssize_t count =
        ::write(descriptor, bytes.constData() + at, std::size_t(bytes.size() - at));
    if (count <= 0) return false;
    at += count;
  }
  return true;
}

TEST(RecordingDecoder, DecodesAPipeAsItsSoundArrivesAndStopsWhenAsked) {
  // The first frame and a little more, then the writer holds the pipe open and waits: a
  // reader that needed the whole stream would print nothing until the pipe closed.
  const synth::Pass pass = TwoFramePass();
  const auto firstPart = std::size_t((pass.frames[0].endSeconds + 3) * RateHz);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::atomic<bool> stop = false;
  std::thread writer([&] {
    WriteAll(ends[1], StreamingWavHeader());
    // In pieces, as a sound card delivers them.
    for (std::size_t at = 0; at < firstPart; at += 4000)
      WriteAll(
          ends[1],
          Pcm16(std::span(pass.samples).subspan(at, std::min<std::size_t>(4000, firstPart - at))));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!stop && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::close(ends[1]);
  });

  Heard heard;
  audio::RecordingSink sink;
  sink.record = [&](const QString &line, const FromSound &sound) {
    heard.records.emplace_back(line, sound.seconds);
    stop = true;  // as Ctrl+C would, once the first record is out
  };
  sink.nearMiss = [](const audio::frame::HeardFrame &, const QString &) {};
  sink.stopRequested = [&] { return stop.load(); };
  QString error;
  auto source = audio::input::ByteSourceFromDescriptor(ends[0], QStringLiteral("standard input"),
                                                       sink.stopRequested, error);
  ASSERT_TRUE(source) << error.toStdString();
  auto recording =
      RecordingReader::open(std::move(source), QStringLiteral("standard input"), error);
  ASSERT_TRUE(recording) << error.toStdString();
  EXPECT_LT(recording->info().frames, 0) << "a pipe's placeholder is no length";
  heard.failure = audio::DecodeRecording(*recording, {}, sink);
  stop = true;
  writer.join();
  ::close(ends[0]);

  ASSERT_EQ(heard.records.size(), 1u);
  EXPECT_EQ(heard.records[0].first, pass.frames[0].line);
  EXPECT_FALSE(heard.failure.has_value())
      << "a stop is no damage: " << heard.failure->toStdString();
}

TEST(RecordingDecoder, AFifoWithoutAWriterCanBeStopped) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("live.wav"));
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  std::atomic<bool> stop = false;
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
  });
  audio::RecordingSink sink;
  sink.record = [](const QString &, const FromSound &) {};
  sink.nearMiss = [](const audio::frame::HeardFrame &, const QString &) {};
  sink.stopRequested = [&] { return stop.load(); };
  const std::optional<QString> failure = audio::DecodeRecording(fifo, {}, sink);
  canceller.join();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(*failure, QStringLiteral("live.wav was stopped before any sound came"));
}

TEST(RecordingDecoder, SaysStandardInputIsClosed) {
  QString error;
  const int closed = ::dup(0);
  ASSERT_GE(closed, 0);
  ::close(closed);
  EXPECT_FALSE(
      audio::input::ByteSourceFromDescriptor(closed, QStringLiteral("standard input"), {}, error));
  EXPECT_EQ(error, QStringLiteral("standard input is closed; a recording was expected"));
}

// Why a frame is no record names its unreadable groups and what each sounded like, all
// thirteen included: the user may still make them out.
TEST(RecordingDecoder, SaysWhichGroupsAreUnreadableAndHowTheySounded) {
  audio::frame::HeardFrame frame;
  for (std::size_t g = 0; g < frame.groups.size(); ++g) {
    frame.groups[g] = {QStringLiteral("T%1T").arg(char('A' + g)), 0.5, true};
  }
  frame.groups[3].readable = false;
  EXPECT_EQ(audio::UnreadableGroups(frame), QStringLiteral("group 4 unreadable, heard as TDT"));
  frame.groups[8].readable = false;
  EXPECT_EQ(audio::UnreadableGroups(frame),
            QStringLiteral("groups 4 and 9 unreadable, heard as TDT and TIT"));
  for (audio::frame::GroupReading &group : frame.groups) group.readable = false;
  EXPECT_EQ(audio::UnreadableGroups(frame),
            QStringLiteral("all 13 groups unreadable, heard as TAT, TBT, TCT, TDT, TET, TFT, "
                           "TGT, THT, TIT, TJT, TKT, TLT and TMT"));
}

}  // namespace
