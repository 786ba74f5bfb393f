// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/input/recordingreader.h"
#include "audio/input/containerprobe.h"
#include "filebytes.h"
#include "recordingwriter.h"
#include "rownames.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

using varnock::audio::input::LooksLikeRecording;
using varnock::audio::input::RecordingReader;
using varnock::synth::FileSuffix;
using varnock::synth::RecordingFormat;
using varnock::synth::WriteIqRecording;
using varnock::synth::WriteRecording;
using varnock::testing::ReadBytes;
using varnock::testing::WriteBytes;

namespace {

// Writes recordings into a temporary folder, opens them with RecordingReader and checks the sound,
// the facts and the messages that come back. Tone, Noise and Signal make the sound;
// WriteRecording, WriteFrames or WriteBytes puts it in a file, and ReadAll reads it to its end.
// Where samples cannot be compared one by one, MeasureTone judges the result. Refusals come from
// open(), while damage among the samples shows in error() after reading. A last group checks
// LooksLikeRecording and the start time taken from metadata.
constexpr double kToneHz = 800;
// The reference for 0 dB in the round trips. Half of full scale leaves a codec room to overshoot
// without clipping.
constexpr double kToneAmplitude = 0.5;

// The phase depends on the sample index alone and starts at zero, so two calls with the same
// arguments line up sample for sample. At 8 kHz the default tone takes 10 samples a cycle.
std::vector<float> Tone(double rateHz, double seconds, double frequencyHz = kToneHz,
                        double amplitude = kToneAmplitude) {
  // Rounded, so that a product just below a whole number does not lose a sample.
  std::vector<float> samples(std::size_t(std::lround(seconds * rateHz)));
  for (std::size_t n = 0; n < samples.size(); ++n)
    samples[n] =
        float(amplitude * std::sin(2 * std::numbers::pi * frequencyHz * double(n) / rateHz));
  return samples;
}

// The amplitude is the standard deviation, so single peaks go several times higher. The seed fixes
// the sequence: equal seeds give the same noise, different seeds give channels that are unrelated.
std::vector<float> Noise(std::size_t count, double amplitude, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<float> normal(0, float(amplitude));
  std::vector<float> samples(count);
  for (float &sample : samples) sample = normal(random);
  return samples;
}

// Zero and -1 both stop ReadAll, so the last value is kept beside the samples to tell the end of
// the file from a failure.
struct ReadResult {
  std::vector<float> samples;
  qint64 last = 0;  ///< what the final read() returned: 0 at the end, -1 on failure
};

// The block size is a parameter because a reader may join pieces of its own buffers inside one
// block; a test can pick a size that forces this.
ReadResult ReadAll(RecordingReader &file, std::size_t blockSize = 1000) {
  ReadResult result;
  std::vector<float> block(blockSize);
  // Far more than any file here holds: a reader that never ends fails instead of hanging.
  for (int calls = 0; calls < 100000; ++calls) {
    result.last = file.read(block);
    // Leaves before the insert: with -1 the range would end before it begins.
    if (result.last <= 0) break;
    // Takes only the samples this call delivered; the rest of the block may still hold those of
    // the call before.
    result.samples.insert(result.samples.end(), block.begin(), block.begin() + result.last);
  }
  return result;
}

/// The tone's level in dB relative to `amplitude`, and the share of all power it holds,
/// over the middle half of the samples (away from codec start-up and padding).
struct ToneMeasure {
  double levelDb;
  double share;
};

// Correlates the samples with a cosine and a sine at kToneHz and joins both sums, so the phase,
// which a codec's delay shifts, does not matter. Needs at least two samples, as fewer leave the
// middle half empty and the count zero.
ToneMeasure MeasureTone(const std::vector<float> &samples, double rateHz, double amplitude) {
  // For 8000 samples the range is 2000 to 5999, which is 400 whole cycles of the tone at 8 kHz.
  const std::size_t begin = samples.size() / 4;
  const std::size_t end = samples.size() * 3 / 4;
  double in = 0, quadrature = 0, power = 0;
  for (std::size_t n = begin; n < end; ++n) {
    const double phase = 2 * std::numbers::pi * kToneHz * double(n) / rateHz;
    in += samples[n] * std::cos(phase);
    quadrature += samples[n] * std::sin(phase);
    power += double(samples[n]) * samples[n];
  }
  const double count = double(end - begin);
  // Over whole cycles a sine of amplitude A gives a joined sum of A * count / 2, so doubling and
  // dividing by the count gives A back.
  const double measured = 2 * std::hypot(in, quadrature) / count;
  // A sine of amplitude A has the mean power A * A / 2. A pure tone of 0.5 gives 0.125 over a
  // total of 0.125, a share of 1; noise and distortion raise the total and lower the share.
  return {20 * std::log10(measured / amplitude), (measured * measured / 2) / (power / count)};
}

/// Writes interleaved float frames with libsndfile directly, for layouts the recording
/// writer does not make.
void WriteFrames(const QString &path, int format, int rateHz, int channels,
                 const std::vector<float> &interleaved,
                 const std::function<void(SNDFILE *)> &tag = {}) {
  SF_INFO info{};
  info.samplerate = rateHz;
  info.channels = channels;
  info.format = format;
  SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
  // ASSERT returns from this function alone, which must be void for it. The caller carries on and
  // meets the missing file in its next step.
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  // Runs before the first frame is written, because libsndfile takes header data such as the
  // 'bext' chunk only until then.
  if (tag) tag(file);
  // libsndfile counts frames, one sample of each channel: 32000 samples in four channels are 8000
  // frames.
  const auto frames = sf_count_t(interleaved.size()) / channels;
  EXPECT_EQ(sf_writef_float(file, interleaved.data(), frames), frames);
  EXPECT_EQ(sf_close(file), 0);
}

// Left goes to the even places and right to the odd ones: {1, 2} and {3, 4} become {1, 3, 2, 4}.
// The length comes from left, so right must be at least as long.
std::vector<float> Interleave(const std::vector<float> &left, const std::vector<float> &right) {
  std::vector<float> frames(left.size() * 2);
  for (std::size_t n = 0; n < left.size(); ++n) {
    frames[2 * n] = left[n];
    frames[2 * n + 1] = right[n];
  }
  return frames;
}

// Each test gets its own temporary folder, removed with the fixture, so many tests can use the
// name pass.wav without meeting one another's files.
class RecordingReaderTest : public ::testing::Test {
 protected:
  // An empty name gives the folder itself, which the tests for folders and long paths build on.
  QString path(const QString &name) const { return m_dir.filePath(name); }

  /// A one-second tone at 8 kHz in `format`; the bytes of the file, for cutting up.
  QByteArray goodRecording(RecordingFormat format) {
    const QString file = path(QStringLiteral("good.") + FileSuffix(format));
    QString error;
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value. After
    // a failed write the caller gets whatever ReadBytes makes of the path.
    EXPECT_TRUE(WriteRecording(file, Tone(8000, 1), 8000, format, 1, error)) << error.toStdString();
    return ReadBytes(file);
  }

  /// `sound` written as a mono 8 kHz float WAV named `name`, opened; none if it fails.
  std::unique_ptr<RecordingReader> floatRecording(const QString &name,
                                                  const std::vector<float> &sound) {
    // Float samples carry NaN, infinity and values beyond 1.0 into the file, which integer samples
    // could not.
    WriteFrames(path(name), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1, sound);
    QString error;
    auto recording = RecordingReader::open(path(name), error);
    EXPECT_TRUE(recording) << error.toStdString();
    return recording;
  }

 private:
  QTemporaryDir m_dir;
};

// ---- Every format the writer makes reads back with its tone --------------------------

struct RoundTrip {
  const char *name;
  RecordingFormat format;
  double rateHz;
  int channels;
  const char *formatName;
  // Selects a comparison sample by sample; the lossy rows are held to a rough length and to the
  // level and purity of the tone.
  bool lossless;
};

// Adds the parameter through WithParamInterface because the fixture is already a ::testing::Test;
// TestWithParam would bring in a second one.
class RecordingReaderRoundTrip : public RecordingReaderTest,
                                 public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(RecordingReaderRoundTrip, ReadsBackTheRateTheLengthAndTheTone) {
  const RoundTrip c = GetParam();
  const std::vector<float> tone = Tone(c.rateHz, 1);
  const QString file = path(QStringLiteral("pass.") + FileSuffix(c.format));
  QString error;
  ASSERT_TRUE(WriteRecording(file, tone, c.rateHz, c.format, c.channels, error))
      << error.toStdString();
  EXPECT_TRUE(LooksLikeRecording(file));

  const auto recording = RecordingReader::open(file, error);
  ASSERT_TRUE(recording) << error.toStdString();
  // Opus decodes at 48 kHz whatever rate it was made from.
  const double rateHz = c.format == RecordingFormat::OggOpus ? 48000 : c.rateHz;
  EXPECT_EQ(recording->info().sampleRateHz, rateHz);
  EXPECT_EQ(recording->info().channels, c.channels);
  EXPECT_EQ(recording->info().formatName.toStdString(), c.formatName);
  // The file system knows when the file was written, but that is not a start: without a date in
  // the metadata none may be reported.
  EXPECT_FALSE(recording->info().startUtc.has_value());

  // read() hands out one mixed channel whatever the file holds, so the count of a stereo row is
  // compared with the length of the mono tone: 48000 samples for one second at 48 kHz, not 96000.
  const ReadResult read = ReadAll(*recording);
  EXPECT_EQ(read.last, 0) << recording->error().toStdString();
  EXPECT_TRUE(recording->error().isEmpty()) << recording->error().toStdString();
  const auto count = qint64(read.samples.size());
  if (c.lossless) {
    // Where the file states its length, it is the length it has.
    ASSERT_EQ(count, qint64(tone.size()));
    EXPECT_EQ(recording->info().frames, count);
    double worst = 0;
    for (std::size_t n = 0; n < tone.size(); ++n)
      worst = std::max(worst, double(std::abs(read.samples[n] - tone[n])));
    EXPECT_LT(worst, 1.0 / 32768);  // within one step of 16 bits
  } else {
    // Codecs may pad the ends a little, never by much; a stated length counts whole
    // codec frames.
    EXPECT_NEAR(double(count), rateHz, 0.05 * rateHz);
    // A negative length means that the file does not state one; then only the samples read are
    // counted.
    if (recording->info().frames >= 0) {
      EXPECT_NEAR(double(recording->info().frames), double(count), 0.2 * rateHz);
    }
  }
  // Uses the rate of the decoded sound. For Opus made from 8 kHz a cycle of the tone takes 60
  // samples at 48 kHz, and measuring with 8000 would look for it at the wrong frequency.
  const ToneMeasure measured = MeasureTone(read.samples, rateHz, kToneAmplitude);
  // A lossy codec may change the level by 1 dB, about 0.89 to 1.12 times the amplitude.
  EXPECT_NEAR(measured.levelDb, 0, c.lossless ? 0.01 : 1.0);
  EXPECT_GT(measured.share, c.lossless ? 0.9999 : 0.98);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RecordingReaderRoundTrip,
    ::testing::Values(
        RoundTrip{"WAV 16 bit 8 kHz", RecordingFormat::Wav16, 8000, 1, "WAV, 16-bit integer", true},
        RoundTrip{"WAV 24 bit 44.1 kHz", RecordingFormat::Wav24, 44100, 1, "WAV, 24-bit integer",
                  true},
        RoundTrip{"WAV 32 bit 48 kHz stereo", RecordingFormat::Wav32, 48000, 2,
                  "WAV, 32-bit integer", true},
        RoundTrip{"WAV float 192 kHz", RecordingFormat::WavFloat, 192000, 1, "WAV, 32-bit float",
                  true},
        RoundTrip{"WAV float 11.025 kHz stereo", RecordingFormat::WavFloat, 11025, 2,
                  "WAV, 32-bit float", true},
        RoundTrip{"FLAC 8 kHz", RecordingFormat::Flac, 8000, 1, "FLAC, 16-bit", true},
        RoundTrip{"FLAC 48 kHz stereo", RecordingFormat::Flac, 48000, 2, "FLAC, 16-bit", true},
        RoundTrip{"Vorbis 8 kHz", RecordingFormat::OggVorbis, 8000, 1, "Ogg Vorbis", false},
        RoundTrip{"Vorbis 44.1 kHz stereo", RecordingFormat::OggVorbis, 44100, 2, "Ogg Vorbis",
                  false},
        RoundTrip{"Opus 8 kHz", RecordingFormat::OggOpus, 8000, 1, "Ogg Opus", false},
        RoundTrip{"Opus 12 kHz", RecordingFormat::OggOpus, 12000, 1, "Ogg Opus", false},
        RoundTrip{"Opus 48 kHz stereo", RecordingFormat::OggOpus, 48000, 2, "Ogg Opus", false},
        RoundTrip{"MP3 8 kHz", RecordingFormat::Mp3, 8000, 1, "MP3", false},
        RoundTrip{"MP3 22.05 kHz stereo", RecordingFormat::Mp3, 22050, 2, "MP3", false},
        RoundTrip{"MP3 44.1 kHz", RecordingFormat::Mp3, 44100, 1, "MP3", false},
        RoundTrip{"MP3 48 kHz stereo", RecordingFormat::Mp3, 48000, 2, "MP3", false}),
    varnock::testing::ByCaseName());

struct UnwritableRate {
  const char *name;
  RecordingFormat format;
  double rateHz;
  // Looked for anywhere in the message, so a row gives just the words that matter.
  const char *reason;
};

class RecordingWriterRate : public RecordingReaderTest,
                            public ::testing::WithParamInterface<UnwritableRate> {};

TEST_P(RecordingWriterRate, RefusesARateItsFormatCannotHoldAndLeavesNoFile) {
  const UnwritableRate c = GetParam();
  const QString file = path(QStringLiteral("pass.") + FileSuffix(c.format));
  QString error;
  EXPECT_FALSE(WriteRecording(file, Tone(c.rateHz, 0.1), c.rateHz, c.format, 1, error));
  EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
  // A refused write must leave nothing behind that a later step could take for a recording.
  EXPECT_FALSE(QFile::exists(file));
}

INSTANTIATE_TEST_SUITE_P(
    Rates, RecordingWriterRate,
    ::testing::Values(UnwritableRate{"Opus at 44.1 kHz", RecordingFormat::OggOpus, 44100,
                                     "Opus takes 8, 12, 16, 24 or 48 kHz, not 44.1 kHz"},
                      UnwritableRate{"MP3 at 10 kHz", RecordingFormat::Mp3, 10000, "not 10 kHz"}),
    varnock::testing::ByCaseName());

// ---- Stereo: two copies of one receiver, or I and Q ----------------------------------

struct StereoCase {
  const char *name;
  /// Writes the file; left and right are 5 s at 8 kHz, unless a case says otherwise.
  std::function<std::pair<std::vector<float>, std::vector<float>>()> channels;
  bool refused;
  /// The right channel's sign in the mix: -1 where it is the left turned over.
  float rightSign = 1;
};

class RecordingReaderStereo : public RecordingReaderTest,
                              public ::testing::WithParamInterface<StereoCase> {};

TEST_P(RecordingReaderStereo, MixesOneReceiverToMonoAndRefusesIAndQ) {
  const auto [left, right] = GetParam().channels();
  const QString file = path(QStringLiteral("pass.wav"));
  // Float WAV keeps the samples bit for bit, so the mix can be compared exactly below.
  WriteFrames(file, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 2, Interleave(left, right));
  QString error;
  const auto recording = RecordingReader::open(file, error);
  if (GetParam().refused) {
    EXPECT_FALSE(recording);
    // The message is checked up to the opening bracket and from its advice on; the reason between
    // them differs with the channels.
    EXPECT_TRUE(error.startsWith(QStringLiteral("pass.wav looks like an I/Q recording (")))
        << error.toStdString();
    EXPECT_TRUE(error.endsWith(QStringLiteral(
        "I/Q recordings are not supported yet — record the receiver's audio output instead")))
        << error.toStdString();
    return;
  }
  ASSERT_TRUE(recording) << error.toStdString();
  // Blocks that do not divide the seconds read ahead, so that one read straddles them.
  const ReadResult read = ReadAll(*recording, 7777);
  EXPECT_EQ(read.last, 0);
  // Must stop the test on a mismatch, since the loop below indexes both vectors by the length of
  // left.
  ASSERT_EQ(read.samples.size(), left.size());
  // A sample that is not finite counts as zero before the mix, so the other side survives at half
  // level: with a NaN at left[100], half of right[100] is expected.
  const auto finite = [](float value) { return std::isfinite(value) ? value : 0.0f; };
  // The mix is half the sum, which gives equal channels back unchanged and a lone channel at half
  // level. With right inverted the sign is -1, and 0.5 * (x - (-x)) is x again instead of silence.
  for (std::size_t n = 0; n < left.size(); ++n)
    ASSERT_EQ(read.samples[n], 0.5f * (finite(left[n]) + GetParam().rightSign * finite(right[n])))
        << "sample " << n;
}

// A tone of 0.3 over weak noise, at a fixed 8 kHz. Calls with the same seed and length give
// identical channels.
std::vector<float> Signal(unsigned seed, double seconds = 5) {
  // Rounded the same way as in Tone, so both vectors have equal length and the loop below stays
  // inside the tone.
  const auto count = std::size_t(std::lround(seconds * 8000));
  std::vector<float> signal = Noise(count, 0.05, seed);
  const std::vector<float> tone = Tone(8000, seconds, kToneHz, 0.3);
  for (std::size_t n = 0; n < signal.size(); ++n) signal[n] += tone[n];
  return signal;
}

// Works on its own copy, so the caller's samples stay as they are. A gain of 0.5 is 6 dB down; -1
// turns the signal over.
std::vector<float> Scaled(std::vector<float> samples, float gain) {
  for (float &sample : samples) sample *= gain;
  return samples;
}

// The refused rows have channels of equal power that are unlike each other throughout. Either sign
// alone is not enough: a far weaker unrelated channel is accepted, and so are channels that differ
// for their first seconds only.
INSTANTIATE_TEST_SUITE_P(
    Channels, RecordingReaderStereo,
    ::testing::Values(
        StereoCase{"the same sound on both", [] { return std::pair(Signal(1), Signal(1)); }, false},
        StereoCase{"right 6 dB weaker",
                   [] { return std::pair(Signal(1), Scaled(Signal(1), 0.5f)); }, false},
        // Mixed as they are, left and right would cancel to silence.
        StereoCase{"right inverted", [] { return std::pair(Signal(1), Scaled(Signal(1), -1)); },
                   false, -1},
        StereoCase{"right silent",
                   [] { return std::pair(Signal(1), std::vector<float>(40000, 0.0f)); }, false},
        StereoCase{"left silent",
                   [] { return std::pair(std::vector<float>(40000, 0.0f), Signal(1)); }, false},
        StereoCase{"both silent",
                   [] {
                     // 40000 samples are 5 s at 8 kHz, the length Signal has by default. With both
                     // sides silent there is no power to compare, and the file is still accepted.
                     return std::pair(std::vector<float>(40000, 0.0f),
                                      std::vector<float>(40000, 0.0f));
                   },
                   false},
        StereoCase{"unrelated but right 20 dB weaker",
                   [] { return std::pair(Signal(1), Scaled(Noise(40000, 0.05, 2), 0.1f)); }, false},
        // A dropout is no evidence: the samples around it are the same on both sides.
        StereoCase{"a NaN and an infinity in the first second",
                   [] {
                     std::vector<float> left = Signal(1, 12), right = Signal(1, 12);
                     // At 8 kHz index 100 lies at 0.0125 s and index 5000 at 0.625 s, one on each
                     // side, so each channel has a gap where the other has sound.
                     left[100] = std::numeric_limits<float>::quiet_NaN();
                     right[5000] = std::numeric_limits<float>::infinity();
                     return std::pair(left, right);
                   },
                   false},
        // A receiver settling: a carrier on one side for 3 s, then the same sound on both.
        StereoCase{"a carrier on the right for the first 3 s",
                   [] {
                     std::vector<float> left = Signal(1, 12), right = Signal(1, 12);
                     const std::vector<float> carrier = Tone(8000, 3, 1300, 0.3);
                     // Replaces the first 24000 of the 96000 samples on the right; from there on
                     // both sides are the same again.
                     std::copy(carrier.begin(), carrier.end(), right.begin());
                     return std::pair(left, right);
                   },
                   false},
        StereoCase{"a carrier on the right for the first 3 s, then silence",
                   [] {
                     // The 96000 zeros match the 12 s of left. After the carrier the right side
                     // falls silent, so no later stretch shows the two sides alike.
                     std::vector<float> left = Signal(1, 12), right(96000, 0.0f);
                     const std::vector<float> carrier = Tone(8000, 3, 1300, 0.3);
                     std::copy(carrier.begin(), carrier.end(), right.begin());
                     return std::pair(left, right);
                   },
                   false},
        StereoCase{"unrelated noise of equal power",
                   [] { return std::pair(Noise(40000, 0.1, 1), Noise(40000, 0.1, 2)); }, true},
        StereoCase{"unrelated noise of equal power for 12 s",
                   [] { return std::pair(Noise(96000, 0.1, 1), Noise(96000, 0.1, 2)); }, true},
        StereoCase{"a tone in quadrature",
                   [] {
                     std::vector<float> i(40000), q(40000);
                     for (std::size_t n = 0; n < i.size(); ++n) {
                       const double phase = 2 * std::numbers::pi * 1300 * double(n) / 8000;
                       i[n] = float(0.3 * std::cos(phase));
                       q[n] = float(0.3 * std::sin(phase));
                     }
                     return std::pair(i, q);
                   },
                   true}),
    varnock::testing::ByCaseName());

TEST_F(RecordingReaderTest, CountsSamplesThatAreNotNumbersAsDamage) {
  std::vector<float> sound = Tone(8000, 2);
  // Index 4000 is 0.5 s at 8 kHz and index 12000 is 1.5 s, so the message has to name the earlier
  // one.
  sound[4000] = std::numeric_limits<float>::quiet_NaN();
  sound[12000] = -std::numeric_limits<float>::infinity();
  const auto recording = floatRecording(QStringLiteral("float.wav"), sound);
  ASSERT_TRUE(recording);
  const ReadResult read = ReadAll(*recording);
  ASSERT_EQ(read.samples.size(), sound.size());
  // Bad samples become zero and are not dropped, since a shorter result would move the sound after
  // them to an earlier time.
  EXPECT_EQ(read.samples[4000], 0.0f);
  EXPECT_EQ(read.samples[12000], 0.0f);
  // Asked for after ReadAll, when both samples have been passed and counted.
  EXPECT_EQ(recording->error(),
            QStringLiteral("float.wav holds 2 samples that are not a number, first at 0.5 s, "
                           "read as silence"));
}

// A pass recorded hot in float keeps its peaks: clipped, the noise beside a weak beacon
// would lose part of its energy and the level its shape.
TEST_F(RecordingReaderTest, ReadsFloatSoundBeyondFullScaleAsRecorded) {
  std::vector<float> sound = Noise(16000, 1.5, 4);  // peaks to five times full scale
  sound[100] = 2e30f;                               // no recording holds this
  const auto recording = floatRecording(QStringLiteral("hot.wav"), sound);
  ASSERT_TRUE(recording);
  const ReadResult read = ReadAll(*recording);
  ASSERT_EQ(read.samples.size(), sound.size());
  // The value is finite, so it is limited to 1000 and not counted as damage: error() stays empty
  // below.
  EXPECT_EQ(read.samples[100], 1000.0f);
  // Puts the limit into the expected samples, so that the whole vectors can be compared exactly,
  // peaks above 1.0 included.
  sound[100] = 1000;
  EXPECT_EQ(read.samples, sound);
  EXPECT_TRUE(recording->error().isEmpty()) << recording->error().toStdString();
}

TEST_F(RecordingReaderTest, RefusesTheIqRecordingOfAnSdr) {
  // Four seconds at 48 kHz, the same length as the tone added below.
  std::vector<float> sound = Noise(4 * 48000, 0.05, 3);
  const std::vector<float> tone = Tone(48000, 4, kToneHz, 0.3);
  for (std::size_t n = 0; n < sound.size(); ++n) sound[n] += tone[n];
  const QString file = path(QStringLiteral("sdr.wav"));
  QString error;
  ASSERT_TRUE(WriteIqRecording(file, sound, 48000, 1000, error)) << error.toStdString();
  // I/Q has to count as a recording here although open() refuses it; otherwise the file would not
  // get as far as the message that explains the refusal.
  EXPECT_TRUE(LooksLikeRecording(file));
  EXPECT_FALSE(RecordingReader::open(file, error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("sdr.wav looks like an I/Q recording (")))
      << error.toStdString();
}

TEST_F(RecordingReaderTest, RefusesAWavWithTheAuxiChunkOfSdrPrograms) {
  // SDR# and HDSDR put an 'auxi' chunk, with the tuning and the start time, before the
  // samples; their recordings are otherwise ordinary WAV files.
  QByteArray bytes = goodRecording(RecordingFormat::Wav16);
  // The length is given because the literal holds zero bytes, at which a plain C string would end.
  // The size field, low byte first, is 0x10 = 16 and matches the bytes appended next.
  QByteArray auxi("auxi\x10\0\0\0", 8);
  auxi.append(16, '\0');
  // Offset 12 follows 'RIFF', the size and 'WAVE', where the first chunk begins.
  bytes.insert(12, auxi);
  // The RIFF size counts what follows its own first 8 bytes. The new chunk added 24 bytes, so the
  // size is computed again and stored low byte first.
  const quint32 riffSize = quint32(bytes.size() - 8);
  for (int i = 0; i < 4; ++i) bytes[4 + i] = char((riffSize >> (8 * i)) & 0xFF);
  const QString file = path(QStringLiteral("hdsdr.wav"));
  WriteBytes(file, bytes);
  QString error;
  EXPECT_FALSE(RecordingReader::open(file, error));
  EXPECT_TRUE(
      error.startsWith(QStringLiteral("hdsdr.wav looks like an I/Q recording (it has the "
                                      "'auxi' chunk")))
      << error.toStdString();
}

struct RateCase {
  const char *name;
  int rateHz;
  int channels;
  // Compared from the start of the message, so it includes the file name that the test uses,
  // pass.wav.
  const char *refusal;  ///< the start of the message; none: accepted
};

class RecordingReaderRate : public RecordingReaderTest,
                            public ::testing::WithParamInterface<RateCase> {};

TEST_P(RecordingReaderRate, TakesSoundCardRatesAndRefusesOthers) {
  const RateCase c = GetParam();
  std::vector<float> frames = Tone(c.rateHz, 0.5);
  // The same tone on both sides looks like one receiver, so a stereo row can be refused for its
  // rate only.
  if (c.channels == 2) frames = Interleave(frames, frames);
  const QString file = path(QStringLiteral("pass.wav"));
  WriteFrames(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.rateHz, c.channels, frames);
  QString error;
  const auto recording = RecordingReader::open(file, error);
  if (!c.refusal) {
    ASSERT_TRUE(recording) << error.toStdString();
    EXPECT_EQ(recording->info().sampleRateHz, c.rateHz);
  } else {
    EXPECT_FALSE(recording);
    EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.refusal))) << error.toStdString();
  }
}

// The accepted rows sit at 8 kHz, the lowest rate the last message allows, and at 192 kHz. A rate
// above is refused as I/Q even in mono, a rate below for being too low.
INSTANTIATE_TEST_SUITE_P(
    Rates, RecordingReaderRate,
    ::testing::Values(
        RateCase{"8 kHz", 8000, 1, nullptr}, RateCase{"192 kHz", 192000, 1, nullptr},
        RateCase{"192 kHz stereo", 192000, 2, nullptr},
        RateCase{"250 kHz", 250000, 1,
                 "pass.wav looks like an I/Q recording (its sample rate, 250 kHz, is above"},
        RateCase{"2.048 MHz stereo", 2048000, 2,
                 "pass.wav looks like an I/Q recording (its sample rate, 2048 kHz"},
        RateCase{"6 kHz", 6000, 1,
                 "pass.wav has a sample rate of 6 kHz; recordings need at least 8 kHz"}),
    varnock::testing::ByCaseName());

TEST_F(RecordingReaderTest, RefusesMoreThanTwoChannels) {
  const QString file = path(QStringLiteral("four.wav"));
  // 32000 samples make 8000 frames, one second, so the length and the rate give no other ground
  // for refusal.
  WriteFrames(file, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 4, std::vector<float>(4 * 8000, 0.1f));
  QString error;
  EXPECT_FALSE(RecordingReader::open(file, error));
  EXPECT_EQ(error, QStringLiteral("four.wav has 4 channels; a receiver's audio has one or two"));
}

// ---- Files that are not whole recordings ---------------------------------------------

enum class Outcome { OpenFails, ReadsWithError, ReadsAll };

// One way to spoil a good recording, with the place where it must show: in open(), in error()
// after reading, or nowhere when the sound is complete.
struct DamagedCase {
  const char *name;
  // The messages begin with or contain this name, so a change here needs the same change in
  // message.
  const char *fileName;
  /// Makes the file from the bytes of a good one-second 8 kHz recording in `source`;
  /// returns nothing to leave no file.
  std::function<std::optional<QByteArray>(const QByteArray &good)> make;
  // Rows that ignore the good bytes still name a format, since the test writes the good recording
  // before it calls make.
  RecordingFormat source;
  Outcome outcome;
  const char *message;  ///< open()'s or error()'s message begins so
  qint64 samples = -1;  ///< what read() hands out to the end; -1: any
};

class RecordingReaderDamaged : public RecordingReaderTest,
                               public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(RecordingReaderDamaged, SaysWhatIsWrongAndNeverPassesForWhole) {
  const DamagedCase &c = GetParam();
  const QString file = path(QString::fromUtf8(c.fileName));
  // Without bytes nothing is written under this name and open() meets a missing path. The good
  // recording lies beside it as good.wav or the like.
  if (const auto bytes = c.make(goodRecording(c.source))) WriteBytes(file, *bytes);
  const QString expected = QString::fromUtf8(c.message);

  QString error;
  const auto recording = RecordingReader::open(file, error);
  if (c.outcome == Outcome::OpenFails) {
    EXPECT_FALSE(recording);
    EXPECT_TRUE(error.startsWith(expected)) << error.toStdString();
    return;
  }
  ASSERT_TRUE(recording) << error.toStdString();
  const ReadResult read = ReadAll(*recording);
  // Damage does not turn into -1: the sound before it is handed out, read() then returns 0, and
  // only error() tells that something is missing.
  EXPECT_EQ(read.last, 0) << "what can be read is read to the end";
  // Rows with compressed sound leave this at -1 where the samples before the cut depend on the
  // encoder's frames.
  if (c.samples >= 0) {
    EXPECT_EQ(qint64(read.samples.size()), c.samples);
  }
  if (c.outcome == Outcome::ReadsAll) {
    EXPECT_TRUE(recording->error().isEmpty()) << recording->error().toStdString();
  } else {
    EXPECT_TRUE(recording->error().startsWith(expected)) << recording->error().toStdString();
  }
}

// The chunk header is 4 bytes of name and 4 of size, so the samples begin 8 bytes after the name
// starts. The array must hold a 'data' chunk: without one indexOf gives -1 and the result would be
// 7.
qsizetype DataStart(const QByteArray &wav) { return wav.indexOf("data") + 8; }

// Changes the stated size in a copy and leaves the samples alone, so that header and content
// disagree. The bytes go in low one first: 0x7FFFF000 becomes 00 F0 FF 7F.
QByteArray WithDataSize(QByteArray wav, quint32 size) {
  const qsizetype at = wav.indexOf("data") + 4;
  for (int i = 0; i < 4; ++i) wav[at + i] = char((size >> (8 * i)) & 0xFF);
  return wav;
}

/// An RF64 header whose 'ds64' chunk states a data size near the largest 64-bit value,
/// as a hostile file would: a size that overflows any sum it goes into.
QByteArray Rf64WithHugeDataSize(const QByteArray &goodWav) {
  QByteArray bytes = goodWav;
  // 'RF64' in place of 'RIFF', with a 32-bit size of all ones, tells a reader to take the sizes
  // from the 'ds64' chunk.
  bytes.replace(0, 4, "RF64");
  bytes.replace(4, 4, QByteArray(4, '\xFF'));
  // The chunk size 0x1C is 28, the sum of the fields appended below: 8 + 8 + 8 + 4.
  QByteArray ds64("ds64\x1C\0\0\0", 8);
  ds64.append(QByteArray(8, '\xFF'));                              // RIFF size
  // Read low byte first this is 0x7FFFFFFFFFFFFFF0, 16 below 2 to the power of 63. Adding the
  // offset at which the samples begin already leaves the signed 64-bit range.
  ds64.append(QByteArray("\xF0\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 8));  // data size
  ds64.append(QByteArray(8, '\0'));                                // sample count
  ds64.append(QByteArray(4, '\0'));                                // table length
  // 'ds64' has to be the first chunk after 'WAVE', ahead of the 'data' chunk it describes.
  bytes.insert(12, ds64);
  // Searched for after the insert, which moved the chunk by 36 bytes. The all-ones size set here
  // refers the reader to 'ds64' again.
  const qsizetype data = bytes.indexOf("data") + 4;
  bytes.replace(data, 4, QByteArray(4, '\xFF'));
  return bytes;
}

// The WAV rows cut by bytes of 16-bit mono at 8 kHz: 8000 bytes after the header are 4000 samples,
// or 0.5 s. With 8001 bytes the odd one is half a sample and is not handed out, so both rows
// expect the same.
std::vector<DamagedCase> DamagedCases() {
  using R = RecordingFormat;
  // No bytes at all, as opposed to the empty array of the next row, which makes a file of length
  // zero.
  const auto none = [](const QByteArray &) -> std::optional<QByteArray> { return std::nullopt; };
  return {
      {"missing file", "missing.wav", none, R::Wav16, Outcome::OpenFails,
       "cannot read missing.wav: no such file"},
      {"empty file", "empty.wav", [](const QByteArray &) { return QByteArray(); }, R::Wav16,
       Outcome::OpenFails, "empty.wav is empty; a recording was expected"},
      {"beacon log", "pass.txt",
       [](const QByteArray &) {
         return QByteArray(
             "2014-10-17 20:14 BJ1SA XW XW TTT TTA TAV AUV EEE AUE TAT NNN AAA "
             "TTE AUV ETT T4T XW XW\n");
       },
       R::Wav16, Outcome::OpenFails, "pass.txt holds text; a recording was expected"},
      {"random bytes", "noise.bin",
       [](const QByteArray &) {
         // The fixed seed gives the same bytes in every run, so the row cannot hit the first bytes
         // of a sound format by chance.
         std::mt19937 random(5);
         QByteArray bytes(20000, '\0');
         for (char &byte : bytes) byte = char(random() & 0xFF);
         return bytes;
       },
       R::Wav16, Outcome::OpenFails,
       "noise.bin is in no sound format Varnock reads; a recording was expected"},
      {"WAV whose RIFF lost a byte", "shifted.wav",
       [](const QByteArray &good) { return good.mid(1); }, R::Wav16, Outcome::OpenFails,
       "shifted.wav is in no sound format Varnock reads; a recording was expected"},
      {"WAV cut in the middle of its samples", "cut.wav",
       [](const QByteArray &good) { return good.left(DataStart(good) + 8000); }, R::Wav16,
       Outcome::ReadsWithError, "cut.wav is cut short after 0.5 s", 4000},
      {"WAV cut inside a sample", "cut.wav",
       [](const QByteArray &good) { return good.left(DataStart(good) + 8001); }, R::Wav16,
       Outcome::ReadsWithError, "cut.wav is cut short after 0.5 s", 4000},
      {"WAV header alone", "header.wav",
       [](const QByteArray &good) { return good.left(DataStart(good)); }, R::Wav16,
       Outcome::OpenFails, "header.wav holds no sound"},
      {"WAV cut inside its header", "stub.wav",
       [](const QByteArray &good) { return good.left(30); }, R::Wav16, Outcome::OpenFails,
       "stub.wav is in no sound format Varnock reads; a recording was expected"},
      // A recorder that was stopped before it wrote its lengths: the sound is all there.
      {"WAV its recorder never finished", "live.wav",
       [](const QByteArray &good) { return WithDataSize(good, 0); }, R::Wav16, Outcome::ReadsAll,
       "", 8000},
      {"WAV with unknown sizes read to its end", "stream.wav",
       [](const QByteArray &good) {
         // All ones in both size fields state no usable length, so the reader has to go by the end
         // of the file and still find the 8000 samples.
         QByteArray bytes = WithDataSize(good, 0xFFFFFFFF);
         bytes.replace(4, 4, QByteArray(4, '\xFF'));
         return bytes;
       },
       R::Wav16, Outcome::ReadsAll, "", 8000},
      // What sox writes to a pipe before it knows the length.
      {"WAV with the length placeholder of a pipe", "piped.wav",
       [](const QByteArray &good) {
         QByteArray bytes = WithDataSize(good, 0x7FFFF000);
         // The RIFF size 0x7FFFF024 is the placeholder data size plus 36, the header bytes between
         // the RIFF size field and the samples. Far fewer bytes follow, and that must not count as
         // a cut.
         bytes.replace(4, 4, QByteArray("\x24\xF0\xFF\x7F", 4));
         return bytes;
       },
       R::Wav16, Outcome::ReadsAll, "", 8000},
      {"RF64 whose data size overflows", "huge.wav", Rf64WithHugeDataSize, R::Wav16,
       Outcome::ReadsAll, "", 8000},
      {"FLAC cut at 60 percent", "cut.flac",
       [](const QByteArray &good) { return good.left(good.size() * 6 / 10); }, R::Flac,
       Outcome::ReadsWithError, "cut.flac is cut short after 0."},
      {"FLAC header alone", "header.flac", [](const QByteArray &good) { return good.left(100); },
       R::Flac, Outcome::OpenFails, "header.flac is cut short after its header"},
      // The writer's MP3 states its length in a Xing frame, so a cut shows.
      {"MP3 cut in half", "cut.mp3",
       [](const QByteArray &good) { return good.left(good.size() / 2); }, R::Mp3,
       Outcome::ReadsWithError, "cut.mp3 is cut short after 0."},
      {"MP3 behind an ID3 tag", "tagged.mp3",
       [](const QByteArray &good) {
         // A tag header of 10 bytes: name, version, flags and a size of 10 that leaves the header
         // itself out. The MP3 therefore begins at byte 20, and the reader must skip the tag to
         // find it.
         QByteArray tag("ID3\x03\0\0\0\0\0\x0A", 10);
         tag.append(10, '\0');  // ten bytes of padding inside the tag
         return tag + good;
       },
       R::Mp3, Outcome::ReadsAll, "", 8000},
  };
}
INSTANTIATE_TEST_SUITE_P(Files, RecordingReaderDamaged, ::testing::ValuesIn(DamagedCases()),
                         varnock::testing::ByCaseName());

TEST_F(RecordingReaderTest, SaysAFolderIsAFolder) {
  // The folder has the name of a recording, so the name alone would mislead both functions.
  ASSERT_TRUE(QDir(path(QString())).mkdir(QStringLiteral("pass.wav")));
  QString error;
  EXPECT_FALSE(RecordingReader::open(path(QStringLiteral("pass.wav")), error));
  // Checked from its end, since the message gives the path and the temporary folder differs from
  // run to run.
  EXPECT_TRUE(error.endsWith(QStringLiteral("/pass.wav is a folder, not a recording")))
      << error.toStdString();
  EXPECT_FALSE(LooksLikeRecording(path(QStringLiteral("pass.wav"))));
}

// ---- Telling recordings from text by their first bytes ----------------------------------

struct SniffCase {
  const char *name;
  // A function and not the bytes, so that the rows that write a file do so when their case runs,
  // not when the table is built.
  std::function<QByteArray()> bytes;
  bool recording;
};

class LooksLikeRecordingCase : public RecordingReaderTest,
                               public ::testing::WithParamInterface<SniffCase> {};

TEST_P(LooksLikeRecordingCase, KnowsRecordingsFromTheirFirstBytes) {
  // The name has no suffix, so the answer can come from the bytes alone.
  const QString file = path(QStringLiteral("file"));
  WriteBytes(file, GetParam().bytes());
  EXPECT_EQ(LooksLikeRecording(file), GetParam().recording);
}

// Returns the bytes because the folder goes with its file at the end of the function. The format
// is passed to libsndfile directly, so the name needs no suffix.
QByteArray Written(int format) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("file"));
  WriteFrames(file, format, 8000, 1, Tone(8000, 0.1));
  return ReadBytes(file);
}

// The last rows begin like sound and are not: 'RIFF' also opens video, so the type at byte 8
// counts, and a single MP3 frame header or a run of 0xFF bytes, which starts like one, must not be
// enough.
INSTANTIATE_TEST_SUITE_P(
    Bytes, LooksLikeRecordingCase,
    ::testing::Values(
        SniffCase{"AIFF", [] { return Written(SF_FORMAT_AIFF | SF_FORMAT_PCM_16); }, true},
        SniffCase{"AU", [] { return Written(SF_FORMAT_AU | SF_FORMAT_PCM_16); }, true},
        SniffCase{"W64", [] { return Written(SF_FORMAT_W64 | SF_FORMAT_PCM_16); }, true},
        SniffCase{"RF64", [] { return Written(SF_FORMAT_RF64 | SF_FORMAT_PCM_16); }, true},
        SniffCase{"beacon log",
                  [] { return QByteArray("BJ1SA XW XW TTT TTA TAV AUV EEE AUE TAT NNN\n"); },
                  false},
        SniffCase{"empty", [] { return QByteArray(); }, false},
        SniffCase{"RIFF but a video", [] { return QByteArray("RIFF\x10\0\0\0AVI LIST", 16); },
                  false},
        SniffCase{"one MP3 frame header then text",
                  [] { return QByteArray("\xFF\xFB\x90\x64", 4) + QByteArray(2000, 'A'); }, false},
        SniffCase{"0xFF bytes", [] { return QByteArray(2000, '\xFF'); }, false}),
    varnock::testing::ByCaseName());

TEST_F(RecordingReaderTest, MissingFileIsNoRecording) {
  // The suffix does not help a file that is not there, unlike the empty files of the next test.
  EXPECT_FALSE(LooksLikeRecording(path(QStringLiteral("missing.wav"))));
}

TEST_F(RecordingReaderTest, ANameThatSaysRecordingIsReadAsOneSoItsRefusalIsHeard) {
  // An empty file gives no bytes to judge, so the name decides, in capitals or small letters. The
  // caller then goes to open(), which can say that the file is empty.
  for (const char *name : {"empty.wav", "EMPTY.FLAC", "x.opus", "x.mp3"}) {
    const QString file = path(QString::fromUtf8(name));
    WriteBytes(file, QByteArray());
    EXPECT_TRUE(LooksLikeRecording(file)) << name;
  }
}

TEST_F(RecordingReaderTest, SaysWhyAPathCannotBeRead) {
  QString error;
  // Deep enough to pass the system's limit on a whole path, not on one name.
  QString deep = path(QString());
  while (QFile::encodeName(deep).size() <= 4096) deep += QStringLiteral("/folder");
  // None of these folders exists, yet the message has to give the length as the reason and not a
  // missing file.
  EXPECT_FALSE(RecordingReader::open(deep + QStringLiteral("/pass.wav"), error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("cannot read pass.wav: its path, ")) &&
              error.endsWith(QStringLiteral("bytes, is longer than the system takes")))
      << error.toStdString();
  // A name that was not UTF-8 reaches the program with its bad bytes replaced.
  EXPECT_FALSE(RecordingReader::open(path(QStringLiteral("pass\uFFFD.wav")), error));
  // No file of this name exists either; the name itself has to be given as the cause.
  EXPECT_TRUE(error.contains(QStringLiteral("its name is not UTF-8"))) << error.toStdString();
  // A path longer than a kilobyte that the system takes is read.
  QString longName = path(QString());
  // Eight folders of 150 letters and a slash add 1208 bytes. Each name stays below the usual limit
  // of 255 bytes, so only the path as a whole is long.
  for (int i = 0; i < 8; ++i) {
    longName += QStringLiteral("/") + QString(150, u'd');
    ASSERT_TRUE(QDir().mkpath(longName));
  }
  longName += QStringLiteral("/pass.wav");
  ASSERT_GT(QFile::encodeName(longName).size(), 1024);
  // libsndfile, which writes the file, takes no path this long: it is moved there.
  const QString shortName = path(QStringLiteral("short.wav"));
  WriteFrames(shortName, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, Tone(8000, 0.5));
  ASSERT_TRUE(QFile::rename(shortName, longName));
  EXPECT_TRUE(RecordingReader::open(longName, error)) << error.toStdString();
}

TEST_F(RecordingReaderTest, NeverLooksIntoAFifoOrADevice) {
  const QString fifo = path(QStringLiteral("pass.wav"));
  // The FIFO is named like a WAV on purpose: a rule that went by the suffix alone would say yes.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_FALSE(LooksLikeRecording(fifo));  // would hang, waiting for a writer, if it looked
  // Reading this device never comes to an end, so it has to be told from a file before its content
  // is asked for.
  EXPECT_FALSE(LooksLikeRecording(QStringLiteral("/dev/zero")));
  QString error;
  EXPECT_FALSE(RecordingReader::open(QStringLiteral("/dev/zero"), error));
  EXPECT_EQ(error, QStringLiteral("/dev/zero is a device, not a recording"));
}

// ---- When the recording began ----------------------------------------------------------

struct StartCase {
  const char *name;
  int format;
  const char *date;      ///< the file's date string; none: not set
  const char *bextDate;  ///< a Broadcast WAV origination date and time; none: no 'bext'
  // Must be set whenever bextDate is, with 8 characters; spaces stand for a time left blank.
  const char *bextTime;
  const char *expectedUtc;  ///< ISO 8601 in UTC; none: no start known
};

/// The computer's zone, for one test: a recording's start must not depend on it.
class ScopedTimeZone {
 public:
  // The old value is saved before the body replaces it. TZ belongs to the whole process, so the
  // object should live no longer than its test.
  explicit ScopedTimeZone(const char *zone)
      : m_saved(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", zone);
    // Makes the C library take up the new zone at once.
    tzset();
  }
  // Puts the zone back on every way out of the test, also when an ASSERT returns early, so that
  // later tests run in the computer's own zone.
  ~ScopedTimeZone() {
    if (m_had)
      qputenv("TZ", m_saved);
    else
      qunsetenv("TZ");
    tzset();
  }

 private:
  QByteArray m_saved;
  // An unset variable is saved as an empty array too; this tells whether to set it again or to
  // remove it.
  bool m_had;
};

class RecordingReaderStart : public RecordingReaderTest,
                             public ::testing::WithParamInterface<StartCase> {};

TEST_P(RecordingReaderStart, TakesTheStartFromMetadataThatGivesATimeOfDay) {
  const StartCase c = GetParam();
  // The name holds no date, so a start can come from the metadata alone.
  const QString file = path(QStringLiteral("pass"));
  WriteFrames(file, c.format, 8000, 1, Tone(8000, 0.5), [&](SNDFILE *sf) {
    if (c.date) {
      EXPECT_EQ(sf_set_string(sf, SF_STR_DATE, c.date), 0);
    }
    if (c.bextDate) {
      SF_BROADCAST_INFO bext{};
      // Copies exactly 10 characters here and 8 for the time, as these fields have no room for a
      // terminating zero. The table's strings must be at least that long.
      std::memcpy(bext.origination_date, c.bextDate, sizeof bext.origination_date);
      std::memcpy(bext.origination_time, c.bextTime, sizeof bext.origination_time);
      EXPECT_EQ(sf_command(sf, SFC_SET_BROADCAST_INFO, &bext, sizeof bext), SF_TRUE);
    }
  });
  // Five and a half hours east of UTC, in POSIX terms.
  const ScopedTimeZone zone("XYZ-5:30");
  QString error;
  // Opened while the other zone is in force: 20:14:00 without a zone, taken as local time, would
  // become 14:44:00Z and fail the comparison below.
  const auto recording = RecordingReader::open(file, error);
  ASSERT_TRUE(recording) << error.toStdString();
  const std::optional<QDateTime> start = recording->info().startUtc;
  // A date without a time of day must give no start at all, rather than midnight of that day.
  if (!c.expectedUtc) {
    EXPECT_FALSE(start.has_value()) << start->toString(Qt::ISODate).toStdString();
    return;
  }
  ASSERT_TRUE(start.has_value());
  // Equal text is not the whole demand: the value must be held in UTC and not merely convert to
  // it.
  EXPECT_EQ(start->timeSpec(), Qt::UTC);
  EXPECT_EQ(start->toString(Qt::ISODate).toStdString(), c.expectedUtc);
}

constexpr int kWav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// The row with an offset checks the conversion: 22:14 at +02:00 is 20:14 in UTC.
INSTANTIATE_TEST_SUITE_P(
    Metadata, RecordingReaderStart,
    ::testing::Values(
        StartCase{"ISO in UTC", kWav, "2014-10-17T20:14:00Z", nullptr, nullptr,
                  "2014-10-17T20:14:00Z"},
        StartCase{"ISO with an offset", kWav, "2014-10-17T22:14:00+02:00", nullptr, nullptr,
                  "2014-10-17T20:14:00Z"},
        StartCase{"no zone is UTC", kWav, "2014-10-17 20:14:00", nullptr, nullptr,
                  "2014-10-17T20:14:00Z"},
        StartCase{"a date alone", kWav, "2014-10-17", nullptr, nullptr, nullptr},
        StartCase{"words", kWav, "Friday evening", nullptr, nullptr, nullptr},
        StartCase{"nothing", kWav, nullptr, nullptr, nullptr, nullptr},
        StartCase{"Broadcast WAV", kWav, nullptr, "2014-10-17", "20:14:00", "2014-10-17T20:14:00Z"},
        StartCase{"Broadcast WAV without a time", kWav, nullptr, "2014-10-17", "        ", nullptr},
        // FFmpeg keeps one date of a WAV: the Broadcast WAV one, when there is one.
        StartCase{"Broadcast WAV beside a date string", kWav, "2014-10-17T22:14:00+02:00",
                  "2014-10-17", "20:14:00", "2014-10-17T20:14:00Z"},
        StartCase{"FLAC comment", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "2014-10-17T20:14:00Z",
                  nullptr, nullptr, "2014-10-17T20:14:00Z"}),
    varnock::testing::ByCaseName());

}  // namespace
