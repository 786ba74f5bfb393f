// SPDX-License-Identifier: GPL-3.0-or-later
// Passes of the audio bench's sweep where the decoder made a false record: a record with a
// readable group unlike the one sent, or one where nothing was sent. Each row renders its
// pass again, exactly as the sweep did, decodes it as the sweep does (blockfeeder.h), and
// holds that no record is false, by the sweep's own rule (recordjudge.h); and that the
// decoder still hears the frames sent at their time, and reads those it reads today into
// right records, so that a decoder that hears nothing fails. New rows come from the
// bench's audio-false-records.txt, which names the variant, SNR, pass and frames a pass of
// each.
//
// Then every case kept in falserecords/ (conditioncase.h), by the conditions fuzzer or from
// the sweep's families (the bench writes those into audio-false-cases/): each file
// renders its pass again, and no record may be false. A case that still gives a false
// record is listed below with what goes wrong, and reported as skipped; once it no longer
// does, it fails until it leaves the list.
#include "audio/input/recordingreader.h"
#include "beaconsynth.h"
#include "blockfeeder.h"
#include "conditioncase.h"
#include "recordingwriter.h"
#include "recordjudge.h"
#include "rownames.h"
#include "sweeppasses.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <set>
#include <vector>

using namespace varnock;
using varnock::testing::BecomesRecord;
using varnock::testing::ByCaseName;
using varnock::testing::DecodeInBlocks;
using varnock::testing::DescribeFalseRecord;
using varnock::testing::JudgeRecord;
using varnock::testing::RecordJudgement;

namespace {

struct FalseRecordCase {
  const char *name;
  const char *variant;  ///< as the bench names it: "vfo-steps", "spin-notches", ...
  double snrDb;
  int pass;
  int framesPerPass;
  /// How many of the frames sent must be heard at their time (as records or near misses),
  /// and how many of them must become right records: every readable group as sent.
  int framesHeard;
  int rightRecords;
  /// Written to a 16-bit WAV and read back, so clipped at full scale as an integer
  /// recording keeps it, instead of fed as rendered.
  bool throughFile = false;
};

/// The pass as a 16-bit recording gives it back: clipped at full scale, and read as any
/// file is.
std::vector<float> throughFile(const synth::Pass &pass) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("pass.wav"));
  QString error;
  if (!synth::WriteRecording(path, pass.samples, synth::SweepRateHz, synth::RecordingFormat::Wav16,
                             1, error)) {
    ADD_FAILURE() << error.toStdString();
    return {};
  }
  const std::unique_ptr<audio::input::RecordingReader> file =
      audio::input::RecordingReader::open(path, error);
  if (!file) {
    ADD_FAILURE() << error.toStdString();
    return {};
  }
  std::vector<float> samples, block(8192);
  for (qint64 count; (count = file->read(block)) > 0;) {
    samples.insert(samples.end(), block.begin(), block.begin() + count);
  }
  return samples;
}

class FalseRecords : public ::testing::TestWithParam<FalseRecordCase> {};

TEST_P(FalseRecords, NoRecordIsUnlikeTheFrameSent) {
  const FalseRecordCase &row = GetParam();
  const auto variant = synth::SweepVariantNamed(QString::fromLatin1(row.variant));
  ASSERT_TRUE(variant) << row.variant;
  const synth::SweepPass made =
      synth::MakeSweepPass(*variant, row.snrDb, row.pass, row.framesPerPass);
  const synth::Pass pass = synth::RenderPass(made.codes, made.settings);

  QStringList falseRecords;
  std::set<int> heard, right;
  const std::vector<float> samples = row.throughFile ? throughFile(pass) : pass.samples;
  for (const audio::frame::HeardFrame &frame :
       DecodeInBlocks(samples, synth::SweepRateHz, made.listenPitchHz)) {
    const RecordJudgement judgement = JudgeRecord(pass.frames, frame);
    if (judgement.sentIndex >= 0) heard.insert(judgement.sentIndex);
    if (!BecomesRecord(frame)) continue;
    if (!judgement.isFalse()) {
      right.insert(judgement.sentIndex);
      continue;
    }
    falseRecords << DescribeFalseRecord(pass.frames, frame, judgement);
  }
  EXPECT_GE(int(heard.size()), row.framesHeard) << "frames sent, heard at their time";
  EXPECT_GE(int(right.size()), row.rightRecords) << "frames sent, read into right records";
  EXPECT_TRUE(falseRecords.isEmpty()) << falseRecords.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Sweep, FalseRecords,
    ::testing::Values(
        FalseRecordCase{"weak station with its pitch given, +10 dB, pass 0", "weak-station+pitch",
                        10, 0, 2, 2, 2},
        FalseRecordCase{"weak station with its pitch given, -2 dB, pass 9", "weak-station+pitch",
                        -2, 9, 2, 2, 2},
        FalseRecordCase{"weak station with its pitch given, -4 dB, pass 0", "weak-station+pitch",
                        -4, 0, 2, 2, 2},
        FalseRecordCase{"VFO retunes, +10 dB, pass 3", "vfo-steps", 10, 3, 2, 2, 2},
        FalseRecordCase{"VFO retunes, +4 dB, pass 0", "vfo-steps", 4, 0, 2, 2, 2},
        FalseRecordCase{"VFO retunes, 0 dB, pass 0", "vfo-steps", 0, 0, 2, 1, 1},
        FalseRecordCase{"VFO retunes, -6 dB, pass 4", "vfo-steps", -6, 4, 2, 2, 2},
        FalseRecordCase{"spin notches, +10 dB, pass 3", "spin-notches", 10, 3, 2, 2, 1},
        FalseRecordCase{"spin notches, +4 dB, pass 0", "spin-notches", 4, 0, 2, 2, 0},
        FalseRecordCase{"spin notches, -1 dB, pass 0", "spin-notches", -1, 0, 2, 2, 0},
        FalseRecordCase{"spin notches, -6 dB, pass 1", "spin-notches", -6, 1, 2, 2, 0},
        FalseRecordCase{"drift, -10 dB, pass 49", "drift", -10, 49, 1, 1, 1},
        FalseRecordCase{"drift and fading, -6 dB, pass 7", "drift+fading", -6, 7, 1, 1, 1},
        FalseRecordCase{"drift and fading, -7 dB, pass 34", "drift+fading", -7, 34, 1, 1, 0},
        // Groups misread in deep noise beside the gaps, and across a step in pitch.
        FalseRecordCase{"drift and fading, -9 dB, pass 32", "drift+fading", -9, 32, 1, 1, 1},
        FalseRecordCase{"drift, -11 dB, pass 37", "drift", -11, 37, 1, 1, 1},
        FalseRecordCase{"spin notches, -11 dB, pass 0", "spin-notches", -11, 0, 2, 2, 0},
        FalseRecordCase{"VFO retunes, +9 dB, pass 5", "vfo-steps", 9, 5, 2, 2, 2},
        FalseRecordCase{"VFO retunes, +5 dB, pass 6", "vfo-steps", 5, 6, 2, 2, 2},
        // Groups misread where a retune moved the tone: in its glide, or on noise after it.
        FalseRecordCase{"VFO retunes, +2 dB, pass 0", "vfo-steps", 2, 0, 2, 2, 2},
        FalseRecordCase{"VFO retunes, +9 dB, pass 1", "vfo-steps", 9, 1, 2, 2, 1},
        FalseRecordCase{"VFO retunes, +6 dB, pass 0", "vfo-steps", 6, 0, 2, 2, 2},
        FalseRecordCase{"VFO retunes, -2 dB, pass 4", "vfo-steps", -2, 4, 2, 2, 2},
        FalseRecordCase{"VFO retunes, +7 dB, pass 7", "vfo-steps", 7, 7, 2, 2, 2},
        FalseRecordCase{"VFO retunes, +10 dB, pass 9", "vfo-steps", 10, 9, 2, 2, 2},
        FalseRecordCase{"VFO retunes, +4 dB, pass 1", "vfo-steps", 4, 1, 2, 2, 2},
        FalseRecordCase{"VFO retunes, +4 dB, pass 9", "vfo-steps", 4, 9, 2, 2, 2},
        // A deep fade: four groups read in the time of three sent, the rest a channel early.
        FalseRecordCase{"drift and fading, -9 dB, pass 6", "drift+fading", -9, 6, 1, 1, 0},
        // The same slip: three groups read where two were sent, and two where three were.
        FalseRecordCase{"impulses, -10 dB, pass 9", "impulses", -10, 9, 2, 2, 1},
        // A frame read whole with its last group wrong, 0.9987 sure.
        FalseRecordCase{"drift, -11 dB, pass 0", "drift", -11, 0, 1, 1, 1},
        // Records made, all of them right, where little is left to read.
        FalseRecordCase{"impulses, -11 dB, pass 0", "impulses", -11, 0, 2, 2, 1},
        FalseRecordCase{"chirp, -11 dB, pass 0", "chirp", -11, 0, 2, 2, 1},
        // Spin notches at a group's ends: B read as D, T as E, and E as T beside a keyed edge.
        FalseRecordCase{"spin notches, +9 dB, pass 3", "spin-notches", 9, 3, 2, 2, 1},
        FalseRecordCase{"spin notches, +9 dB, pass 8", "spin-notches", 9, 8, 2, 2, 1},
        FalseRecordCase{"spin notches, +5 dB, pass 4", "spin-notches", 5, 4, 2, 2, 0},
        FalseRecordCase{"spin notches, +5 dB, pass 9", "spin-notches", 5, 9, 2, 2, 0},
        FalseRecordCase{"spin notches, +4 dB, pass 2", "spin-notches", 4, 2, 2, 2, 0},
        FalseRecordCase{"spin notches, +2 dB, pass 7", "spin-notches", 2, 7, 2, 2, 0},
        FalseRecordCase{"spin notches, 1 dB, pass 0", "spin-notches", 1, 0, 2, 2, 0},
        FalseRecordCase{"spin notches, 1 dB, pass 8", "spin-notches", 1, 8, 2, 2, 0},
        FalseRecordCase{"spin notches, 0 dB, pass 0", "spin-notches", 0, 0, 2, 2, 0},
        FalseRecordCase{"spin notches, 0 dB, pass 7", "spin-notches", 0, 7, 2, 2, 0},
        FalseRecordCase{"spin notches, 0 dB, pass 8", "spin-notches", 0, 8, 2, 2, 0},
        FalseRecordCase{"spin notches, -1 dB, pass 2", "spin-notches", -1, 2, 2, 2, 0},
        FalseRecordCase{"spin notches, -2 dB, pass 2", "spin-notches", -2, 2, 2, 2, 0},
        FalseRecordCase{"spin notches, -2 dB, pass 6", "spin-notches", -2, 6, 2, 2, 0},
        FalseRecordCase{"spin notches, -6 dB, pass 8", "spin-notches", -6, 8, 2, 2, 0},
        FalseRecordCase{"spin notches, -7 dB, pass 4", "spin-notches", -7, 4, 2, 2, 0},
        // A group read VDA for 4DA, 0.99999 sure, in a frame with six gaps.
        FalseRecordCase{"drift and fading, -10 dB, pass 30", "drift+fading", -10, 30, 1, 1, 0},
        // BVU read as BVE before a retune, as rendered and from a 16-bit file clipped at full
        // scale.
        FalseRecordCase{"VFO retunes, -9 dB, pass 8", "vfo-steps", -9, 8, 2, 2, 1},
        FalseRecordCase{"VFO retunes, -9 dB, pass 8, through a 16-bit file", "vfo-steps", -9, 8, 2,
                        2, 2, true},
        // Deep in the noise beside two gaps a retune left, A4T read as N4T: a unit said the
        // opposite of the reading by half a unit's score, no further than the noise goes
        // now and then, and that was still the one sign of it.
        FalseRecordCase{"VFO retunes, -11 dB, pass 8, through a 16-bit file", "vfo-steps", -11, 8,
                        2, 2, 0, true}),
    ByCaseName());

/// A case the fuzzer kept: its file's name and path.
struct KeptCase {
  std::string name;
  QString path;
};

std::vector<KeptCase> keptCases() {
  std::vector<KeptCase> cases;
  const QDir dir(QStringLiteral(VARNOCK_FALSE_RECORDS_DIR));
  for (const QString &file : dir.entryList({QStringLiteral("*.case")}, QDir::Files, QDir::Name)) {
    cases.push_back({varnock::testing::RowName(file.toStdString()), dir.filePath(file)});
  }
  return cases;
}

/// Kept cases the decoder still reads falsely, by file name: the families the fuzzer drew,
/// the SNR, and the groups read wrong, as found on 2027-01-05.
const std::map<QString, const char *> KnownFalse = {
    {QStringLiteral("family-chirp-held-out-pass16-snr-12.case"),
     "the sweep's held-out chirp, down and exponential, at -12 dB: NTN for ATN"},
    {QStringLiteral("family-spin-held-out-pass11-snr-10.case"),
     "the sweep's held-out spin, cos2 lobes every 1.9 s, at -10 dB: UNU for UTV in a null, "
     "in a frame read whole"},
    {QStringLiteral("family-multipath-pass17-snr-12.case"),
     "the sweep's multipath family, Rician K 8.6 spread 0.88 Hz, at -12 dB: UT6 for UT4"},
    {QStringLiteral("fuzz-20270106945.case"), "chirp, spin at +12.8 dB: DUE for BAE"},
    {QStringLiteral("fuzz-20270109377.case"), "chirp, clicks, multipath at -9.2 dB: EVT for TUT"},
    {QStringLiteral("fuzz-20270110664.case"), "spin, keying at +5.7 dB: DTT for DTN"},
    {QStringLiteral("fuzz-20270121208.case"),
     "chirp, clicks, multipath, keying at +8.9 dB: AD4 for UD4"},
};

/// The false records a pass gives, each described.
QStringList falseRecordsOf(const synth::Pass &pass, const std::optional<double> &listenPitchHz) {
  QStringList falseRecords;
  for (const audio::frame::HeardFrame &frame :
       DecodeInBlocks(pass.samples, synth::SweepRateHz, listenPitchHz)) {
    const RecordJudgement judgement = JudgeRecord(pass.frames, frame);
    if (!BecomesRecord(frame) || !judgement.isFalse()) continue;
    falseRecords << DescribeFalseRecord(pass.frames, frame, judgement);
  }
  return falseRecords;
}

void PrintTo(const KeptCase &kept, std::ostream *out) { *out << kept.path.toStdString(); }

class KeptFalseRecords : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptFalseRecords, NoRecordIsUnlikeTheFrameSent) {
  QFile file(GetParam().path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << GetParam().path.toStdString();
  const auto read = synth::ReadConditionCase(QString::fromUtf8(file.readAll()));
  ASSERT_TRUE(std::holds_alternative<synth::ConditionCase>(read))
      << std::get<QString>(read).toStdString();
  const synth::ConditionCase &kept = std::get<synth::ConditionCase>(read);
  const synth::Pass pass = synth::RenderPass(kept.pass.codes, kept.pass.settings);
  ASSERT_EQ(pass.frames.size(), kept.pass.codes.size());
  const QStringList falseRecords = falseRecordsOf(pass, kept.pass.listenPitchHz);

  const auto known = KnownFalse.find(QFileInfo(file).fileName());
  if (known == KnownFalse.end()) {
    EXPECT_TRUE(falseRecords.isEmpty())
        << kept.note.toStdString() << "\nnow: " << falseRecords.join(u'\n').toStdString();
    return;
  }
  ASSERT_FALSE(falseRecords.isEmpty()) << "mended: take it off the list of known false records";
  GTEST_SKIP() << "known false record (" << known->second
               << "): " << falseRecords.join(QStringLiteral("; ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fuzzer, KeptFalseRecords, ::testing::ValuesIn(keptCases()),
                         [](const ::testing::TestParamInfo<KeptCase> &info) {
                           return info.param.name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KeptFalseRecords);

}  // namespace
