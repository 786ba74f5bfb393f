// SPDX-License-Identifier: GPL-3.0-or-later
// What a file is from its first bytes, and a recording's format in words, as FFmpeg's
// own demuxers and codecs name them.
#include "audio/input/containerprobe.h"
#include "rownames.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <random>

using namespace varnock::audio::input;

namespace {

// A row gives FormatName its demuxer, codec and depth; words is the exact text expected back.
struct FormatCase {
  const char *name;
  const char *container;  ///< FFmpeg's demuxer
  AVCodecID codec;
  int bits;  ///< bits_per_raw_sample
  const char *words;
};

class FormatNames : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatNames, SayTheContainerAndTheSamples) {
  const FormatCase &c = GetParam();
  // Looked up by the demuxer's short name. FFmpeg returns null for a name it does not know, so the
  // row stops at the check below instead of going on with no format.
  const AVInputFormat *format = av_find_input_format(c.container);
  ASSERT_NE(format, nullptr) << c.container;
  AVCodecParameters *parameters = avcodec_parameters_alloc();
  ASSERT_NE(parameters, nullptr);
  // Codec and depth are set by hand and the other fields keep their defaults from the allocation,
  // so the words must come from these two and the demuxer.
  parameters->codec_id = c.codec;
  parameters->bits_per_raw_sample = c.bits;
  // EXPECT, not ASSERT: a mismatch still goes on to free the parameters.
  EXPECT_EQ(FormatName(format, *parameters).toStdString(), c.words);
  avcodec_parameters_free(&parameters);
}

// A depth is expected for PCM integers and floats, and for plain FLAC where it is known: 24 gives
// "FLAC, 24-bit", 0 just "FLAC", while the Ogg FLAC row leaves its 16 unsaid. The Matroska row
// joins FFmpeg's own long names for container and codec, so its text depends on the FFmpeg in use.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatNames,
    ::testing::Values(
        FormatCase{"WAV of 16-bit integers", "wav", AV_CODEC_ID_PCM_S16LE, 16,
                   "WAV, 16-bit integer"},
        FormatCase{"WAV of floats", "wav", AV_CODEC_ID_PCM_F32LE, 32, "WAV, 32-bit float"},
        FormatCase{"WAV of mu-law", "wav", AV_CODEC_ID_PCM_MULAW, 8, "WAV, µ-law"},
        FormatCase{"AIFF of 24-bit integers", "aiff", AV_CODEC_ID_PCM_S24BE, 24,
                   "AIFF, 24-bit integer"},
        FormatCase{"FLAC with its depth", "flac", AV_CODEC_ID_FLAC, 24, "FLAC, 24-bit"},
        FormatCase{"FLAC without its depth", "flac", AV_CODEC_ID_FLAC, 0, "FLAC"},
        FormatCase{"Ogg Vorbis", "ogg", AV_CODEC_ID_VORBIS, 0, "Ogg Vorbis"},
        FormatCase{"Ogg Opus", "ogg", AV_CODEC_ID_OPUS, 0, "Ogg Opus"},
        FormatCase{"Ogg FLAC", "ogg", AV_CODEC_ID_FLAC, 16, "Ogg FLAC"},
        FormatCase{"MP3", "mp3", AV_CODEC_ID_MP3, 0, "MP3"},
        FormatCase{"MPEG audio of another layer", "mp3", AV_CODEC_ID_MP2, 0, "MPEG audio"},
        FormatCase{"a container without a name of ours", "matroska", AV_CODEC_ID_OPUS, 0,
                   "Matroska / WebM, Opus (Opus Interactive Audio Codec)"}),
    varnock::testing::ByCaseName());

// The seed is fixed and the C++ standard fixes the sequence of mt19937, so each run probes the
// same bytes. Another seed could by chance give bytes that look like some format.
QByteArray RandomBytes(int count) {
  std::mt19937 random(5);
  QByteArray bytes(count, '\0');
  for (char &byte : bytes) byte = char(random() & 0xFF);
  return bytes;
}

struct HeadCase {
  const char *name;
  // May hold zero bytes, and then the row must pass a length, or the literal would end at its
  // first zero. The picture's 33 bytes are the 8-byte PNG signature and a 25-byte IHDR chunk.
  QByteArray head;
  const char *words;
};

class Heads : public ::testing::TestWithParam<HeadCase> {};

TEST_P(Heads, SayWhatAFileThatIsNoRecordingHolds) {
  EXPECT_EQ(DescribeHead(GetParam().head).toStdString(), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, Heads,
    ::testing::Values(
        HeadCase{"nothing", QByteArray(), "is empty"},
        HeadCase{"a beacon log", QByteArray("2014-10-17 20:14 BJ1SA XW XW TTT TTA\r\n\tAUV\n"),
                 "holds text"},
        HeadCase{"a picture",
                 QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0"
                            "\x90\x91\x68\x36",
                            33),
                 "is piped png sequence"},
        HeadCase{"random bytes", RandomBytes(4096), "is in no sound format Varnock reads"}),
    varnock::testing::ByCaseName());

TEST(AudioContainers, AreTheOnlyFormatsTakenForRecordings) {
  int score = 0;
  EXPECT_TRUE(IsAudioContainer(av_find_input_format("wav")));
  EXPECT_TRUE(IsAudioContainer(av_find_input_format("matroska")));
  EXPECT_FALSE(IsAudioContainer(av_find_input_format("png_pipe")));
  EXPECT_FALSE(IsAudioContainer(ProbeHead(QByteArray("just text"), score)));
  // A null format, as FFmpeg returns for a name it does not know, must be answered with false, not
  // read.
  EXPECT_FALSE(IsAudioContainer(nullptr));
}

}  // namespace
