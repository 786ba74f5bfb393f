// SPDX-License-Identifier: GPL-3.0-or-later
// The beacon decoder against synthesised passes whose truth is known.
#include "audio/cwdecoder.h"
#include "audio/input/recordingreader.h"
#include "beaconsynth.h"
#include "recordingwriter.h"
#include "rownames.h"
#include "sweeppasses.h"

#include <QTemporaryDir>

#include <ostream>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

// Failures show beacon lines as text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out) { *out << text.toStdString(); }
inline void PrintTo(const QStringList &lines, std::ostream *out) {
  *out << lines.join(QStringLiteral(" | ")).toStdString();
}
QT_END_NAMESPACE

using namespace varnock;
using varnock::testing::ByCaseName;

namespace {

struct Decoded {
  std::vector<audio::frame::HeardFrame> frames;
  QString heard;
  std::vector<audio::DecoderStatus> status;
};

/// Feeds `samples` in blocks of `block` (0: random sizes from `seed`).
Decoded decode(std::span<const float> samples, double rateHz, std::size_t block = 4096,
               unsigned seed = 1) {
  Decoded out;
  audio::CwDecoder::Sink sink;
  sink.frame = [&](const audio::frame::HeardFrame &frame) { out.frames.push_back(frame); };
  sink.heard = [&](QChar c, double) { out.heard += c; };
  sink.status = [&](const audio::DecoderStatus &status) { out.status.push_back(status); };
  audio::CwDecoder decoder(rateHz, sink);
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> size(1, 20000);
  for (std::size_t at = 0; at < samples.size();) {
    const std::size_t n = std::min(block ? block : size(random), samples.size() - at);
    decoder.feed(samples.subspan(at, n));
    at += n;
  }
  decoder.finish();
  return out;
}

std::vector<QStringList> randomFrames(int count, unsigned seed) {
  std::mt19937_64 random(seed);
  std::vector<QStringList> frames;
  for (int i = 0; i < count; ++i) frames.push_back(synth::RandomCodes(random));
  return frames;
}

/// The records: frames whose every group is readable.
QStringList recordLines(const Decoded &decoded) {
  QStringList lines;
  for (const auto &frame : decoded.frames) {
    if (frame.complete()) lines << frame.line();
  }
  return lines;
}

QStringList sentLines(const synth::Pass &pass) {
  QStringList lines;
  for (const auto &frame : pass.frames) lines << frame.line;
  return lines;
}

// --- Clean reception: every frame exact, at its time -------------------------------------

struct ReceptionCase {
  const char *name;
  double wpm;
  synth::Spacing spacing;
  double pitchHz;
  double snrDb;
  double driftHzPerSecond = 0;
  double fadingDepthDb = 0;
  int frames = 2;  ///< a drifting tone leaves the band after a minute or two
};

const ReceptionCase ReceptionCases[] = {
    {"slow wide low pitch", 10, synth::Spacing::Wide, 300, 0},
    {"fast wide high pitch", 25, synth::Spacing::Wide, 2500, 0},
    {"standard spacing", 15, synth::Spacing::Standard, 800, 0},
    {"fast standard spacing", 25, synth::Spacing::Standard, 1300, 0},
    {"slow standard spacing", 10, synth::Spacing::Standard, 2100, 0},
    {"beacon as heard", 15, synth::Spacing::Wide, 1000, -3},
    {"drifting up", 15, synth::Spacing::Wide, 500, 0, 20, 0, 1},
    {"drifting down fast", 15, synth::Spacing::Wide, 2450, 0, -30, 0, 1},
    {"fading", 15, synth::Spacing::Wide, 900, 0, 0, 10},
};

void PrintTo(const ReceptionCase &c, std::ostream *out) { *out << c.name; }

class CleanReception : public ::testing::TestWithParam<ReceptionCase> {};

TEST_P(CleanReception, ReadsEveryFrameExactlyAtItsTime) {
  const ReceptionCase &c = GetParam();
  synth::PassSettings settings;
  settings.wpm = c.wpm;
  settings.spacing = c.spacing;
  settings.pitchHz = c.pitchHz;
  settings.snrDb = c.snrDb;
  settings.driftHzPerSecond = c.driftHzPerSecond;
  settings.fadingDepthDb = c.fadingDepthDb;
  settings.seed = 7;
  const synth::Pass pass = synth::RenderPass(randomFrames(c.frames, 11), settings);
  const Decoded decoded = decode(pass.samples, settings.sampleRateHz);

  EXPECT_EQ(recordLines(decoded), sentLines(pass));
  for (const auto &frame : decoded.frames) {
    const auto sent = std::find_if(pass.frames.begin(), pass.frames.end(),
                                   [&](const auto &s) { return s.line == frame.line(); });
    ASSERT_NE(sent, pass.frames.end());
    EXPECT_NEAR(frame.startSeconds, sent->startSeconds, 0.03);
    EXPECT_NEAR(frame.unitSeconds, 1.2 / c.wpm, 0.002);
    EXPECT_GT(frame.confidence, 0.99);
  }
}

INSTANTIATE_TEST_SUITE_P(Passes, CleanReception, ::testing::ValuesIn(ReceptionCases), ByCaseName());

// --- Recordings: every format and rate a listener may have ------------------------------

struct RecordingCase {
  const char *name;
  synth::RecordingFormat format;
  double rateHz;
  int channels = 1;
};

const RecordingCase RecordingCases[] = {
    {"WAV 16-bit 8 kHz", synth::RecordingFormat::Wav16, 8000},
    {"WAV 24-bit 44.1 kHz", synth::RecordingFormat::Wav24, 44100},
    {"WAV 32-bit 96 kHz", synth::RecordingFormat::Wav32, 96000},
    {"WAV float 192 kHz", synth::RecordingFormat::WavFloat, 192000},
    {"WAV 16-bit stereo 48 kHz", synth::RecordingFormat::Wav16, 48000, 2},
    {"FLAC 11.025 kHz", synth::RecordingFormat::Flac, 11025},
    {"FLAC 22.05 kHz", synth::RecordingFormat::Flac, 22050},
    {"Ogg Vorbis 48 kHz", synth::RecordingFormat::OggVorbis, 48000},
    {"Ogg Opus 48 kHz", synth::RecordingFormat::OggOpus, 48000},
    {"Ogg Opus 12 kHz", synth::RecordingFormat::OggOpus, 12000},
    {"MP3 44.1 kHz", synth::RecordingFormat::Mp3, 44100},
    {"MP3 16 kHz", synth::RecordingFormat::Mp3, 16000},
};

void PrintTo(const RecordingCase &c, std::ostream *out) { *out << c.name; }

class Recordings : public ::testing::TestWithParam<RecordingCase> {};

TEST_P(Recordings, DecodeFromTheFile) {
  const RecordingCase &c = GetParam();
  synth::PassSettings settings;
  settings.sampleRateHz = c.rateHz;
  settings.pitchHz = 700;
  settings.snrDb = 3;
  settings.leadInSeconds = 1;
  settings.seed = 3;
  const synth::Pass pass = synth::RenderPass(randomFrames(1, 5), settings);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("pass.") + synth::FileSuffix(c.format));
  QString error;
  ASSERT_TRUE(synth::WriteRecording(path, pass.samples, c.rateHz, c.format, c.channels, error))
      << error.toStdString();

  const auto file = audio::input::RecordingReader::open(path, error);
  ASSERT_TRUE(file) << error.toStdString();
  Decoded decoded;
  audio::CwDecoder::Sink sink;
  sink.frame = [&](const audio::frame::HeardFrame &frame) { decoded.frames.push_back(frame); };
  audio::CwDecoder decoder(file->info().sampleRateHz, sink);
  std::vector<float> block(8192);
  for (qint64 n; (n = file->read(block)) > 0;) decoder.feed(std::span(block).first(std::size_t(n)));
  decoder.finish();

  EXPECT_EQ(recordLines(decoded), sentLines(pass));
  ASSERT_EQ(decoded.frames.size(), 1u);
  // Codecs delay or pad a little; the time still points at the first element.
  EXPECT_NEAR(decoded.frames.front().startSeconds, pass.frames.front().startSeconds, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Formats, Recordings, ::testing::ValuesIn(RecordingCases), ByCaseName());

// --- Streaming ---------------------------------------------------------------------------

// The sound card hands over blocks of whatever size; a file is read in others.
TEST(CwDecoder, BlockSizesDoNotChangeWhatIsHeard) {
  synth::PassSettings settings;
  settings.snrDb = -6;
  settings.pitchHz = 1200;
  settings.seed = 21;
  const synth::Pass pass = synth::RenderPass(randomFrames(2, 8), settings);
  const Decoded whole = decode(pass.samples, settings.sampleRateHz, pass.samples.size());
  for (unsigned seed : {1u, 2u}) {
    const Decoded pieces = decode(pass.samples, settings.sampleRateHz, 0, seed);
    ASSERT_EQ(pieces.frames.size(), whole.frames.size());
    for (std::size_t i = 0; i < whole.frames.size(); ++i) {
      EXPECT_EQ(pieces.frames[i].displayText(), whole.frames[i].displayText());
      EXPECT_EQ(pieces.frames[i].startSeconds, whole.frames[i].startSeconds);
      EXPECT_EQ(pieces.frames[i].confidence, whole.frames[i].confidence);
    }
    EXPECT_EQ(pieces.heard, whole.heard);
  }
  EXPECT_EQ(recordLines(whole), sentLines(pass));
}

TEST(CwDecoder, NoiseAloneGivesNoFrame) {
  synth::PassSettings settings;
  settings.snrDb = -8;  // the noise of a weak pass, without the pass
  settings.seed = 5;
  const std::vector<float> noise = synth::RenderNoise(600, settings);
  const Decoded decoded = decode(noise, settings.sampleRateHz);
  EXPECT_TRUE(recordLines(decoded).isEmpty());
}

TEST(CwDecoder, TellsPitchLevelAndSpeed) {
  synth::PassSettings settings;
  settings.snrDb = -5;
  settings.pitchHz = 1530;
  settings.wpm = 18;
  const synth::Pass pass = synth::RenderPass(randomFrames(1, 2), settings);
  const Decoded decoded = decode(pass.samples, settings.sampleRateHz);
  ASSERT_FALSE(decoded.status.empty());
  // Taken in the middle of the frame, when every estimate has settled.
  const audio::DecoderStatus &middle = decoded.status[decoded.status.size() / 2];
  EXPECT_TRUE(middle.tone);
  EXPECT_NEAR(middle.pitchHz, 1530, 2);
  EXPECT_NEAR(middle.snrDb, -5, 1.5);
  ASSERT_TRUE(middle.wpm.has_value());
  EXPECT_NEAR(*middle.wpm, 18, 0.5);
}

// Beside a stronger carrier, which the ear that follows the strongest tone stays on, what
// is told comes from the ear that reads the beacon once it has read a frame: the
// characters, the pitch and the speed; the carrier is among the other tones followed.
TEST(CwDecoder, TellsWhatTheEarReadingTheBeaconHears) {
  synth::PassSettings settings;
  settings.snrDb = 0;
  settings.pitchHz = 800;
  settings.interferers = {{1150, 6, false}};
  const synth::Pass pass = synth::RenderPass(randomFrames(2, 5), settings);
  const Decoded decoded = decode(pass.samples, settings.sampleRateHz);
  EXPECT_EQ(recordLines(decoded), sentLines(pass));
  EXPECT_TRUE(decoded.heard.contains(QStringLiteral("XW XW"))) << decoded.heard.toStdString();
  // In the second frame, after the first was read.
  const auto second =
      std::find_if(decoded.status.begin(), decoded.status.end(), [&](const auto &s) {
        return s.seconds > (pass.frames[1].startSeconds + pass.frames[1].endSeconds) / 2;
      });
  ASSERT_NE(second, decoded.status.end());
  EXPECT_NEAR(second->pitchHz, 800, 2);
  ASSERT_TRUE(second->wpm.has_value());
  EXPECT_NEAR(*second->wpm, 15, 0.5);
  ASSERT_EQ(second->otherPitchesHz.size(), 1u);
  EXPECT_NEAR(second->otherPitchesHz[0], 1150, 10);
}

// --- What it never does ------------------------------------------------------------------

// An odd copy stays odd: a character outside the alphabet is shown as heard, never
// forced into one of the ten.
TEST(CwDecoder, ShowsAnOddCharacterAsHeard) {
  synth::PassSettings settings;
  settings.snrDb = 5;
  QStringList codes = randomFrames(1, 4).front();
  codes[4] = QStringLiteral("AXV");
  const synth::Pass pass = synth::RenderText(
      QStringLiteral("BJ1SA XW XW ") + codes.join(u' ') + QStringLiteral(" XW XW"), settings);
  const Decoded decoded = decode(pass.samples, settings.sampleRateHz);
  ASSERT_EQ(decoded.frames.size(), 1u);
  EXPECT_EQ(decoded.frames.front().groups[4].text, QStringLiteral("AXV"));
  for (int g = 0; g < 13; ++g) {
    if (g != 4) {
      EXPECT_EQ(decoded.frames.front().groups[std::size_t(g)].text, codes[g]);
    }
  }
}

// Weak frames lose groups, but a group that cannot be read with confidence never stands
// in a record: every record is exactly what was sent.
TEST(CwDecoder, WeakSignalsGiveNoFalseRecord) {
  int unreadableGroups = 0;
  for (unsigned seed = 1; seed <= 3; ++seed) {
    synth::PassSettings settings;
    settings.snrDb = -11;
    settings.pitchHz = 500 + 400 * seed;
    settings.seed = seed;
    const synth::Pass pass = synth::RenderPass(randomFrames(3, seed + 40), settings);
    const Decoded decoded = decode(pass.samples, settings.sampleRateHz);
    const QStringList sent = sentLines(pass);
    for (const QString &line : recordLines(decoded)) {
      EXPECT_TRUE(sent.contains(line)) << "seed " << seed << ": " << line.toStdString() << " sent "
                                       << sent.join(u' ').toStdString();
    }
    for (const auto &frame : decoded.frames) {
      for (const auto &group : frame.groups) unreadableGroups += !group.readable;
    }
  }
  // The case is only worth its name if some groups were too weak to read.
  EXPECT_GT(unreadableGroups, 0);
}

// A spinning satellite's nulls, 20 dB deep and 1.6 s wide every 4 s, take the tone down
// and back within a frame. The search for headers follows them down, so that such a frame
// is at least heard: a near miss, its groups unreadable where the nulls broke them, and
// no group read wrong.
TEST(CwDecoder, FramesInSlowNullsAreHeard) {
  synth::PassSettings settings;
  settings.snrDb = 6;
  settings.pitchHz = 1100;
  settings.spinFading = {4, 1.6, 20, 0.05};
  const synth::Pass pass = synth::RenderPass(randomFrames(3, 7), settings);
  const Decoded decoded = decode(pass.samples, settings.sampleRateHz);
  EXPECT_GE(decoded.frames.size(), 2u);
  for (const audio::frame::HeardFrame &frame : decoded.frames) {
    const auto sent = std::min_element(pass.frames.begin(), pass.frames.end(),
                                       [&frame](const auto &a, const auto &b) {
                                         return std::abs(a.startSeconds - frame.startSeconds) <
                                                std::abs(b.startSeconds - frame.startSeconds);
                                       });
    ASSERT_NEAR(sent->startSeconds, frame.startSeconds, 0.5);
    for (int g = 0; g < beacon::GroupCount; ++g) {
      const audio::frame::GroupReading &group = frame.groups[std::size_t(g)];
      if (group.readable) {
        EXPECT_EQ(group.text, sent->codes[g]) << frame.startSeconds << " " << g;
      }
    }
  }
}

// Where the tone stands clear of the noise between the nulls, a frame read in them
// becomes a record: its groups keyed in a null unreadable, the others right. Two passes
// of the accuracy sweep's spin nulls, at +10 and +7 dB.
TEST(CwDecoder, FramesInSlowNullsBecomeRecordsWithGaps) {
  for (const auto &[snrDb, passNumber] : {std::pair{10.0, 0}, std::pair{7.0, 3}}) {
    const synth::SweepPass made =
        synth::MakeSweepPass(synth::SweepVariant::SpinNulls, snrDb, passNumber, 2);
    const synth::Pass pass = synth::RenderPass(made.codes, made.settings);
    const Decoded decoded = decode(pass.samples, made.settings.sampleRateHz);
    int records = 0;
    for (const audio::frame::HeardFrame &frame : decoded.frames) {
      if (!frame.becomesRecord(false)) continue;
      ++records;
      EXPECT_FALSE(frame.complete()) << snrDb;
      const auto sent = std::min_element(pass.frames.begin(), pass.frames.end(),
                                         [&frame](const auto &a, const auto &b) {
                                           return std::abs(a.startSeconds - frame.startSeconds) <
                                                  std::abs(b.startSeconds - frame.startSeconds);
                                         });
      ASSERT_NEAR(sent->startSeconds, frame.startSeconds, 0.5) << snrDb;
      for (int g = 0; g < beacon::GroupCount; ++g) {
        const audio::frame::GroupReading &group = frame.groups[std::size_t(g)];
        if (group.readable) {
          EXPECT_EQ(group.text, sent->codes[g]) << snrDb << " " << g;
        }
      }
    }
    EXPECT_GE(records, 1) << snrDb;
  }
}

}  // namespace

TEST(CwDecoder, DecodersOnTwoThreadsLeaveEachOtherAlone) {
  // A recording may be decoded while the sound card is: each decoder sets up its own
  // transforms as it goes, and those set-ups must not meet. Many short decoders on two
  // threads make them meet often.
  synth::PassSettings settings;
  settings.snrDb = 10;
  settings.leadInSeconds = 0.5;
  const synth::Pass pass = synth::RenderPass(randomFrames(1, 3), settings);
  const std::span<const float> start(pass.samples.data(),
                                     std::min<std::size_t>(pass.samples.size(), 8 * 8000));
  const Decoded alone = decode(start, settings.sampleRateHz);
  ASSERT_FALSE(alone.heard.isEmpty());
  std::atomic<int> differing = 0;
  const auto run = [&] {
    for (int i = 0; i < 600; ++i) {
      const Decoded decoded = decode(start, settings.sampleRateHz);
      if (decoded.heard != alone.heard || decoded.status.size() != alone.status.size()) {
        ++differing;
      }
    }
  };
  std::thread other(run);
  run();
  other.join();
  // A corrupted heap fails the process; a corrupted transform, what is heard.
  EXPECT_EQ(differing, 0);
}
