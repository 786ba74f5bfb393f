// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/input/oggend.h"
#include "audio/input/bytesource.h"
#include "beaconsynth.h"
#include "recordingwriter.h"
#include "rownames.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace varnock::audio::input;
using varnock::synth::RecordingFormat;

namespace {

/// A few seconds of tone, written by libsndfile as `format`.
QByteArray written(RecordingFormat format) {
  // The folder and its file go when this function returns, so the caller gets the bytes and not a
  // path.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("tone.") + varnock::synth::FileSuffix(format));
  varnock::synth::PassSettings settings;
  settings.sampleRateHz = 48000;
  settings.snrDb = 10;
  const std::vector<float> samples = varnock::synth::RenderNoise(6, settings);
  QString error;
  if (!varnock::synth::WriteRecording(path, samples, 48000, format, 1, error)) {
    // A failed write is reported here, and the empty array then stops the test at its check for
    // empty bytes.
    ADD_FAILURE() << error.toStdString();
    return {};
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

enum class Cut { None, AtSixtyPercent, BeforeTheLastPage };

struct OggCase {
  const char *name;
  RecordingFormat format;
  Cut cut;
  // A format that is not Ogg outranks a cut: the FLAC row is shortened to 60 percent and still
  // expects NotOgg.
  OggEnd end;
};

class OggEndTest : public ::testing::TestWithParam<OggCase> {};

TEST_P(OggEndTest, TellsAFileCutBetweenOrThroughItsPages) {
  const OggCase &c = GetParam();
  QByteArray bytes = written(c.format);
  ASSERT_FALSE(bytes.isEmpty());
  // Multiplying first keeps the integer division from losing the fraction: 1001 bytes give 3003 /
  // 5 = 600, where 3 / 5 alone would be 0.
  if (c.cut == Cut::AtSixtyPercent) bytes.truncate(bytes.size() * 3 / 5);
  // Every page before the last is whole but does not end the stream.
  if (c.cut == Cut::BeforeTheLastPage) bytes.truncate(bytes.lastIndexOf("OggS"));
  const std::unique_ptr<ByteSource> source = ByteSourceFromMemory(bytes);
  EXPECT_EQ(OggEndOf(*source), c.end);
  // Put back at the start for the reader that follows.
  QByteArray start(4, Qt::Uninitialized);
  // OggEndOf has to look into the source to reach its verdict, so the position is checked by
  // reading on. The four bytes must be the first of the shortened array, for Ogg and other files
  // alike.
  ASSERT_EQ(source->read(start.data(), 4), 4);
  EXPECT_EQ(start, bytes.left(4));
}

INSTANTIATE_TEST_SUITE_P(
    Files, OggEndTest,
    ::testing::Values(OggCase{"Vorbis whole", RecordingFormat::OggVorbis, Cut::None, OggEnd::Whole},
                      OggCase{"Vorbis cut through a page", RecordingFormat::OggVorbis,
                              Cut::AtSixtyPercent, OggEnd::Cut},
                      OggCase{"Vorbis cut between pages", RecordingFormat::OggVorbis,
                              Cut::BeforeTheLastPage, OggEnd::Cut},
                      OggCase{"Opus whole", RecordingFormat::OggOpus, Cut::None, OggEnd::Whole},
                      OggCase{"Opus cut through a page", RecordingFormat::OggOpus,
                              Cut::AtSixtyPercent, OggEnd::Cut},
                      OggCase{"FLAC is no Ogg", RecordingFormat::Flac, Cut::AtSixtyPercent,
                              OggEnd::NotOgg},
                      OggCase{"WAV is no Ogg", RecordingFormat::Wav16, Cut::None, OggEnd::NotOgg}),
    varnock::testing::ByCaseName());

}  // namespace
