// SPDX-License-Identifier: GPL-3.0-or-later
// Passes of the audio bench's sweep where the decoder made a false record: a record with a
// readable group unlike the one sent, or one where nothing was sent. Each row renders its
// pass again, exactly as the sweep did, decodes it as the sweep does, and holds that no
// record is false, by the bench's own rule (bench/recordjudge.h).
//
// A row marked `known` still gives a false record today: it prints what was heard and does
// not fail. When the decoder reads it right, the row says so; then set `known` to false,
// and the row keeps it right. New rows come from the bench's audio-false-records.txt, which
// names the variant, SNR, pass and frames a pass of each.
#include "audio/cwdecoder.h"
#include "audio/input/recordingreader.h"
#include "beaconsynth.h"
#include "recordingwriter.h"
#include "recordjudge.h"
#include "rownames.h"
#include "sweeppasses.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <span>
#include <vector>

using namespace varnock;
using varnock::testing::ByCaseName;

namespace {

struct FalseRecordCase {
  const char *name;
  const char *variant;  ///< as the bench names it: "vfo-steps", "spin-notches", ...
  double snrDb;
  int pass;
  int framesPerPass;
  bool known;  ///< false today: printed, not failed
  /// Written to a 16-bit WAV and read back, so clipped at full scale as an integer
  /// recording keeps it, instead of fed as rendered.
  bool throughFile = false;
};

std::vector<audio::frame::HeardFrame> decode(std::span<const float> samples,
                                             std::optional<double> pitchHz) {
  std::vector<audio::frame::HeardFrame> heard;
  audio::CwDecoder::Sink sink;
  sink.frame = [&heard](const audio::frame::HeardFrame &frame) { heard.push_back(frame); };
  audio::CwDecoder decoder(synth::SweepRateHz, sink);
  if (pitchHz) decoder.setListenFrequency(pitchHz);
  // The bench's blocks, as a sound card or a file reader would hand them over.
  constexpr std::size_t Block = 4096;
  for (std::size_t at = 0; at < samples.size(); at += Block) {
    decoder.feed(samples.subspan(at, std::min(Block, samples.size() - at)));
  }
  decoder.finish();
  return heard;
}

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

QString shown(const audio::frame::HeardFrame &frame) {
  QStringList groups;
  for (const auto &group : frame.groups) {
    groups << (group.readable ? group.text : QStringLiteral("???"));
  }
  return groups.join(u' ');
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
  const std::vector<float> samples = row.throughFile ? throughFile(pass) : pass.samples;
  for (const audio::frame::HeardFrame &frame : decode(samples, made.listenPitchHz)) {
    if (!bench::BecomesRecord(frame)) continue;
    const bench::RecordJudgement judgement = bench::JudgeRecord(pass.frames, frame);
    if (!judgement.isFalse()) continue;
    falseRecords << QStringLiteral("at %1 s: %2, sent %3")
                        .arg(frame.startSeconds, 0, 'f', 2)
                        .arg(shown(frame))
                        .arg(judgement.sentIndex < 0
                                 ? QStringLiteral("nothing")
                                 : pass.frames[judgement.sentIndex].codes.join(u' '));
  }
  if (row.known) {
    if (falseRecords.isEmpty()) {
      std::printf("known false record no longer made: set this row's `known` to false\n");
    } else {
      std::printf("known false record, not yet fixed:\n  %s\n",
                  qPrintable(falseRecords.join(QStringLiteral("\n  "))));
    }
    return;
  }
  EXPECT_TRUE(falseRecords.isEmpty()) << falseRecords.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Sweep, FalseRecords,
    ::testing::Values(
        FalseRecordCase{"weak station with its pitch given, +10 dB, pass 0", "weak-station+pitch",
                        10, 0, 2, false},
        FalseRecordCase{"weak station with its pitch given, -2 dB, pass 9", "weak-station+pitch",
                        -2, 9, 2, false},
        FalseRecordCase{"weak station with its pitch given, -4 dB, pass 0", "weak-station+pitch",
                        -4, 0, 2, false},
        FalseRecordCase{"VFO retunes, +10 dB, pass 3", "vfo-steps", 10, 3, 2, false},
        FalseRecordCase{"VFO retunes, +4 dB, pass 0", "vfo-steps", 4, 0, 2, false},
        FalseRecordCase{"VFO retunes, 0 dB, pass 0", "vfo-steps", 0, 0, 2, false},
        FalseRecordCase{"VFO retunes, -6 dB, pass 4", "vfo-steps", -6, 4, 2, false},
        FalseRecordCase{"spin notches, +10 dB, pass 3", "spin-notches", 10, 3, 2, false},
        FalseRecordCase{"spin notches, +4 dB, pass 0", "spin-notches", 4, 0, 2, false},
        FalseRecordCase{"spin notches, -1 dB, pass 0", "spin-notches", -1, 0, 2, false},
        FalseRecordCase{"spin notches, -6 dB, pass 1", "spin-notches", -6, 1, 2, false},
        FalseRecordCase{"drift, -10 dB, pass 49", "drift", -10, 49, 1, false},
        FalseRecordCase{"drift and fading, -6 dB, pass 7", "drift+fading", -6, 7, 1, false},
        FalseRecordCase{"drift and fading, -7 dB, pass 34", "drift+fading", -7, 34, 1, false},
        // Found once each group's reading had to explain its own keying, and frames with a
        // few unreadable groups became records: groups misread in deep noise beside the
        // gaps (now unreadable there, being less than 0.9999 sure), and in a retune, where
        // the keying read explains its stretch well (now unreadable across a pitch step).
        FalseRecordCase{"drift and fading, -9 dB, pass 32", "drift+fading", -9, 32, 1, false},
        FalseRecordCase{"drift, -11 dB, pass 37", "drift", -11, 37, 1, false},
        FalseRecordCase{"spin notches, -11 dB, pass 0", "spin-notches", -11, 0, 2, false},
        FalseRecordCase{"VFO retunes, +9 dB, pass 5", "vfo-steps", 9, 5, 2, false},
        FalseRecordCase{"VFO retunes, +5 dB, pass 6", "vfo-steps", 5, 6, 2, false},
        // Found while the mixer learnt to follow a retune: groups read wrong where the
        // tone moved (a glide inside a block still counted as the old pitch, noise the
        // track lingered on after the tone had gone, a retune through a pitch between
        // the two, the glide's edges read as silence), now unreadable there.
        FalseRecordCase{"VFO retunes, +2 dB, pass 0", "vfo-steps", 2, 0, 2, false},
        FalseRecordCase{"VFO retunes, +9 dB, pass 1", "vfo-steps", 9, 1, 2, false},
        FalseRecordCase{"VFO retunes, +6 dB, pass 0", "vfo-steps", 6, 0, 2, false},
        FalseRecordCase{"VFO retunes, -2 dB, pass 4", "vfo-steps", -2, 4, 2, false},
        FalseRecordCase{"VFO retunes, +7 dB, pass 7", "vfo-steps", 7, 7, 2, false},
        FalseRecordCase{"VFO retunes, +10 dB, pass 9", "vfo-steps", 10, 9, 2, false},
        FalseRecordCase{"VFO retunes, +4 dB, pass 1", "vfo-steps", 4, 1, 2, false},
        FalseRecordCase{"VFO retunes, +4 dB, pass 9", "vfo-steps", 4, 9, 2, false},
        // A deep fade where four groups were read in the time of three sent, and every
        // group after them one channel early (now no record: too many gaps in a row).
        FalseRecordCase{"drift and fading, -9 dB, pass 6", "drift+fading", -9, 6, 1, false},
        // The same slip, found while trying the mixer without its hold at the frame's end:
        // three groups read where two were sent and two where three were, around them.
        FalseRecordCase{"impulses, -10 dB, pass 9", "impulses", -10, 9, 2, false},
        // Found once the mixer no longer held the sound through silence: a frame read
        // whole with its last group wrong, 0.9987 sure, where 0.995 was enough.
        FalseRecordCase{"drift, -11 dB, pass 0", "drift", -11, 0, 1, false},
        // Records made, all of them right, where little is left to read.
        FalseRecordCase{"impulses, -11 dB, pass 0", "impulses", -11, 0, 2, false},
        FalseRecordCase{"chirp, -11 dB, pass 0", "chirp", -11, 0, 2, false},
        // Found while the frame reader learnt to hear nothing where a spinning satellite's
        // notch took the tone. Marking every unit read as key-down that held no tone
        // (a notch, or a misreading) left readings free there: a dit lost at a group's
        // end read B as D, a dah's tail lost read T as E. And a notch foretold right
        // after an element keyed at the full level let a reading stretch that element
        // into it, E into T. Now a fade found is not where the tone was heard at its
        // full level, nor just beside a keyed edge, and a group with one at either end
        // is not readable.
        FalseRecordCase{"spin notches, +9 dB, pass 3", "spin-notches", 9, 3, 2, false},
        FalseRecordCase{"spin notches, +9 dB, pass 8", "spin-notches", 9, 8, 2, false},
        FalseRecordCase{"spin notches, +5 dB, pass 4", "spin-notches", 5, 4, 2, false},
        FalseRecordCase{"spin notches, +5 dB, pass 9", "spin-notches", 5, 9, 2, false},
        FalseRecordCase{"spin notches, +4 dB, pass 2", "spin-notches", 4, 2, 2, false},
        FalseRecordCase{"spin notches, +2 dB, pass 7", "spin-notches", 2, 7, 2, false},
        FalseRecordCase{"spin notches, 1 dB, pass 0", "spin-notches", 1, 0, 2, false},
        FalseRecordCase{"spin notches, 1 dB, pass 8", "spin-notches", 1, 8, 2, false},
        FalseRecordCase{"spin notches, 0 dB, pass 0", "spin-notches", 0, 0, 2, false},
        FalseRecordCase{"spin notches, 0 dB, pass 7", "spin-notches", 0, 7, 2, false},
        FalseRecordCase{"spin notches, 0 dB, pass 8", "spin-notches", 0, 8, 2, false},
        FalseRecordCase{"spin notches, -1 dB, pass 2", "spin-notches", -1, 2, 2, false},
        FalseRecordCase{"spin notches, -2 dB, pass 2", "spin-notches", -2, 2, 2, false},
        FalseRecordCase{"spin notches, -2 dB, pass 6", "spin-notches", -2, 6, 2, false},
        FalseRecordCase{"spin notches, -6 dB, pass 8", "spin-notches", -6, 8, 2, false},
        FalseRecordCase{"spin notches, -7 dB, pass 4", "spin-notches", -7, 4, 2, false},
        // Found while trying a level that follows a spinning satellite's nulls in the
        // search for headers and the first reading: a group read VDA for 4DA, 0.99999
        // sure, in a frame with six gaps.
        FalseRecordCase{"drift and fading, -10 dB, pass 30", "drift+fading", -10, 30, 1, false},
        // Found while trying the lowest level nearby deep in the noise as well: BVU read
        // BVE in a retune. Read back from a 16-bit file, clipped at full scale (which the
        // pass's noise peaks reach three times over), it gave it still: a block of noise
        // near the old pitch, taken for the tone, placed the retune a fifth of a second
        // after the tone had gone, and U's last two elements went unheard there. Now the
        // silence after a group's last element, up to a retune, makes it unreadable.
        FalseRecordCase{"VFO retunes, -9 dB, pass 8", "vfo-steps", -9, 8, 2, false},
        FalseRecordCase{"VFO retunes, -9 dB, pass 8, through a 16-bit file", "vfo-steps", -9, 8, 2,
                        false, true}),
    ByCaseName());

}  // namespace
