// SPDX-License-Identifier: GPL-3.0-or-later
// varnock-synth's command line: each option sets what its help says, options left out
// keep their defaults, and a value of the wrong shape is refused in a sentence that names
// the option.
#include "synthoptions.h"
#include "conditioncase.h"
#include "families.h"
#include "rownames.h"
#include "sweeppasses.h"

#include <gtest/gtest.h>

#include <QCommandLineParser>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace varnock::synth;
using varnock::testing::ByCaseName;

namespace {

/// The request the arguments make, or what is wrong with them.
std::variant<SynthRequest, QString> requestOf(const QStringList &arguments) {
  // Goes the way main() goes after the program starts, except for --help. Errors of the parser
  // itself and of SynthRequestFrom() come out alike, so a test need not know which of the two
  // refused.
  QCommandLineParser parser;
  AddSynthOptions(parser);
  // The parser takes the first entry for the program's name, so without one in front the first
  // argument would be lost.
  if (!parser.parse(QStringList{QStringLiteral("varnock-synth")} + arguments)) {
    return parser.errorText();
  }
  return SynthRequestFrom(parser);
}

// Records the failure and carries on with a default request, since gtest's fatal assertions can't
// be used in a function that returns a value. A refused command line may therefore bring further
// failures after the first.
SynthRequest requestOrFail(const QStringList &arguments) {
  const auto read = requestOf(arguments);
  if (const QString *error = std::get_if<QString>(&read)) {
    ADD_FAILURE() << error->toStdString();
    return {};
  }
  return std::get<SynthRequest>(read);
}

// The table's defaults are texts and PassSettings has its own, so comparing the two catches one
// being changed without the other. The rate, the seed and the number of frames are checked against
// plain numbers instead.
TEST(SynthOptions, LeftOutTheyKeepTheirDefaults) {
  const SynthRequest request = requestOrFail({"-o", "pass.wav"});
  const PassSettings defaults;
  EXPECT_EQ(request.path, "pass.wav");
  EXPECT_EQ(request.frameCodes.size(), 3u);
  EXPECT_EQ(request.settings.sampleRateHz, 48000);
  EXPECT_EQ(request.settings.wpm, defaults.wpm);
  EXPECT_EQ(request.settings.spacing, Spacing::Wide);
  EXPECT_EQ(request.settings.pitchHz, defaults.pitchHz);
  // Empty, and not 0 dB: no noise at all, which is another thing than noise as strong as the tone.
  EXPECT_FALSE(request.settings.snrDb);
  // --vfo-steps has no default, so the retunes are off, while the size of a step is already set by
  // the default of its own option.
  EXPECT_EQ(request.settings.vfoSteps.meanSecondsBetween, 0);
  EXPECT_EQ(request.settings.vfoSteps.smallestHz, defaults.vfoSteps.smallestHz);
  EXPECT_EQ(request.settings.impulses.burstShare, defaults.impulses.burstShare);
  EXPECT_EQ(request.settings.chirp.shape, ChirpShape::Exponential);
  EXPECT_EQ(request.settings.seed, 1u);
  EXPECT_EQ(request.format, RecordingFormat::Wav16);
  EXPECT_EQ(request.channels, 1);
  EXPECT_FALSE(request.truth);
  EXPECT_FALSE(request.listenPitchHz);
  // The random frames come from the seed: the same seed, the same codes.
  EXPECT_EQ(requestOrFail({"-o", "again.wav"}).frameCodes, request.frameCodes);
  // Also shows that the seed is applied before the codes are drawn, although --seed comes long
  // after --frames in the table.
  EXPECT_NE(requestOrFail({"-o", "other.wav", "--seed", "2"}).frameCodes, request.frameCodes);
}

// One command line and what must hold of its request. The arguments leave out -o, which the test
// adds.
struct SetCase {
  const char *name;
  QStringList arguments;
  // Joins all its comparisons into one answer, so a failure prints the row's arguments but not
  // which of the comparisons was false.
  std::function<bool(const SynthRequest &)> holds;
};

class SynthOptionSets : public ::testing::TestWithParam<SetCase> {};

TEST_P(SynthOptionSets, WhatItsHelpSays) {
  const SetCase &row = GetParam();
  // -o goes in front of every row, because a request without it is refused whatever else is right.
  const SynthRequest request = requestOrFail(QStringList{"-o", "pass.wav"} + row.arguments);
  EXPECT_TRUE(row.holds(request)) << row.arguments.join(u' ').toStdString();
}

// Thirteen groups in capitals, the form in which codes given in lower case must come out too.
const QString SomeCodes = QStringLiteral("TTT TTA TAV AUV EEE AUE TAT NNN AAA TTE AUV ETT T4T");

// Only requests are made here, nothing is rendered or written, so a row may name files that do not
// exist.
INSTANTIATE_TEST_SUITE_P(
    Table, SynthOptionSets,
    ::testing::Values(
        SetCase{"frames", {"--frames", "0"}, [](auto &r) { return r.frameCodes.empty(); }},
        SetCase{"codes, twice, in lower case",
                {"--codes", SomeCodes.toLower(), "--codes", SomeCodes},
                [](auto &r) {
                  // Exactly two frames: the default of three random ones must not be added to
                  // those given. The first was typed in lower case and has to equal the second.
                  return r.frameCodes.size() == 2 && r.frameCodes[0].join(u' ') == SomeCodes &&
                         r.frameCodes[1] == r.frameCodes[0];
                }},
        SetCase{"keying",
                {"--wpm", "22.5", "--spacing", "standard", "--pitch", "640", "--drift", "-3"},
                [](auto &r) {
                  // The -3 after --drift also shows that a value may start with a minus without
                  // being taken for an option.
                  return r.settings.wpm == 22.5 && r.settings.spacing == Spacing::Standard &&
                         r.settings.pitchHz == 640 && r.settings.driftHzPerSecond == -3;
                }},
        SetCase{"channel",
                {"--snr", "-4", "--fading", "6", "--agc", "--clicks", "2", "--hum", "-20"},
                [](auto &r) {
                  // The SNR is an optional, so comparing it with -4.0 also demands that it is set.
                  return r.settings.snrDb == -4.0 && r.settings.fadingDepthDb == 6 &&
                         r.settings.agc && r.settings.clicksPerSecond == 2 &&
                         r.settings.humDb == -20;
                }},
        SetCase{"interferers, a carrier and a keyed station",
                {"--interferer", "1200:3", "--interferer", "900:-3:keyed:25"},
                [](auto &r) {
                  // The first interferer has only a frequency and a level, and so must stay an
                  // unkeyed carrier. The second brings its own speed of 25 WPM in place of the
                  // usual 20.
                  const auto &i = r.settings.interferers;
                  return i.size() == 2 && i[0].frequencyHz == 1200 && i[0].levelDb == 3 &&
                         !i[0].keyed && i[1].frequencyHz == 900 && i[1].keyed && i[1].wpm == 25;
                }},
        SetCase{"retunes, a time given as one number",
                {"--vfo-steps", "20", "--vfo-step-size", "200:300", "--vfo-step-time", "0.1"},
                [](auto &r) {
                  // A step size of 200:300 fills both ends in order, while the single 0.1 must
                  // arrive at both ends of the glide's time.
                  const VfoSteps &s = r.settings.vfoSteps;
                  return s.meanSecondsBetween == 20 && s.smallestHz == 200 && s.largestHz == 300 &&
                         s.shortestSeconds == 0.1 && s.longestSeconds == 0.1;
                }},
        SetCase{"impulses",
                {"--impulses", "3", "--impulse-level", "25:30", "--impulse-bursts", "0.5"},
                [](auto &r) {
                  // Three options fill one struct, so this also shows that none of them resets
                  // what another has set.
                  const ImpulseNoise &i = r.settings.impulses;
                  return i.eventsPerSecond == 3 && i.lowestDb == 25 && i.highestDb == 30 &&
                         i.burstShare == 0.5;
                }},
        SetCase{"spin fading without its jitter",
                {"--spin-fading", "4:0.25:30"},
                [](auto &r) {
                  // The fourth number was left out, which must give a jitter of exactly 0.
                  const SpinFading &s = r.settings.spinFading;
                  return s.periodSeconds == 4 && s.widthSeconds == 0.25 && s.depthDb == 30 &&
                         s.jitter == 0;
                }},
        SetCase{"spin fading's jitter",
                {"--spin-fading", "4:0.25:30:0.1"},
                [](auto &r) { return r.settings.spinFading.jitter == 0.1; }},
        SetCase{"chirp",
                {"--chirp", "30:60", "--chirp-settle", "0.01:0.02", "--chirp-shape", "linear"},
                [](auto &r) {
                  // 30:60 is the range of the starting offset and 0.01:0.02 that of the settling
                  // time. Both go into the same struct, so a mix-up of the fields would show here.
                  const KeyChirp &c = r.settings.chirp;
                  return c.lowestHz == 30 && c.highestHz == 60 && c.shortestSettleSeconds == 0.01 &&
                         c.longestSettleSeconds == 0.02 && c.shape == ChirpShape::Linear;
                }},
        SetCase{"recording",
                {"--rate", "8000", "--channels", "2", "--format", "WAVFLOAT", "--lead-in", "1",
                 "--lead-out", "0.5", "--truth"},
                [](auto &r) {
                  // The format is typed in capitals to show that its case doesn't matter.
                  return r.settings.sampleRateHz == 8000 && r.channels == 2 &&
                         r.format == RecordingFormat::WavFloat && r.settings.leadInSeconds == 1 &&
                         r.settings.leadOutSeconds == 0.5 && r.truth;
                }},
        SetCase{"a pass of the sweep, whatever else is said",
                {"--sweep-pass", "weak-station+pitch:-2:9", "--wpm", "30", "--frames", "7"},
                [](auto &r) {
                  // No number of frames is given, so the pass must have the 2 this variant has by
                  // default, not the 7 of --frames, and its speed must not be the 30 of --wpm.
                  // Testing listenPitchHz by itself as well keeps two empty pitches from passing
                  // as equal.
                  const SweepPass pass = MakeSweepPass(SweepVariant::WeakStationPitch, -2, 9, 2);
                  return r.frameCodes == pass.codes && r.settings.seed == pass.settings.seed &&
                         r.settings.wpm == pass.settings.wpm &&
                         r.settings.interferers.size() == pass.settings.interferers.size() &&
                         r.listenPitchHz == pass.listenPitchHz && r.listenPitchHz && !r.iq;
                }},
        SetCase{"an I/Q recording with the Doppler of an orbit",
                {"--iq", "250000", "--iq-format", "ci16_le", "--centre-offset", "-5000", "--tle",
                 "xw1.tle", "--station", "JO22nc", "--start", "2016-12-18T07:43:30Z"},
                [](auto &r) {
                  // The file and the station are only compared as text, as nothing opens or parses
                  // them yet. The start has its zone, and is compared as UTC.
                  return r.iq && r.iq->rateHz == 250000 && r.iq->datatype == u"ci16_le" &&
                         r.iq->centreOffsetHz == -5000 && r.iq->elementFile == u"xw1.tle" &&
                         r.iq->station == u"JO22nc" &&
                         r.iq->start == QDateTime(QDate(2016, 12, 18), QTime(7, 43, 30), Qt::UTC);
                }},
        SetCase{"an I/Q pass of the sweep, with the sweep's orbit",
                {"--sweep-pass", "iq:-8:3:5"},
                [](auto &r) {
                  // The fourth number asks for 5 frames. Codes and seed are compared with the
                  // steady pass of the same number, since an I/Q pass is that very pass recorded
                  // another way, while the start and the rate come from the I/Q variant. They must
                  // arrive without --iq being given.
                  const SweepPass pass = MakeSweepPass(SweepVariant::IqDoppler, -8, 3, 5);
                  const SweepPass steady = MakeSweepPass(SweepVariant::Steady, -8, 3, 5);
                  return r.frameCodes == steady.codes && r.settings.seed == steady.settings.seed &&
                         r.iq && r.iq->sweepOrbit && r.iq->start == pass.iq->start &&
                         r.iq->rateHz == pass.iq->rateHz;
                }}),
    ByCaseName());

TEST(SynthOptions, ACaseTheFuzzerKeptIsItsPassAgainAndAFileThatIsNoneIsRefused) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("found.case"));
  const FamilyPass drawn = MakeFuzzPass(11);
  {
    // The block closes the file before --case reads it. Left open, its text could still be in the
    // buffer, and the case would look empty or cut short.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WriteConditionCase({drawn.made, QStringLiteral("a test's")}).toUtf8());
  }
  const SynthRequest request = requestOrFail({"--case", path, "-o", "a.wav"});
  EXPECT_EQ(request.frameCodes, drawn.made.codes);
  // Compares the sound instead of the settings one by one, so any setting lost between writing and
  // reading the case that changes a sample is noticed, including settings added later.
  EXPECT_EQ(RenderPass(request.frameCodes, request.settings).samples,
            RenderPass(drawn.made.codes, drawn.made.settings).samples);

  const QString broken = dir.filePath(QStringLiteral("broken.case"));
  {
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A line of settings but no frames: the file opens and is then refused for what it lacks.
    file.write("pitch 800\n");
  }
  // The first row fails on what the file holds, the second on opening it. Both messages must name
  // the option and the file, and the second ends in the system's own words for a missing file.
  for (const auto &[arguments, said] : std::vector<std::pair<QStringList, QString>>{
           {{"--case", broken, "-o", "a.wav"}, "--case: " + broken + ": no frame's codes"},
           {{"--case", dir.filePath("none.case"), "-o", "a.wav"},
            "--case: " + dir.filePath("none.case") + ": No such file or directory"}}) {
    const auto read = requestOf(arguments);
    // Fatal, because std::get would throw on a request that was wrongly accepted.
    ASSERT_TRUE(std::holds_alternative<QString>(read));
    EXPECT_EQ(std::get<QString>(read), said);
  }
}

// A file name and the format its ending stands for.
struct FormatCase {
  const char *path;
  RecordingFormat format;
};

TEST(SynthOptions, WithoutFormatTheFileNameSaysIt) {
  // Covers an ending in capitals, two endings for one format, and with a.raw an unknown ending,
  // which falls back to 16-bit WAV.
  for (const FormatCase &row :
       {FormatCase{"a.flac", RecordingFormat::Flac},
        FormatCase{"a.OGG", RecordingFormat::OggVorbis},
        FormatCase{"a.oga", RecordingFormat::OggVorbis},
        FormatCase{"a.opus", RecordingFormat::OggOpus}, FormatCase{"a.mp3", RecordingFormat::Mp3},
        FormatCase{"a.wav", RecordingFormat::Wav16}, FormatCase{"a.raw", RecordingFormat::Wav16}}) {
    EXPECT_EQ(requestOrFail({"-o", row.path}).format, row.format) << row.path;
  }
  // A format that is given wins over the ending, even when the two disagree.
  EXPECT_EQ(requestOrFail({"-o", "a.mp3", "--format", "wav24"}).format, RecordingFormat::Wav24);
}

// A command line that must be refused. The arguments are complete here, -o included, as the first
// row is about leaving it out.
struct RefusedCase {
  const char *name;
  QStringList arguments;
  // The whole message, compared letter by letter, so rewording one in the options means changing
  // it here too.
  const char *said;
};

class SynthOptionsRefuse : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SynthOptionsRefuse, SayingWhy) {
  const RefusedCase &row = GetParam();
  const auto read = requestOf(row.arguments);
  // Stops the row here if the command line was accepted, since there is then no message to
  // compare.
  ASSERT_TRUE(std::holds_alternative<QString>(read)) << row.arguments.join(u' ').toStdString();
  EXPECT_EQ(std::get<QString>(read).toStdString(), row.said);
}

// The refusals come from different steps. "loud" fails as --snr is applied, while a burst share of
// 2 is a proper number and fails only in the check of --impulses, once everything is applied. A
// missing -o is noticed last. The orbit rows are refused before the element file would be opened,
// so xw1.tle need not exist.
INSTANTIATE_TEST_SUITE_P(
    Table, SynthOptionsRefuse,
    ::testing::Values(
        RefusedCase{"no output", {"--frames", "1"}, "-o FILE is required"},
        RefusedCase{"a stray word", {"-o", "a.wav", "stray"}, "unexpected 'stray'"},
        RefusedCase{
            "no number", {"-o", "a.wav", "--snr", "loud"}, "--snr takes a number, not 'loud'"},
        RefusedCase{"no finite number",
                    {"-o", "a.wav", "--pitch", "inf"},
                    "--pitch takes a number, not 'inf'"},
        RefusedCase{
            "too few frames", {"-o", "a.wav", "--frames", "-1"}, "--frames takes 0 or more"},
        RefusedCase{"too slow a rate",
                    {"-o", "a.wav", "--rate", "500"},
                    "--rate takes 1000 Hz or more and --wpm more than 0"},
        RefusedCase{"no such spacing",
                    {"-o", "a.wav", "--spacing", "odd"},
                    "--spacing takes wide or standard"},
        RefusedCase{"twelve codes",
                    {"-o", "a.wav", "--codes", "TTT TTA TAV AUV EEE AUE"},
                    "--codes takes 13 groups of three of A U V E B D N T 4 6, not 'TTT TTA TAV "
                    "AUV EEE AUE'"},
        RefusedCase{"an interferer without its level",
                    {"-o", "a.wav", "--interferer", "1200"},
                    "--interferer takes HZ:DB, HZ:DB:keyed or HZ:DB:keyed:WPM, not '1200'"},
        RefusedCase{"retunes never",
                    {"-o", "a.wav", "--vfo-steps", "0"},
                    "--vfo-steps takes more than 0 seconds, and the step's size and time are "
                    "not negative"},
        RefusedCase{"a range upside down",
                    {"-o", "a.wav", "--vfo-step-size", "600:170"},
                    "--vfo-step-size: 600 is more than 170"},
        RefusedCase{"bursts beyond all",
                    {"-o", "a.wav", "--impulses", "2", "--impulse-bursts", "2"},
                    "--impulses takes more than 0, --impulse-bursts 0 to 1"},
        RefusedCase{"spin fading without depth",
                    {"-o", "a.wav", "--spin-fading", "4:0.25"},
                    "--spin-fading takes PERIOD_S:WIDTH_S:DEPTH_DB[:JITTER], not '4:0.25'"},
        RefusedCase{"spin fading's jitter too large",
                    {"-o", "a.wav", "--spin-fading", "4:0.25:30:0.9"},
                    "--spin-fading takes a period, width and depth over 0 and a jitter of 0 to "
                    "0.5"},
        RefusedCase{"a chirp that never settles",
                    {"-o", "a.wav", "--chirp", "30", "--chirp-settle", "0"},
                    "--chirp-settle takes more than 0 seconds"},
        RefusedCase{"no such chirp shape",
                    {"-o", "a.wav", "--chirp-shape", "round"},
                    "--chirp-shape takes exponential or linear"},
        RefusedCase{
            "three channels", {"-o", "a.wav", "--channels", "3"}, "--channels takes 1 or 2"},
        RefusedCase{"no such format", {"-o", "a.wav", "--format", "aiff"}, "unknown format 'aiff'"},
        RefusedCase{
            "a negative seed", {"-o", "a.wav", "--seed", "-1"}, "--seed takes a whole number"},
        RefusedCase{"an I/Q rate too low",
                    {"-o", "a", "--iq", "4000"},
                    "--iq takes 8000 Hz or more, not '4000'"},
        RefusedCase{"an orbit without a station",
                    {"-o", "a", "--iq", "48000", "--tle", "xw1.tle"},
                    "--tle and --station go together"},
        RefusedCase{"an orbit without a start",
                    {"-o", "a", "--iq", "48000", "--tle", "xw1.tle", "--station", "JO22nc"},
                    "--tle needs --start: the Doppler depends on the time"},
        RefusedCase{"a start without a zone",
                    {"-o", "a", "--iq", "48000", "--start", "2016-12-18T07:43:30"},
                    "--start takes a date and time with its zone, not '2016-12-18T07:43:30'"},
        RefusedCase{"no such sweep variant",
                    {"-o", "a.wav", "--sweep-pass", "loud:1:2"},
                    "--sweep-pass takes VARIANT:SNR_DB:PASS[:FRAMES], not 'loud:1:2'"}),
    ByCaseName());

}  // namespace
