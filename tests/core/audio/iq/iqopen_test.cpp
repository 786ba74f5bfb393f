// SPDX-License-Identifier: GPL-3.0-or-later
// I/Q recordings in every form, written by Python's struct, json and tarfile
// (iqfiles.py), opened and read back sample for sample: SigMF pairs by either file and
// archives in each tar format, WAV and RF64 with both forms of 'auxi', raw samples named
// as Gqrx and SatDump name them. And what is refused, with what is missing said.
#include "audio/iq/iqopen.h"
#include "iqfiles.h"
#include "rownames.h"
#include "synth/recordingwriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

using namespace varnock::audio::iq;
using Verdict = IqOpening::Verdict;
using varnock::testing::ByCaseName;
using varnock::testing::ExpectedSample;
using varnock::testing::WriteIqFile;

namespace {

/// Reads the whole recording in blocks of an awkward size.
std::vector<std::complex<float>> ReadAll(IqRecording &recording) {
  // The caller has to look at error() afterwards, because the loop ends the same way whether the
  // samples ran out or the reading failed.
  std::vector<std::complex<float>> all;
  // 777 does not divide the 5,000 frames most tests write: six full blocks give 4,662 samples and
  // leave 338, so a block that is only partly filled is tested too.
  std::vector<std::complex<float>> block(777);
  for (;;) {
    const qint64 count = recording.read(block);
    // Zero and negative counts both end the loop, so a reader that reports failure with a negative
    // number cannot keep it running.
    if (count <= 0) break;
    // Only the first `count` samples belong to this read; anything after them in the block may be
    // left from the read before.
    all.insert(all.end(), block.begin(), block.begin() + count);
  }
  return all;
}

// GoogleTest builds a new fixture for each test and each table row, so each has an empty folder of
// its own, deleted with the fixture, and file names can be used again without clashing.
class IqOpenTest : public ::testing::Test {
 protected:
  QString path(const QString &name) const { return m_dir.filePath(name); }
  QTemporaryDir m_dir;
};

// One row of the round trip: what is written, which file is then opened, and what the recording
// must say of itself. The rate is not in the row, since the test expects 250,000 Hz of them all.
struct FormCase {
  const char *name;
  const char *form;
  // For the "sigmf" form this is the name without an ending, since that form makes two files; for
  // the others it is the whole file name.
  const char *fileName;  ///< written; `opened` is the file named to the reader
  const char *opened;
  const char *format;
  // Extra `key=value` settings for the writer. A row without any leaves the centre and the start
  // to be found in the file's name.
  QStringList keys;
  // Compared for exact equality, which works because whole numbers of hertz of this size fit a
  // double without rounding.
  double centreHz;
  const char *startUtc;  ///< ISO 8601 with milliseconds; "" where none
  const char *formatName;
};

class IqForm : public IqOpenTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(IqForm, ReadsEverySampleWithItsCentreAndStart) {
  const FormCase &c = GetParam();
  constexpr int Frames = 5000;
  WriteIqFile(QString::fromUtf8(c.form), path(QString::fromUtf8(c.fileName)),
              QString::fromUtf8(c.format), Frames, c.keys);
  // The hints are empty, so rate, centre, start and format must all come from the file or its
  // name.
  IqOpening opening = OpenIqRecording(path(QString::fromUtf8(c.opened)), {});
  // This has to be an ASSERT: the next line dereferences `recording`, which a refused opening need
  // not have.
  ASSERT_EQ(opening.verdict, Verdict::Iq) << opening.error.toStdString();
  IqRecording &recording = *opening.recording;
  EXPECT_EQ(recording.info().rateHz, 250000);
  EXPECT_EQ(recording.info().frames, Frames);
  EXPECT_EQ(recording.info().centreHz, c.centreHz);
  EXPECT_EQ(recording.info().startUtc ? recording.info().startUtc->toString(Qt::ISODateWithMs)
                                      : QString(),
            QString::fromUtf8(c.startUtc));
  EXPECT_EQ(recording.info().formatName, QString::fromUtf8(c.formatName));
  // The optional is dereferenced unchecked, so a row's format must be a name that
  // SampleFormatNamed knows.
  const auto format = *SampleFormatNamed(QString::fromUtf8(c.format));
  const auto samples = ReadAll(recording);
  // The size must be settled before the loop below indexes up to Frames - 1.
  ASSERT_EQ(samples.size(), std::size_t(Frames));
  // The comparison is exact, with no tolerance, and the ASSERT stops at the first wrong sample, so
  // one shift in the data does not print thousands of failures.
  for (int n = 0; n < Frames; ++n)
    ASSERT_EQ(samples[std::size_t(n)], ExpectedSample(n, format)) << n;
  // Checked after the last sample is read, so that trouble met only on the way through the file
  // counts as well.
  EXPECT_TRUE(recording.error().isEmpty()) << recording.error().toStdString();
}

// The time has four decimals but the tests compare milliseconds, so .5604 is expected back as
// .560.
const QStringList SigmfKeys = {QStringLiteral("centre=435800000"),
                               QStringLiteral("datetime=2024-05-01T10:21:33.5604Z")};
// With 120 letters of folder the member's path is longer than the 100 bytes of a tar header's name
// field. The pax and GNU formats each have their own way to carry such a name, so those two rows
// use it and the ustar row does not.
const QString LongFolder = QStringLiteral("member=") + QString(120, u'x') + QStringLiteral("/pass");

// The expected values follow from each row's keys or name. The binary 'auxi' fields
// 2014-10-17-20-14-3-250 give 20:14:03.250; the XML one counts Unix seconds, and 1413576843 is
// 20:14:03 on the same day. The two raw rows have no keys: Gqrx's name puts the centre before the
// rate, SatDump's puts the rate before the centre and marks them with SPS and Hz, and only
// SatDump's has milliseconds, 125 here.
INSTANTIATE_TEST_SUITE_P(
    Forms, IqForm,
    ::testing::Values(
        FormCase{"SigMF meta named", "sigmf", "pass", "pass.sigmf-meta", "cf32_le", SigmfKeys,
                 435.8e6, "2024-05-01T10:21:33.560Z", "SigMF cf32_le, 250 kHz"},
        FormCase{"SigMF data named", "sigmf", "pass", "pass.sigmf-data", "ci16_le", SigmfKeys,
                 435.8e6, "2024-05-01T10:21:33.560Z", "SigMF ci16_le, 250 kHz"},
        FormCase{"SigMF unsigned bytes", "sigmf", "pass", "pass.sigmf-meta", "cu8", SigmfKeys,
                 435.8e6, "2024-05-01T10:21:33.560Z", "SigMF cu8, 250 kHz"},
        FormCase{"SigMF signed bytes", "sigmf", "pass", "pass.sigmf-meta", "ci8", SigmfKeys,
                 435.8e6, "2024-05-01T10:21:33.560Z", "SigMF ci8, 250 kHz"},
        FormCase{"SigMF big endian", "sigmf", "pass", "pass.sigmf-meta", "ci16_be", SigmfKeys,
                 435.8e6, "2024-05-01T10:21:33.560Z", "SigMF ci16_be, 250 kHz"},
        FormCase{"SigMF doubles", "sigmf", "pass", "pass.sigmf-meta", "cf64_le", SigmfKeys, 435.8e6,
                 "2024-05-01T10:21:33.560Z", "SigMF cf64_le, 250 kHz"},
        FormCase{"SigMF archive, pax", "archive", "pass.sigmf", "pass.sigmf", "ci16_le",
                 SigmfKeys + QStringList{QStringLiteral("tarformat=pax"), LongFolder}, 435.8e6,
                 "2024-05-01T10:21:33.560Z", "SigMF ci16_le, 250 kHz"},
        FormCase{"SigMF archive, GNU", "archive", "pass.sigmf", "pass.sigmf", "cf32_le",
                 SigmfKeys + QStringList{QStringLiteral("tarformat=gnu"), LongFolder}, 435.8e6,
                 "2024-05-01T10:21:33.560Z", "SigMF cf32_le, 250 kHz"},
        FormCase{"SigMF archive, ustar", "archive", "pass.sigmf", "pass.sigmf", "cu8",
                 SigmfKeys + QStringList{QStringLiteral("tarformat=ustar")}, 435.8e6,
                 "2024-05-01T10:21:33.560Z", "SigMF cu8, 250 kHz"},
        FormCase{"WAV with binary auxi",
                 "wav",
                 "hdsdr.wav",
                 "hdsdr.wav",
                 "ci16_le",
                 {QStringLiteral("auxi=binary@435800000@2014-10-17-20-14-3-250")},
                 435.8e6,
                 "2014-10-17T20:14:03.250Z",
                 "WAV ci16_le, 250 kHz"},
        FormCase{"WAV with SDR Console's auxi",
                 "wav",
                 "console.wav",
                 "console.wav",
                 "cf32_le",
                 {QStringLiteral("auxi=xml@435790000@1413576843")},
                 435.79e6,
                 "2014-10-17T20:14:03.000Z",
                 "WAV cf32_le, 250 kHz"},
        FormCase{"RF64 of bytes",
                 "rf64",
                 "big.wav",
                 "big.wav",
                 "cu8",
                 {QStringLiteral("auxi=binary@435800000@2014-10-17-20-14-3-0")},
                 435.8e6,
                 "2014-10-17T20:14:03.000Z",
                 "RF64 cu8, 250 kHz"},
        FormCase{"Gqrx's raw file",
                 "raw",
                 "gqrx_20141017_201403_435800000_250000_fc.raw",
                 "gqrx_20141017_201403_435800000_250000_fc.raw",
                 "cf32_le",
                 {},
                 435.8e6,
                 "2014-10-17T20:14:03.000Z",
                 "raw I/Q cf32_le, 250 kHz"},
        FormCase{"SatDump's raw file",
                 "raw",
                 "2014-10-17_20-14-03-125_250000SPS_435800000Hz.s16",
                 "2014-10-17_20-14-03-125_250000SPS_435800000Hz.s16",
                 "ci16_le",
                 {},
                 435.8e6,
                 "2014-10-17T20:14:03.125Z",
                 "raw I/Q ci16_le, 250 kHz"}),
    ByCaseName());

// Hints are added step by step, and after each step the opening must ask for exactly what is still
// missing.
TEST_F(IqOpenTest, TakesWhatTheUserSaysOfRawSamples) {
  WriteIqFile(QStringLiteral("raw"), path(QStringLiteral("pass.cu8")), QStringLiteral("cu8"), 1000);
  IqOpening missing = OpenIqRecording(path(QStringLiteral("pass.cu8")), {});
  EXPECT_EQ(missing.verdict, Verdict::Refused);
  // The ending .cu8 already names the format, so only the rate and the centre may be asked for.
  EXPECT_TRUE(missing.needsRate && missing.needsCentre && !missing.needsFormat);
  EXPECT_TRUE(
      missing.error.endsWith(QStringLiteral("needs its sample rate and its centre frequency")))
      << missing.error.toStdString();

  IqHints hints;
  hints.rateHz = 250000;
  hints.centreHz = 435.8e6;
  IqOpening opening = OpenIqRecording(path(QStringLiteral("pass.cu8")), hints);
  ASSERT_EQ(opening.verdict, Verdict::Iq) << opening.error.toStdString();
  EXPECT_EQ(ReadAll(*opening.recording).size(), 1000u);
  // Neither the name nor the hints give a time, so the start must stay unset and not be filled
  // with a guess.
  EXPECT_FALSE(opening.recording->info().startUtc);

  // A file with no I/Q ending is raw only when the user says so.
  WriteIqFile(QStringLiteral("raw"), path(QStringLiteral("pass.bin")), QStringLiteral("ci8"), 10);
  // These hints already hold a rate and a centre, which shows that the two alone do not turn an
  // unknown ending into I/Q.
  EXPECT_EQ(OpenIqRecording(path(QStringLiteral("pass.bin")), hints).verdict, Verdict::Sound);
  hints.raw = true;
  // Now that the file is declared raw, the format is the one thing left to ask for: .bin does not
  // tell it.
  IqOpening noFormat = OpenIqRecording(path(QStringLiteral("pass.bin")), hints);
  EXPECT_TRUE(noFormat.needsFormat && !noFormat.needsRate);
  hints.format = SampleFormatNamed(u"ci8");
  EXPECT_EQ(OpenIqRecording(path(QStringLiteral("pass.bin")), hints).verdict, Verdict::Iq);
}

// One row of damage: a recording that still opens, how many samples can be had from it, and what
// its error must mention.
struct DamageCase {
  const char *name;
  const char *form;
  const char *fileName;
  const char *format;
  QStringList keys;
  int framesRead;  ///< -1: some, fewer than all
  const char *problem;
};

class IqDamaged : public IqOpenTest, public ::testing::WithParamInterface<DamageCase> {};

// Damage at the end must not cost the samples before it: the file opens as I/Q, delivers its
// intact beginning unchanged, and explains itself through error().
TEST_P(IqDamaged, ReadsWhatIsThereAndSaysWhatIsWrong) {
  const DamageCase &c = GetParam();
  WriteIqFile(QString::fromUtf8(c.form), path(QString::fromUtf8(c.fileName)),
              QString::fromUtf8(c.format), 5000, c.keys);
  QString opened = path(QString::fromUtf8(c.fileName));
  // The SigMF form writes a pair from a bare name, so the file to open needs its ending added; the
  // other forms write the one file named.
  if (QString::fromUtf8(c.form) == u"sigmf") opened += QStringLiteral(".sigmf-meta");
  IqOpening opening = OpenIqRecording(opened, {});
  ASSERT_EQ(opening.verdict, Verdict::Iq) << opening.error.toStdString();
  const auto samples = ReadAll(*opening.recording);
  // The exact count is checked where it can be worked out from the cut; otherwise it is enough
  // that some samples arrive, but not all.
  if (c.framesRead >= 0) {
    EXPECT_EQ(samples.size(), std::size_t(c.framesRead));
  } else {
    EXPECT_GT(samples.size(), 0u);
    EXPECT_LT(samples.size(), 5000u);
  }
  const auto format = *SampleFormatNamed(QString::fromUtf8(c.format));
  // Counting from sample 0 shows that the loss is at the end only, with nothing skipped or shifted
  // before it.
  for (std::size_t n = 0; n < samples.size(); ++n)
    ASSERT_EQ(samples[n], ExpectedSample(qint64(n), format));
  // Must come after ReadAll, since a fault at the end of the data may not be noticed until the
  // reading gets there.
  EXPECT_TRUE(opening.recording->error().contains(QString::fromUtf8(c.problem)))
      << opening.recording->error().toStdString();
}

// The counts follow from the bytes cut off the end. A ci16 sample takes 4 bytes, so 4,000 bytes
// cost the WAV 1,000 of its 5,000 samples. A cf32 sample takes 8, so 3 bytes spoil just the last
// one and leave 4,999. A tar archive ends in padding, which takes up part of the 12,000 bytes, so
// that row uses -1.
INSTANTIATE_TEST_SUITE_P(
    Files, IqDamaged,
    ::testing::Values(DamageCase{"WAV cut short",
                                 "wav",
                                 "cut.wav",
                                 "ci16_le",
                                 {QStringLiteral("auxi=binary@435800000@2014-10-17-20-14-3-0"),
                                  QStringLiteral("cut=4000")},
                                 4000,
                                 "cut.wav is cut short"},
                      DamageCase{"SigMF data ending in half a sample",
                                 "sigmf",
                                 "half",
                                 "cf32_le",
                                 {QStringLiteral("centre=435800000"), QStringLiteral("cut=3")},
                                 4999,
                                 "ends in the middle of a sample"},
                      DamageCase{"archive cut short",
                                 "archive",
                                 "cut.sigmf",
                                 "ci16_le",
                                 {QStringLiteral("centre=435800000"), QStringLiteral("cut=12000")},
                                 -1,
                                 "is cut short"}),
    ByCaseName());

TEST_F(IqOpenTest, PausesBetweenCapturesBecomeSilenceAndTimesThatRunBackStopTheReading) {
  // Capture 2 begins 0.1 s after capture 1 ends (1,000 samples at 250 kHz take 4 ms).
  WriteIqFile(QStringLiteral("sigmf"), path(QStringLiteral("pauses")), QStringLiteral("ci16_le"),
              3000,
              {QStringLiteral("captures=0@435800000@2024-05-01T10:00:00.000Z;"
                              "1000@435810000@2024-05-01T10:00:00.104Z;"
                              "2000@435820000@2024-05-01T10:00:00.100Z")});
  // In the captures above, each entry is first sample, centre and time. The third claims .100,
  // though the second runs from .104 to .108.
  IqOpening opening = OpenIqRecording(path(QStringLiteral("pauses.sigmf-meta")), {});
  ASSERT_EQ(opening.verdict, Verdict::Iq) << opening.error.toStdString();
  IqRecording &recording = *opening.recording;
  // One pause only: the capture that runs back in time must not be listed as a second one.
  ASSERT_EQ(recording.pauses().size(), 1u);
  // A pause is placed where the samples before it end: 1,000 / 250,000 = 0.004 s. Its length is
  // the rest of the way to the next capture, 0.104 - 0.004 = 0.1 s.
  EXPECT_NEAR(recording.pauses()[0].atSeconds, 0.004, 1e-9);
  EXPECT_NEAR(recording.pauses()[0].seconds, 0.1, 1e-9);
  EXPECT_EQ(recording.centreHzAt(999), 435.8e6);
  // Positions count the silence too: 0.1 s at 250 kHz is 25,000 samples, so the second capture's
  // centre holds from 26,000 and not from 1,000.
  EXPECT_EQ(recording.centreHzAt(1000 + 25000), 435.81e6);
  const auto samples = ReadAll(recording);
  // The third capture begins before the second ends: reading stops before it.
  ASSERT_EQ(samples.size(), 1000u + 25000u + 1000u);
  const auto format = *SampleFormatNamed(u"ci16_le");
  EXPECT_EQ(samples[999], ExpectedSample(999, format));
  // The first and last samples of the silence, 1,000 and 25,999, are checked together with their
  // neighbours on both sides, so a pause one sample too long or too short fails.
  EXPECT_EQ(samples[1000], std::complex<float>());
  EXPECT_EQ(samples[25999], std::complex<float>());
  EXPECT_EQ(samples[26000], ExpectedSample(1000, format));
  // The message counts parts from one, so the third capture is part 3.
  EXPECT_TRUE(recording.error().contains(QStringLiteral("its part 3 begins")))
      << recording.error().toStdString();
}

// One row of refusal: the file written, the one opened, and the words the reason must contain.
struct RefusalCase {
  const char *name;
  const char *form;
  const char *fileName;
  const char *opened;
  const char *format;
  QStringList keys;
  const char *refusal;
};

class IqRefused : public IqOpenTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(IqRefused, SaysWhyItCannotBeRead) {
  const RefusalCase &c = GetParam();
  WriteIqFile(QString::fromUtf8(c.form), path(QString::fromUtf8(c.fileName)),
              QString::fromUtf8(c.format), 100, c.keys);
  // Empty hints again, so nothing from outside can make up for what the file lacks.
  const IqOpening opening = OpenIqRecording(path(QString::fromUtf8(c.opened)), {});
  EXPECT_EQ(opening.verdict, Verdict::Refused);
  EXPECT_TRUE(opening.error.contains(QString::fromUtf8(c.refusal))) << opening.error.toStdString();
}

// The first row gives no centre in its keys or its name, and is opened by its data file. The
// second has a rate and a centre in its name, so the compressed ending is what must be refused.
INSTANTIATE_TEST_SUITE_P(Files, IqRefused,
                         ::testing::Values(RefusalCase{"SigMF without a centre",
                                                       "sigmf",
                                                       "nocentre",
                                                       "nocentre.sigmf-data",
                                                       "cf32_le",
                                                       {},
                                                       "its centre frequency is not known"},
                                           RefusalCase{
                                               "SatDump's compressed file",
                                               "raw",
                                               "2023-08-05_08-02-00_96000SPS_435790000Hz.ziq",
                                               "2023-08-05_08-02-00_96000SPS_435790000Hz.ziq",
                                               "ci8",
                                               {},
                                               "compressed .ziq"}),
                         ByCaseName());

// The metadata is written by hand here, because these faults lie in the JSON itself.
TEST_F(IqOpenTest, RefusesSigmfMetadataWithoutWhatReadingNeeds) {
  struct Meta {
    const char *json;
    const char *refusal;
  };
  // None of these rows gives a centre frequency either, yet each refusal must name the row's own
  // fault, so these faults have to be reported ahead of a missing centre. The last row is valid
  // JSON, but an array where an object is needed.
  const Meta metas[] = {
      {R"({"global": {"core:datatype": "rf32_le", "core:sample_rate": 48000}})", "real samples"},
      {R"({"global": {"core:datatype": "cf32_le"}})", "no core:sample_rate"},
      {R"({"global": {"core:sample_rate": 48000}})", "no core:datatype"},
      {R"({"global": {"core:datatype": "cf32_le", "core:sample_rate": 48000,
           "core:num_channels": 2}})",
       "2 channels"},
      {R"({"global": {"core:datatype": "cf32_le", "core:sample_rate": 48000,
           "core:dataset": "../elsewhere.dat"}})",
       "only a file beside it"},
      {R"({"global": {"core:datatype": "cf32_le", "core:sample_rate": 48000},
           "captures": [{"core:sample_start": 0, "core:datetime": "yesterday"}]})",
       "is no RFC 3339 time"},
      {R"([1, 2])", "no SigMF metadata"},
  };
  for (const Meta &meta : metas) {
    // The same two names serve every row; opening with WriteOnly empties the file first, so
    // nothing of a longer row before it remains.
    QFile file(path(QStringLiteral("m.sigmf-meta")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(meta.json);
    file.close();
    // An empty data file is put beside the metadata so that its absence cannot be the reason for
    // the refusal.
    QFile data(path(QStringLiteral("m.sigmf-data")));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.close();
    const IqOpening opening = OpenIqRecording(path(QStringLiteral("m.sigmf-meta")), {});
    // EXPECT and not ASSERT, so that one failing row does not hide the others; the JSON is printed
    // to tell which it was.
    EXPECT_EQ(opening.verdict, Verdict::Refused) << meta.json;
    EXPECT_TRUE(opening.error.contains(QString::fromUtf8(meta.refusal)))
        << meta.json << ": " << opening.error.toStdString();
  }
}

TEST_F(IqOpenTest, KnowsIAndQInATwoChannelWavFromTheSoundOfOneReceiver) {
  // The same keyed tone, once as an SDR's I and Q around 1 kHz below it, once as one
  // receiver's sound on both channels.
  std::vector<float> sound(48000 * 4);
  for (std::size_t n = 0; n < sound.size(); ++n) {
    const double seconds = double(n) / 48000;
    // A product of two sines stands in for noise: it never exceeds 1 in size and is the same on
    // every run, so the verdicts below cannot vary by chance.
    const double noise = std::sin(double(n) * 0.7123) * std::sin(double(n) * 0.1137);
    sound[n] = float(0.3 * std::sin(2 * M_PI * 1500 * seconds) + 0.05 * noise);
  }
  QString error;
  ASSERT_TRUE(
      varnock::synth::WriteIqRecording(path(QStringLiteral("sdr.wav")), sound, 48000, 1000, error));
  ASSERT_TRUE(varnock::synth::WriteRecording(path(QStringLiteral("receiver.wav")), sound, 48000,
                                             varnock::synth::RecordingFormat::Wav16, 2, error));
  // Two channels alone must not make a WAV I/Q: here both carry the same signal, and it has to
  // stay sound.
  EXPECT_EQ(OpenIqRecording(path(QStringLiteral("receiver.wav")), {}).verdict, Verdict::Sound);

  const IqOpening unknown = OpenIqRecording(path(QStringLiteral("sdr.wav")), {});
  EXPECT_EQ(unknown.verdict, Verdict::Refused);
  EXPECT_TRUE(unknown.needsCentre);
  // The beginning and the end of the message are checked separately, which leaves the words
  // between them free.
  EXPECT_TRUE(
      unknown.error.startsWith(QStringLiteral("sdr.wav looks like an I/Q recording (its "
                                              "two channels are equally strong")))
      << unknown.error.toStdString();
  EXPECT_TRUE(
      unknown.error.endsWith(QStringLiteral("its centre frequency is not known: it has no "
                                            "'auxi' chunk that says, and its name does "
                                            "not")))
      << unknown.error.toStdString();

  IqHints hints;
  hints.centreHz = 435.789e6;
  const IqOpening known = OpenIqRecording(path(QStringLiteral("sdr.wav")), hints);
  // The centre was all that was missing: with that one hint the same file opens.
  ASSERT_EQ(known.verdict, Verdict::Iq) << known.error.toStdString();
  EXPECT_EQ(known.recording->info().centreHz, 435.789e6);
  EXPECT_EQ(known.recording->info().frames, qint64(sound.size()));
}

}  // namespace
