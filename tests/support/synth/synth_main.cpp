// SPDX-License-Identifier: GPL-3.0-or-later
// varnock-synth: a synthesised pass of the beacon, written as a recording, with the truth
// on standard output for scripts that check what a decoder made of it.
#include "beaconsynth.h"
#include "recordingwriter.h"
#include "sweeppasses.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

using namespace varnock::synth;

namespace {

// Ends the process with status 2, which sets a bad command line apart from the status 1 that main
// returns when the recording cannot be written. Because it never returns, callers use a value
// straight after a failed check without a fallback of their own. Every call to it comes before the
// pass is rendered, so a usage error leaves no recording behind.
[[noreturn]] void usageError(const QString &message) {
  std::fprintf(stderr, "varnock-synth: %s\nTry 'varnock-synth --help'.\n", qPrintable(message));
  std::exit(2);
}

// Reads the option's default when it is not on the command line. An option declared without a
// default yields empty text, which does not convert and ends the program, so those must be guarded
// with isSet() first, as --snr and --hum are.
double number(const QCommandLineParser &parser, const QCommandLineOption &option) {
  bool ok = false;
  const double value = parser.value(option).toDouble(&ok);
  // The conversion accepts "nan" and "inf" as numbers, and both would slip through or upset the
  // range checks in main, so finiteness is tested separately.
  if (!ok || !std::isfinite(value)) {
    usageError(QStringLiteral("--%1 takes a number, not '%2'")
                   .arg(option.names().constLast(), parser.value(option)));
  }
  return value;
}

// Matches without regard to case and accepts "wav" for wav16 and "oga" for ogg. An unknown name
// gives an empty result instead of ending the program, so that the caller can quote the text as
// the user typed it.
std::optional<RecordingFormat> formatNamed(const QString &name) {
  const QString lower = name.toLower();
  if (lower == u"wav" || lower == u"wav16") return RecordingFormat::Wav16;
  if (lower == u"wav24") return RecordingFormat::Wav24;
  if (lower == u"wav32") return RecordingFormat::Wav32;
  if (lower == u"wavfloat") return RecordingFormat::WavFloat;
  if (lower == u"flac") return RecordingFormat::Flac;
  if (lower == u"ogg" || lower == u"oga") return RecordingFormat::OggVorbis;
  if (lower == u"opus") return RecordingFormat::OggOpus;
  if (lower == u"mp3") return RecordingFormat::Mp3;
  return std::nullopt;
}

/// Thirteen groups of three cut-number characters, as the beacon sends them.
QStringList codesFrom(const QString &text) {
  // Upper case comes before the pattern check, so "auv" is accepted as "AUV". Skipping empty parts
  // keeps leading or trailing blanks from counting towards the thirteen groups.
  const QStringList codes =
      text.toUpper().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  // Static, so the pattern is compiled once however often --codes is repeated. The anchors make it
  // cover the whole group: "AUVE" fails instead of matching on its first three characters.
  static const QRegularExpression Code(QStringLiteral("^[AUVEBDNT46]{3}$"));
  bool ok = codes.size() == 13;
  for (const QString &code : codes) ok = ok && Code.match(code).hasMatch();
  if (!ok) {
    usageError(QStringLiteral("--codes takes 13 groups of three of A U V E B D N T 4 6, not '%1'")
                   .arg(text));
  }
  return codes;
}

// Splits on colons and fills only the fields given: "1200:-3:keyed:25" is 1200 Hz, 3 dB below the
// tone, keyed at 25 WPM. With fewer than four parts the speed stays at the default of Interferer.
Interferer interfererFrom(const QString &text) {
  const QStringList parts = text.split(u':');
  Interferer interferer;
  // The two required parts start as failed, so text without a colon is refused below. The speed
  // starts as good because leaving it out is allowed.
  bool frequencyOk = false, levelOk = false, wpmOk = true;
  if (parts.size() >= 2) {
    interferer.frequencyHz = parts[0].toDouble(&frequencyOk);
    interferer.levelDb = parts[1].toDouble(&levelOk);
  }
  interferer.keyed = parts.size() >= 3 && parts[2] == u"keyed";
  if (parts.size() == 4) {
    interferer.wpm = parts[3].toDouble(&wpmOk);
    wpmOk = wpmOk && interferer.wpm > 0 && std::isfinite(interferer.wpm);
  }
  // A third part must be exactly "keyed". Otherwise "1200:-3:25" would pass for a steady carrier
  // and its speed would be silently dropped.
  if (!frequencyOk || !levelOk || !wpmOk || parts.size() > 4 ||
      (parts.size() >= 3 && !interferer.keyed)) {
    usageError(QStringLiteral("--interferer takes HZ:DB, HZ:DB:keyed or HZ:DB:keyed:WPM, not '%1'")
                   .arg(text));
  }
  return interferer;
}

/// Numbers separated by colons, as many as `count` allows; every one finite.
std::vector<double> numbersFrom(const QCommandLineParser &parser, const QCommandLineOption &option,
                                int fewest, int most, const char *shape) {
  const QStringList parts = parser.value(option).split(u':');
  std::vector<double> values;
  bool ok = parts.size() >= fewest && parts.size() <= most;
  // An empty part, as in "4::20", does not convert and fails the whole option. Since failure ends
  // the program below, a caller may index the result up to `fewest` - 1 without checking its size.
  for (const QString &part : parts) {
    bool partOk = false;
    values.push_back(part.toDouble(&partOk));
    ok = ok && partOk && std::isfinite(values.back());
  }
  if (!ok) {
    usageError(QStringLiteral("--%1 takes %2, not '%3'")
                   .arg(option.names().constLast(), QLatin1String(shape), parser.value(option)));
  }
  return values;
}

/// LOW:HIGH, or one number for both; LOW no more than HIGH.
std::pair<double, double> rangeFrom(const QCommandLineParser &parser,
                                    const QCommandLineOption &option) {
  // With one number, front and back are the same element: "30" becomes 30 to 30, while "20:40"
  // becomes 20 to 40. The minimum of one value is what makes front() and back() valid here. Equal
  // ends are allowed.
  const std::vector<double> values = numbersFrom(parser, option, 1, 2, "LOW:HIGH or one number");
  const std::pair<double, double> range{values.front(), values.back()};
  if (range.first > range.second) {
    usageError(QStringLiteral("--%1: %2 is more than %3")
                   .arg(option.names().constLast())
                   .arg(range.first)
                   .arg(range.second));
  }
  return range;
}

}  // namespace

// Works in strict order: declare the options, parse and check them into `settings` and
// `frameCodes`, let --sweep-pass replace both, then render, write and print the truth. Status is 0
// on success, 1 when writing fails and 2 for a usage error.
int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("varnock-synth"));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Writes a synthesised pass of the XW-1 (BJ1SA) CW beacon as a recording."));
  parser.addHelpOption();
  // Registers an option and returns a copy of it. The parser finds options by name, so the copy
  // serves later as the key for isSet() and value(). An option with no value name is a plain
  // switch that takes no argument, as --agc and --truth are.
  auto option = [&parser](const QString &name, const QString &help, const QString &value = {},
                          const QString &defaultValue = {}) {
    QCommandLineOption made(name, help, value, defaultValue);
    parser.addOption(made);
    return made;
  };
  // The number in brackets in each help text repeats the default passed separately as the last
  // argument, so the two have to be changed together.
  const auto frames =
      option(QStringLiteral("frames"), QStringLiteral("Frames of random codes (3)."),
             QStringLiteral("N"), QStringLiteral("3"));
  const auto codes = option(QStringLiteral("codes"),
                            QStringLiteral("One frame's 13 codes, instead of random ones; give it "
                                           "again for each further frame."),
                            QStringLiteral("CODES"));
  const auto wpm =
      option(QStringLiteral("wpm"), QStringLiteral("Keying speed in words a minute (15)."),
             QStringLiteral("WPM"), QStringLiteral("15"));
  const auto spacing =
      option(QStringLiteral("spacing"),
             QStringLiteral("Gaps between characters and words: wide (5 and 9 "
                            "units, as the beacon is heard; the default) or standard (3, 7)."),
             QStringLiteral("wide|standard"), QStringLiteral("wide"));
  const auto pitch =
      option(QStringLiteral("pitch"), QStringLiteral("The tone at the start, Hz (800)."),
             QStringLiteral("HZ"), QStringLiteral("800"));
  const auto drift = option(QStringLiteral("drift"), QStringLiteral("How fast the tone moves (0)."),
                            QStringLiteral("HZ_PER_S"), QStringLiteral("0"));
  const auto snr = option(QStringLiteral("snr"),
                          QStringLiteral("Key-down tone power over the noise in 2500 Hz, dB; "
                                         "without it, no noise."),
                          QStringLiteral("DB"));
  const auto fading =
      option(QStringLiteral("fading"), QStringLiteral("Slow fading at most this deep, dB."),
             QStringLiteral("DB"), QStringLiteral("0"));
  const auto agc = option(QStringLiteral("agc"), QStringLiteral("A receiver AGC on everything."));
  const auto clicks = option(QStringLiteral("clicks"), QStringLiteral("Clicks a second."),
                             QStringLiteral("PER_S"), QStringLiteral("0"));
  const auto hum = option(QStringLiteral("hum"),
                          QStringLiteral("50 Hz hum with harmonics, power over the tone's, dB."),
                          QStringLiteral("DB"));
  const auto interferers =
      option(QStringLiteral("interferer"),
             QStringLiteral("Another carrier, power over the tone's; \"keyed\" sends random "
                            "Morse, at 20 WPM or WPM. Repeatable."),
             QStringLiteral("HZ:DB[:keyed[:WPM]]"));
  const auto vfoSteps = option(
      QStringLiteral("vfo-steps"),
      QStringLiteral("Retune by hand: the tone jumps every 0.5 to 1.5 times this many seconds."),
      QStringLiteral("S"));
  const auto vfoStepSize =
      option(QStringLiteral("vfo-step-size"),
             QStringLiteral("How far each retune moves the tone, up or down, Hz (170:600)."),
             QStringLiteral("HZ:HZ"), QStringLiteral("170:600"));
  const auto vfoStepTime =
      option(QStringLiteral("vfo-step-time"),
             QStringLiteral("How long each retune glides, seconds (0.05:0.25)."),
             QStringLiteral("S:S"), QStringLiteral("0.05:0.25"));
  const auto impulses = option(QStringLiteral("impulses"),
                               QStringLiteral("Impulse noise: events a second, each one "
                                              "impulse of 1 to 2 ms or a burst of them."),
                               QStringLiteral("PER_S"));
  const auto impulseLevel =
      option(QStringLiteral("impulse-level"),
             QStringLiteral("Each impulse's peak power over the noise in 2500 Hz, dB (20:40)."),
             QStringLiteral("DB:DB"), QStringLiteral("20:40"));
  const auto impulseBursts =
      option(QStringLiteral("impulse-bursts"),
             QStringLiteral("The share of events that are bursts of 2 to 6 impulses (0.25)."),
             QStringLiteral("SHARE"), QStringLiteral("0.25"));
  const auto spin = option(QStringLiteral("spin-fading"),
                           QStringLiteral("A tumbling satellite's nulls: one each period, each "
                                          "this wide edge to edge and this deep, the period "
                                          "varying by up to the share JITTER."),
                           QStringLiteral("PERIOD_S:WIDTH_S:DEPTH_DB[:JITTER]"));
  const auto chirp = option(QStringLiteral("chirp"),
                            QStringLiteral("Each key-down starts this far above the pitch (a "
                                           "range: drawn for each), Hz."),
                            QStringLiteral("HZ[:HZ]"));
  const auto chirpSettle =
      option(QStringLiteral("chirp-settle"),
             QStringLiteral("How long a chirp takes to settle, seconds (0.02:0.03)."),
             QStringLiteral("S[:S]"), QStringLiteral("0.02:0.03"));
  const auto chirpShape =
      option(QStringLiteral("chirp-shape"),
             QStringLiteral("How it settles: exponential (within 5 % by "
                            "then; the default) or linear."),
             QStringLiteral("exponential|linear"), QStringLiteral("exponential"));
  const auto rate = option(QStringLiteral("rate"), QStringLiteral("Sample rate, Hz (48000)."),
                           QStringLiteral("HZ"), QStringLiteral("48000"));
  const auto channels =
      option(QStringLiteral("channels"), QStringLiteral("1, or 2 for the same sound on both."),
             QStringLiteral("1|2"), QStringLiteral("1"));
  const auto format = option(
      QStringLiteral("format"),
      QStringLiteral("wav16, wav24, wav32, wavfloat, flac, ogg, opus or mp3; by default from "
                     "the file name's ending, else wav16."),
      QStringLiteral("FORMAT"));
  const auto seed =
      option(QStringLiteral("seed"), QStringLiteral("Seed of every random choice (1)."),
             QStringLiteral("N"), QStringLiteral("1"));
  const auto leadIn =
      option(QStringLiteral("lead-in"), QStringLiteral("Seconds before the first frame (2)."),
             QStringLiteral("S"), QStringLiteral("2"));
  const auto leadOut =
      option(QStringLiteral("lead-out"), QStringLiteral("Seconds after the last frame (2)."),
             QStringLiteral("S"), QStringLiteral("2"));
  const auto sweepPass =
      option(QStringLiteral("sweep-pass"),
             QStringLiteral(
                 "Exactly a pass of the audio bench's sweep, as its false records name it "
                 "(FRAMES: frames a pass, as the sweep had it; by default the full plan's); "
                 "the options of the pass and its channel are then the sweep's. --format wavfloat "
                 "keeps impulses beyond full scale."),
             QStringLiteral("VARIANT:SNR_DB:PASS[:FRAMES]"));
  // Built directly because the helper above takes a single name, and this option has a short and a
  // long one.
  const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                  QStringLiteral("The recording to write."),
                                  QStringLiteral("FILE"));
  parser.addOption(output);
  const auto truth = option(QStringLiteral("truth"),
                            QStringLiteral("Print each frame's start in seconds and its beacon "
                                           "line, one a line; then \"step START END FROM_HZ "
                                           "TO_HZ\" for each retune, \"null START END "
                                           "DEPTH_DB\" for each spin fade, and \"listen "
                                           "HZ\" where a sweep pass tells the decoder its "
                                           "pitch."));

  // parse() only reports a problem, where process() would print it and exit by itself. An unknown
  // option therefore ends with the same message form and status 2 as the other usage errors, and
  // help has to be handled by hand.
  if (!parser.parse(app.arguments())) usageError(parser.errorText());
  // Comes before the check for -o, so that --help works on its own. showHelp() does not return.
  if (parser.isSet(QStringLiteral("help"))) parser.showHelp(0);
  // Catches unquoted lists among other things: in --codes AUV EBD the option takes only AUV, and
  // EBD arrives here as a stray argument.
  if (!parser.positionalArguments().isEmpty()) {
    usageError(QStringLiteral("unexpected '%1'").arg(parser.positionalArguments().constFirst()));
  }
  const QString path = parser.value(output);
  if (path.isEmpty()) usageError(QStringLiteral("-o FILE is required"));

  PassSettings settings;
  // The options of the pass are read and checked even when --sweep-pass is given and will replace
  // them, so a malformed --rate ends the program in that case too.
  settings.sampleRateHz = number(parser, rate);
  settings.wpm = number(parser, wpm);
  // Only the lower bound is tested here. Whether the chosen format can hold the rate is decided in
  // WriteRecording, so 22050 Hz with opus ends with status 1, after rendering, and not with status
  // 2.
  if (settings.sampleRateHz < 1000 || settings.wpm <= 0) {
    usageError(QStringLiteral("--rate takes 1000 Hz or more and --wpm more than 0"));
  }
  const QString spacingName = parser.value(spacing);
  if (spacingName != u"wide" && spacingName != u"standard") {
    usageError(QStringLiteral("--spacing takes wide or standard"));
  }
  settings.spacing = spacingName == u"wide" ? Spacing::Wide : Spacing::Standard;
  settings.pitchHz = number(parser, pitch);
  settings.driftHzPerSecond = number(parser, drift);
  // Left unset when the option is absent, which stands for no noise at all. That differs from 0
  // dB, where noise and tone have equal power.
  if (parser.isSet(snr)) settings.snrDb = number(parser, snr);
  settings.fadingDepthDb = number(parser, fading);
  settings.agc = parser.isSet(agc);
  settings.clicksPerSecond = number(parser, clicks);
  if (parser.isSet(hum)) settings.humDb = number(parser, hum);
  for (const QString &text : parser.values(interferers)) {
    settings.interferers.push_back(interfererFrom(text));
  }
  // --vfo-step-size and --vfo-step-time are looked at only inside this block; without --vfo-steps
  // they have no effect, even when malformed.
  if (parser.isSet(vfoSteps)) {
    settings.vfoSteps.meanSecondsBetween = number(parser, vfoSteps);
    std::tie(settings.vfoSteps.smallestHz, settings.vfoSteps.largestHz) =
        rangeFrom(parser, vfoStepSize);
    std::tie(settings.vfoSteps.shortestSeconds, settings.vfoSteps.longestSeconds) =
        rangeFrom(parser, vfoStepTime);
    // Testing the low ends is enough, because rangeFrom has already refused a low end above the
    // high one. A step of 0 Hz or 0 seconds is accepted, but the mean interval must be above 0.
    if (settings.vfoSteps.meanSecondsBetween <= 0 || settings.vfoSteps.smallestHz < 0 ||
        settings.vfoSteps.shortestSeconds < 0) {
      usageError(
          QStringLiteral("--vfo-steps takes more than 0 seconds, and the step's size "
                         "and time are not negative"));
    }
  }
  // Zero events a second is refused below; impulses are turned off by leaving the option out. The
  // levels are decibels and may be negative, so only the order of the two is checked, by
  // rangeFrom.
  if (parser.isSet(impulses)) {
    settings.impulses.eventsPerSecond = number(parser, impulses);
    std::tie(settings.impulses.lowestDb, settings.impulses.highestDb) =
        rangeFrom(parser, impulseLevel);
    settings.impulses.burstShare = number(parser, impulseBursts);
    if (settings.impulses.eventsPerSecond <= 0 || settings.impulses.burstShare < 0 ||
        settings.impulses.burstShare > 1) {
      usageError(QStringLiteral("--impulses takes more than 0, --impulse-bursts 0 to 1"));
    }
  }
  if (parser.isSet(spin)) {
    const std::vector<double> values =
        numbersFrom(parser, spin, 3, 4, "PERIOD_S:WIDTH_S:DEPTH_DB[:JITTER]");
    // The braces fill the members in their order of declaration, which must stay the order of the
    // option's parts. "4:1.6:20:0.05" gives the same values as the sweep's spin-nulls variant;
    // without the last part the jitter is 0. Indexes 0 to 2 exist because numbersFrom insists on
    // at least three values.
    settings.spinFading = {values[0], values[1], values[2], values.size() == 4 ? values[3] : 0};
    if (values[0] <= 0 || values[1] <= 0 || values[2] <= 0 || settings.spinFading.jitter < 0 ||
        settings.spinFading.jitter > 0.5) {
      usageError(
          QStringLiteral("--spin-fading takes a period, width and depth over 0 and a "
                         "jitter of 0 to 0.5"));
    }
  }
  if (parser.isSet(chirp)) {
    std::tie(settings.chirp.lowestHz, settings.chirp.highestHz) = rangeFrom(parser, chirp);
    std::tie(settings.chirp.shortestSettleSeconds, settings.chirp.longestSettleSeconds) =
        rangeFrom(parser, chirpSettle);
    const QString shape = parser.value(chirpShape);
    if (shape != u"exponential" && shape != u"linear") {
      usageError(QStringLiteral("--chirp-shape takes exponential or linear"));
    }
    settings.chirp.shape = shape == u"linear" ? ChirpShape::Linear : ChirpShape::Exponential;
    // The shortest time being above 0 implies the same for the longest.
    if (settings.chirp.shortestSettleSeconds <= 0) {
      usageError(QStringLiteral("--chirp-settle takes more than 0 seconds"));
    }
  }
  settings.leadInSeconds = number(parser, leadIn);
  settings.leadOutSeconds = number(parser, leadOut);
  bool ok = false;
  // Read as a 64-bit integer and not through number(), since a double holds whole numbers exactly
  // only up to 2^53 and larger seeds would be changed.
  settings.seed = parser.value(seed).toULongLong(&ok);
  if (!ok) usageError(QStringLiteral("--seed takes a whole number"));

  const int channelCount = parser.value(channels).toInt(&ok);
  if (!ok || (channelCount != 1 && channelCount != 2)) {
    usageError(QStringLiteral("--channels takes 1 or 2"));
  }
  // Remains in force for ".wav", for an unknown ending and for none. An explicit --format wins
  // over the file name, even where the two disagree.
  RecordingFormat recordingFormat = RecordingFormat::Wav16;
  if (parser.isSet(format)) {
    const auto named = formatNamed(parser.value(format));
    if (!named) usageError(QStringLiteral("unknown format '%1'").arg(parser.value(format)));
    recordingFormat = *named;
  } else {
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The WAV kinds are left out because they share one ending, which cannot tell them apart.
    // "oga" needs its own test, as FileSuffix gives only "ogg" for Vorbis.
    for (RecordingFormat byName : {RecordingFormat::Flac, RecordingFormat::OggVorbis,
                                   RecordingFormat::OggOpus, RecordingFormat::Mp3}) {
      if (suffix == FileSuffix(byName) ||
          (suffix == u"oga" && byName == RecordingFormat::OggVorbis)) {
        recordingFormat = byName;
      }
    }
  }

  std::vector<QStringList> frameCodes;
  // Codes given by hand take the place of random ones entirely: --frames is then not even read.
  for (const QString &text : parser.values(codes)) frameCodes.push_back(codesFrom(text));
  if (frameCodes.empty()) {
    const int count = parser.value(frames).toInt(&ok);
    if (!ok || count < 0) usageError(QStringLiteral("--frames takes 0 or more"));
    // A generator of its own, started from --seed, so options such as --snr or --pitch do not
    // alter which codes are drawn.
    std::mt19937_64 random(settings.seed);
    for (int i = 0; i < count; ++i) frameCodes.push_back(RandomCodes(random));
  }

  std::optional<double> listenPitchHz;
  if (parser.isSet(sweepPass)) {
    const QStringList parts = parser.value(sweepPass).split(u':');
    // Ends the program through usageError, so the code after each call can rely on the check that
    // led to it.
    const auto wrong = [&parser, &sweepPass] {
      usageError(QStringLiteral("--sweep-pass takes VARIANT:SNR_DB:PASS[:FRAMES], not '%1'")
                     .arg(parser.value(sweepPass)));
    };
    if (parts.size() < 3 || parts.size() > 4) wrong();
    const std::optional<SweepVariant> variant = SweepVariantNamed(parts[0]);
    if (!variant) wrong();
    // The frame count starts as good because that part may be omitted.
    bool snrOk = false, passOk = false, framesOk = true;
    const double snrDb = parts[1].toDouble(&snrOk);
    const int passIndex = parts[2].toInt(&passOk);
    // The count is part of the pass's identity. MakeSweepPass draws the codes first and then the
    // lead-in and pitch from the same generator, so another count shifts those draws too. By
    // default "steady:-3:7" has 5 frames, "drift:-3:7" has 1 and "carrier:-3:7" has 2.
    const int framesPerPass =
        parts.size() == 4 ? parts[3].toInt(&framesOk) : SweepFramesPerPass(variant.value(), 5);
    if (!snrOk || !passOk || !framesOk || passIndex < 0 || framesPerPass < 1) wrong();
    const SweepPass made = MakeSweepPass(variant.value(), snrDb, passIndex, framesPerPass);
    // Replaces everything read into `settings` above, including the seed and the sample rate,
    // which becomes 8000 Hz, a rate that Opus and MP3 both accept. The path, --format, --channels
    // and --truth still apply. This has to stay after the option parsing and before the rendering.
    settings = made.settings;
    frameCodes = made.codes;
    listenPitchHz = made.listenPitchHz;
  }

  const Pass pass = RenderPass(frameCodes, settings);
  QString error;
  // Takes the rate from `settings` and not from the option, because a sweep pass may have changed
  // it; the header would otherwise give the wrong speed. On failure main returns before any truth
  // is printed, so a script never gets truth for a recording that was not written.
  if (!WriteRecording(path, pass.samples, settings.sampleRateHz, recordingFormat, channelCount,
                      error)) {
    std::fprintf(stderr, "varnock-synth: %s: %s\n", qPrintable(path), qPrintable(error));
    return 1;
  }
  if (parser.isSet(truth)) {
    // Frame lines start with a number and the later kinds with a word, so a reader can tell them
    // apart by the first field. With --codes a frame's line holds the time and then 18 words:
    // three opening ones, 13 codes and two closing ones.
    for (const SentFrame &frame : pass.frames) {
      const QString line =
          QStringLiteral("BJ1SA XW XW ") + frame.codes.join(u' ') + QStringLiteral(" XW XW");
      std::printf("%.3f %s\n", frame.startSeconds, qPrintable(line));
    }
    for (const PitchStep &step : pass.pitchSteps) {
      std::printf("step %.3f %.3f %.1f %.1f\n", step.startSeconds, step.endSeconds, step.fromHz,
                  step.toHz);
    }
    for (const SpinNull &null : pass.spinNulls) {
      std::printf("null %.3f %.3f %.1f\n", null.startSeconds, null.endSeconds, null.depthDb);
    }
    // Set only by the station+pitch and weak-station+pitch variants of a sweep pass. In other
    // cases no line is printed, which tells a script that the decoder gets no pitch.
    if (listenPitchHz) std::printf("listen %.1f\n", *listenPitchHz);
  }
  return 0;
}
