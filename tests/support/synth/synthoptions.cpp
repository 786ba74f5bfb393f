// SPDX-License-Identifier: GPL-3.0-or-later
#include "synthoptions.h"

#include "conditioncase.h"
#include "optionvalues.h"

#include <QCommandLineParser>
#include <QFile>

#include <random>

namespace varnock::synth {

namespace {

/// The command line as its options are applied, before the frames are made.
struct Draft {
  // The options write straight into this. A sweep pass or a case replaces its settings and frames
  // at the end.
  SynthRequest request;
  // Only the count is kept here: --frames stands before --seed in the table, and the codes must be
  // drawn from the final seed.
  int randomFrames = 0;
  // Tells a wav16 that was asked for from the request's own default, so that "-o a.mp3 --format
  // wav16" is not overruled by the file's ending.
  bool formatGiven = false;
  // Set by --sweep-pass and by --case. With both given the case wins, because its row comes later
  // in the table.
  std::optional<SweepPass> sweepPass;
  IqRequest iq;  ///< taken when --iq is given
};

/// A number of the settings, read as it stands.
template <double PassSettings::*Field>
QString number(const OptionValue &value, Draft &draft) {
  // The field is a template argument, not a captured value, so that each instantiation is a plain
  // function and fits the table's function pointer.
  return ReadNumber(value, draft.request.settings.*Field);
}

/// A range of the settings, LOW:HIGH or one number for both.
template <typename Part, Part PassSettings::*Group, double Part::*Low, double Part::*High>
QString range(const OptionValue &value, Draft &draft) {
  // One number sets both ends: --vfo-step-time 0.1 makes the shortest and the longest glide 0.1 s.
  Part &part = draft.request.settings.*Group;
  return ReadRange(value, part.*Low, part.*High);
}

/// One option: its names (the long one last), its value's shape (none for a switch), its
/// default (none: applied only when given), its help, what its value sets and, once every
/// option is applied, what must hold of the whole if it was.
struct SynthOption {
  // The last name is the one applyOptions() asks the parser for and hands on with the value.
  QStringList names;
  // Null makes the option a switch, which is applied with an empty text when it is set.
  const char *valueName;
  // Goes through the same apply as a typed value, so it must be text that apply accepts. The help
  // repeats the number by hand, so the two change together.
  const char *defaultValue;
  const char *help;
  // Returns what is wrong, or an empty string when the value was taken. It runs once for each
  // value given, so an option either overwrites or appends when it is repeated. Only a lambda
  // without captures fits, so whatever it sets has to be in the draft.
  QString (*apply)(const OptionValue &, Draft &);
  // Runs after every option is applied, so it may look at values set by rows further down the
  // table. An option with a default counts as applied on every command line.
  QString (*check)(const Draft &) = nullptr;
};

/// The options, in the order the help lists them.
const SynthOption Options[] = {
    {{"frames"},
     "N",
     "3",
     "Frames of random codes (3).",
     [](const OptionValue &value, Draft &draft) {
       // toInt() gives 0 for text that is no number, and 0 is a proper count here, so only ok
       // tells the two apart.
       bool ok = false;
       draft.randomFrames = value.text.toInt(&ok);
       return ok && draft.randomFrames >= 0 ? QString()
                                            : QStringLiteral("--frames takes 0 or more");
     }},
    {{"codes"},
     "CODES",
     nullptr,
     "One frame's 13 codes, instead of random ones; give it again for each further frame.",
     [](const OptionValue &value, Draft &draft) {
       // Each --codes appends one frame, in the order given. Once there is one, no random frames
       // are drawn, although --frames still has its default of 3.
       QStringList codes;
       QString error = ReadCodes(value, codes);
       if (error.isEmpty()) draft.request.frameCodes.push_back(codes);
       return error;
     }},
    {{"wpm"}, "WPM", "15", "Keying speed in words a minute (15).", number<&PassSettings::wpm>},
    {{"spacing"},
     "wide|standard",
     "wide",
     "Gaps between characters and words: wide (5 and 9 units, as the beacon is heard; the "
     "default) or standard (3, 7).",
     [](const OptionValue &value, Draft &draft) {
       if (value.text != u"wide" && value.text != u"standard") {
         return QStringLiteral("--spacing takes wide or standard");
       }
       draft.request.settings.spacing = value.text == u"wide" ? Spacing::Wide : Spacing::Standard;
       return QString();
     }},
    {{"pitch"}, "HZ", "800", "The tone at the start, Hz (800).", number<&PassSettings::pitchHz>},
    {{"drift"},
     "HZ_PER_S",
     "0",
     "How fast the tone moves (0).",
     number<&PassSettings::driftHzPerSecond>},
    {{"snr"},
     "DB",
     nullptr,
     "Key-down tone power over the noise in 2500 Hz, dB; without it, no noise.",
     [](const OptionValue &value, Draft &draft) {
       // Read into a local first, so that the optional stays empty, which means no noise, unless a
       // number was really given.
       double snrDb = 0;
       QString error = ReadNumber(value, snrDb);
       if (error.isEmpty()) draft.request.settings.snrDb = snrDb;
       return error;
     }},
    {{"fading"},
     "DB",
     "0",
     "Slow fading at most this deep, dB.",
     number<&PassSettings::fadingDepthDb>},
    {{"agc"},
     nullptr,
     nullptr,
     "A receiver AGC on everything.",
     [](const OptionValue &, Draft &draft) {
       draft.request.settings.agc = true;
       return QString();
     }},
    {{"clicks"}, "PER_S", "0", "Clicks a second.", number<&PassSettings::clicksPerSecond>},
    {{"hum"},
     "DB",
     nullptr,
     "50 Hz hum with harmonics, power over the tone's, dB.",
     number<&PassSettings::humDb>},
    {{"interferer"},
     "HZ:DB[:keyed[:WPM]]",
     nullptr,
     "Another carrier, power over the tone's; \"keyed\" sends random Morse, at 20 WPM or WPM. "
     "Repeatable.",
     [](const OptionValue &value, Draft &draft) {
       Interferer interferer;
       QString error = ReadInterferer(value, interferer);
       if (error.isEmpty()) draft.request.settings.interferers.push_back(interferer);
       return error;
     }},
    {{"vfo-steps"},
     "S",
     nullptr,
     "Retune by hand: the tone jumps every 0.5 to 1.5 times this many seconds.",
     [](const OptionValue &value, Draft &draft) {
       // This row has no default on purpose: the mean stays 0, which its own check refuses, so a
       // default of 0 would refuse every command line without retunes.
       return ReadNumber(value, draft.request.settings.vfoSteps.meanSecondsBetween);
     },
     [](const Draft &draft) {
       // Also judges what --vfo-step-size and --vfo-step-time set, as they have no check of their
       // own. Testing the low ends is enough, because a range whose low end is above its high end
       // has already been refused.
       const VfoSteps &steps = draft.request.settings.vfoSteps;
       return steps.meanSecondsBetween > 0 && steps.smallestHz >= 0 && steps.shortestSeconds >= 0
                  ? QString()
                  : QStringLiteral(
                        "--vfo-steps takes more than 0 seconds, and the step's size and time "
                        "are not negative");
     }},
    {{"vfo-step-size"},
     "HZ:HZ",
     "170:600",
     "How far each retune moves the tone, up or down, Hz (170:600).",
     range<VfoSteps, &PassSettings::vfoSteps, &VfoSteps::smallestHz, &VfoSteps::largestHz>},
    {{"vfo-step-time"},
     "S:S",
     "0.05:0.25",
     "How long each retune glides, seconds (0.05:0.25).",
     range<VfoSteps, &PassSettings::vfoSteps, &VfoSteps::shortestSeconds,
           &VfoSteps::longestSeconds>},
    {{"impulses"},
     "PER_S",
     nullptr,
     "Impulse noise: events a second, each one impulse of 1 to 2 ms or a burst of them.",
     [](const OptionValue &value, Draft &draft) {
       return ReadNumber(value, draft.request.settings.impulses.eventsPerSecond);
     },
     [](const Draft &draft) {
       const ImpulseNoise &impulses = draft.request.settings.impulses;
       // --impulse-bursts has no check of its own, so its share is judged here, and only when
       // --impulses is given.
       return impulses.eventsPerSecond > 0 && impulses.burstShare >= 0 && impulses.burstShare <= 1
                  ? QString()
                  : QStringLiteral("--impulses takes more than 0, --impulse-bursts 0 to 1");
     }},
    {{"impulse-level"},
     "DB:DB",
     "20:40",
     "Each impulse's peak power over the noise in 2500 Hz, dB (20:40).",
     range<ImpulseNoise, &PassSettings::impulses, &ImpulseNoise::lowestDb,
           &ImpulseNoise::highestDb>},
    {{"impulse-bursts"},
     "SHARE",
     "0.25",
     "The share of events that are bursts of 2 to 6 impulses (0.25).",
     [](const OptionValue &value, Draft &draft) {
       return ReadNumber(value, draft.request.settings.impulses.burstShare);
     }},
    {{"spin-fading"},
     "PERIOD_S:WIDTH_S:DEPTH_DB[:JITTER]",
     nullptr,
     "A tumbling satellite's nulls: one each period, each this wide edge to edge and this "
     "deep, the period varying by up to the share JITTER.",
     [](const OptionValue &value, Draft &draft) {
       // 4:0.25:30 gives a null 0.25 s wide and 30 dB deep every 4 s, with a jitter of 0.
       return ReadSpinFading(value, draft.request.settings.spinFading);
     }},
    {{"chirp"},
     "HZ[:HZ]",
     nullptr,
     "Each key-down starts this far above the pitch (a range: drawn for each), Hz.",
     range<KeyChirp, &PassSettings::chirp, &KeyChirp::lowestHz, &KeyChirp::highestHz>,
     [](const Draft &draft) {
       // The settling time comes from the next row of the table. It is known by now because the
       // checks wait until every option is applied.
       return draft.request.settings.chirp.shortestSettleSeconds > 0
                  ? QString()
                  : QStringLiteral("--chirp-settle takes more than 0 seconds");
     }},
    {{"chirp-settle"},
     "S[:S]",
     "0.02:0.03",
     "How long a chirp takes to settle, seconds (0.02:0.03).",
     range<KeyChirp, &PassSettings::chirp, &KeyChirp::shortestSettleSeconds,
           &KeyChirp::longestSettleSeconds>},
    {{"chirp-shape"},
     "exponential|linear",
     "exponential",
     "How it settles: exponential (within 5 % by then; the default) or linear.",
     [](const OptionValue &value, Draft &draft) {
       if (value.text != u"exponential" && value.text != u"linear") {
         return QStringLiteral("--chirp-shape takes exponential or linear");
       }
       draft.request.settings.chirp.shape =
           value.text == u"linear" ? ChirpShape::Linear : ChirpShape::Exponential;
       return QString();
     }},
    {{"rate"},
     "HZ",
     "48000",
     "Sample rate, Hz (48000).",
     number<&PassSettings::sampleRateHz>,
     [](const Draft &draft) {
       const PassSettings &settings = draft.request.settings;
       // --rate has a default, so this check runs on every command line. That is why the keying
       // speed, which has no check of its own, is tested here as well.
       return settings.sampleRateHz >= 1000 && settings.wpm > 0
                  ? QString()
                  : QStringLiteral("--rate takes 1000 Hz or more and --wpm more than 0");
     }},
    {{"channels"},
     "1|2",
     "1",
     "1, or 2 for the same sound on both.",
     [](const OptionValue &value, Draft &draft) {
       bool ok = false;
       draft.request.channels = value.text.toInt(&ok);
       return ok && (draft.request.channels == 1 || draft.request.channels == 2)
                  ? QString()
                  : QStringLiteral("--channels takes 1 or 2");
     }},
    {{"format"},
     "FORMAT",
     nullptr,
     "wav16, wav24, wav32, wavfloat, flac, ogg, opus or mp3; by default from the file name's "
     "ending, else wav16.",
     [](const OptionValue &value, Draft &draft) {
       // The name may be in capitals: WAVFLOAT is wavfloat.
       const auto named = FormatNamed(value.text);
       if (!named) return QStringLiteral("unknown format '%1'").arg(value.text);
       draft.request.format = *named;
       draft.formatGiven = true;
       return QString();
     }},
    {{"seed"},
     "N",
     "1",
     "Seed of every random choice (1).",
     [](const OptionValue &value, Draft &draft) {
       bool ok = false;
       // Refuses a minus sign as well as text, so -1 does not wrap round to a huge seed.
       draft.request.settings.seed = value.text.toULongLong(&ok);
       return ok ? QString() : QStringLiteral("--seed takes a whole number");
     }},
    {{"lead-in"},
     "S",
     "2",
     "Seconds before the first frame (2).",
     number<&PassSettings::leadInSeconds>},
    {{"lead-out"},
     "S",
     "2",
     "Seconds after the last frame (2).",
     number<&PassSettings::leadOutSeconds>},
    {{"sweep-pass"},
     "VARIANT:SNR_DB:PASS[:FRAMES]",
     nullptr,
     "Exactly a pass of the audio bench's sweep, as its false records name it (FRAMES: frames "
     "a pass, as the sweep had it; by default the full plan's); the options of the pass and "
     "its channel are then the sweep's. --format wavfloat keeps impulses beyond full scale.",
     [](const OptionValue &value, Draft &draft) {
       // Only kept aside here. SynthRequestFrom() puts it in place after all the other options, so
       // the position of --sweep-pass on the command line makes no difference.
       SweepPass pass;
       QString error = ReadSweepPass(value, pass);
       if (error.isEmpty()) draft.sweepPass = pass;
       return error;
     }},
    {{"iq"},
     "HZ",
     nullptr,
     "Write the pass as an SDR records it: I/Q samples at HZ complex, as a SigMF pair named "
     "after -o (FILE.sigmf-meta and FILE.sigmf-data), the beacon --centre-offset below the "
     "band's centre, moved by the Doppler of --tle and --station from --start.",
     [](const OptionValue &value, Draft &draft) {
       // A rate above 0 is also the sign that --iq was given, which SynthRequestFrom() relies on.
       // The limit of 8000 Hz keeps a valid rate well clear of that 0.
       QString error = ReadNumber(value, draft.iq.rateHz);
       if (error.isEmpty() && draft.iq.rateHz < 8000)
         error = Takes(value, QStringLiteral("8000 Hz or more"));
       return error;
     },
     [](const Draft &draft) {
       const IqRequest &iq = draft.iq;
       // The two differ when just one of them was given. Past this test, the element file alone
       // tells whether there is an orbit.
       if (iq.elementFile.isEmpty() != iq.station.isEmpty())
         return QStringLiteral("--tle and --station go together");
       // A start without an orbit is allowed, as it needs no Doppler.
       if (!iq.elementFile.isEmpty() && !iq.start)
         return QStringLiteral("--tle needs --start: the Doppler depends on the time");
       return QString();
     }},
    {{"iq-format"},
     "cf32_le|ci16_le",
     "cf32_le",
     "The I/Q samples' format (cf32_le).",
     [](const OptionValue &value, Draft &draft) {
       // Compared as it stands, so CF32_LE in capitals is refused, unlike the names --format
       // takes.
       if (value.text != u"cf32_le" && value.text != u"ci16_le")
         return Takes(value, QStringLiteral("cf32_le or ci16_le"));
       draft.iq.datatype = value.text;
       return QString();
     }},
    {{"centre-offset"},
     "HZ",
     "7000",
     "The I/Q band's centre less the beacon's frequency, Hz (7000).",
     [](const OptionValue &value, Draft &draft) {
       // May be negative, which puts the band's centre below the beacon.
       return ReadNumber(value, draft.iq.centreOffsetHz);
     }},
    {{"tle"},
     "FILE",
     nullptr,
     "Element sets of XW-1 (36122) to take the I/Q pass's Doppler from, with --station.",
     [](const OptionValue &value, Draft &draft) {
       // Only the name is kept. The file is opened when the I/Q recording is written, so a missing
       // one ends the program with status 1, after the pass has been rendered, and not as a usage
       // error.
       draft.iq.elementFile = value.text;
       return QString();
     }},
    {{"station"},
     "PLACE",
     nullptr,
     "The station the Doppler is seen from: a locator or latitude,longitude[,height].",
     [](const OptionValue &value, Draft &draft) {
       // Kept as text like the element file's name, and parsed only when the recording is written.
       draft.iq.station = value.text;
       return QString();
     }},
    {{"start"},
     "TIME",
     nullptr,
     "When the I/Q recording begins, ISO 8601 with its zone (2016-12-18T09:40:00Z).",
     [](const OptionValue &value, Draft &draft) {
       // Text without a zone parses as local time, and the Doppler would then depend on the
       // computer's own zone, so it is refused. An offset is fine: 10:40+01:00 is stored as 09:40
       // UTC.
       const QDateTime time = QDateTime::fromString(value.text, Qt::ISODateWithMs);
       if (!time.isValid() || time.timeSpec() == Qt::LocalTime)
         return Takes(value, QStringLiteral("a date and time with its zone"));
       draft.iq.start = time.toUTC();
       return QString();
     }},
    {{"case"},
     "FILE",
     nullptr,
     "A pass the audio bench's conditions fuzzer kept as a case: its frames and channel.",
     [](const OptionValue &value, Draft &draft) {
       QFile file(value.text);
       if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
         return QStringLiteral("--case: %1: %2").arg(value.text, file.errorString());
       }
       // The case is read while the options are applied, so a bad file is a usage error and
       // nothing is rendered. Both messages carry the file's name.
       const auto read = ReadConditionCase(QString::fromUtf8(file.readAll()));
       if (const QString *error = std::get_if<QString>(&read)) {
         return QStringLiteral("--case: %1: %2").arg(value.text, *error);
       }
       // Takes the sweep pass's place, and so replaces the settings and frames in the same way.
       draft.sweepPass = std::get<ConditionCase>(read).pass;
       return QString();
     }},
    {{"o", "output"},
     "FILE",
     nullptr,
     "The recording to write.",
     [](const OptionValue &value, Draft &draft) {
       // With -o given twice, the last one counts.
       draft.request.path = value.text;
       return QString();
     }},
    {{"truth"},
     nullptr,
     nullptr,
     "Print each frame's start in seconds and its beacon line, one a line; then \"step START "
     "END FROM_HZ TO_HZ\" for each retune, \"null START END DEPTH_DB\" for each spin fade, "
     "and \"listen HZ\" where a sweep pass tells the decoder its pitch.",
     [](const OptionValue &, Draft &draft) {
       draft.request.truth = true;
       return QString();
     }},
};

/// Applies every option given, and every other that has a default; then the checks of
/// those applied.
QString applyOptions(const QCommandLineParser &parser, Draft &draft) {
  // Keeps pointers into the table, which lives as long as the program, for the checks of the
  // second loop.
  std::vector<const SynthOption *> applied;
  for (const SynthOption &option : Options) {
    const QString name = option.names.constLast();
    QStringList values;
    if (!option.valueName) {
      // One empty value makes the loop below run once for a switch.
      if (parser.isSet(name)) values << QString();
    } else if (parser.isSet(name)) {
      // Typed values take the place of the default and are not added to it, so --codes given twice
      // makes two calls.
      values = parser.values(name);
    } else if (option.defaultValue) {
      values << QString::fromLatin1(option.defaultValue);
    }
    for (const QString &text : values) {
      // Stops at the first error in the table's order, not the command line's: with a bad --seed
      // and a bad --wpm, it is --wpm that is reported.
      if (QString error = option.apply({name, text}, draft); !error.isEmpty()) return error;
    }
    if (!values.isEmpty()) applied.push_back(&option);
  }
  // A loop of its own, because a check may depend on options listed after its own row. Checked in
  // the first loop, --chirp would be judged before --chirp-settle was applied.
  for (const SynthOption *option : applied) {
    if (!option->check) continue;
    if (QString error = option->check(draft); !error.isEmpty()) return error;
  }
  return {};
}

}  // namespace

void AddSynthOptions(QCommandLineParser &parser) {
  parser.setApplicationDescription(
      QStringLiteral("Writes a synthesised pass of the XW-1 (BJ1SA) CW beacon as a recording."));
  parser.addHelpOption();
  // The parser is filled from the same table that applyOptions() walks, so a new row is at once
  // parsed, applied and listed in the help. An empty value name is what tells the parser that an
  // option is a switch.
  for (const SynthOption &option : Options) {
    parser.addOption(QCommandLineOption(
        option.names, QString::fromUtf8(option.help),
        option.valueName ? QString::fromLatin1(option.valueName) : QString(),
        option.defaultValue ? QString::fromLatin1(option.defaultValue) : QString()));
  }
}

std::variant<SynthRequest, QString> SynthRequestFrom(const QCommandLineParser &parser) {
  // There are no positional arguments. A value with an unquoted space, such as a list of codes,
  // ends up here.
  if (!parser.positionalArguments().isEmpty()) {
    return QStringLiteral("unexpected '%1'").arg(parser.positionalArguments().constFirst());
  }
  Draft draft;
  if (QString error = applyOptions(parser, draft); !error.isEmpty()) return error;
  SynthRequest &request = draft.request;
  // Comes after the options, so a bad value is reported before a missing -o.
  if (request.path.isEmpty()) return QStringLiteral("-o FILE is required");
  if (!draft.formatGiven) request.format = FormatOfPath(request.path);
  if (request.frameCodes.empty()) {
    // One generator runs through all the frames, so the same seed and count give the same codes
    // again, and each frame continues where the last one stopped. With --frames 0 the list stays
    // empty and the pass has no frames.
    std::mt19937_64 random(request.settings.seed);
    for (int i = 0; i < draft.randomFrames; ++i) request.frameCodes.push_back(RandomCodes(random));
  }
  // The rate is 0 unless --iq set it, so this is where --tle, --station and the like are dropped
  // when no I/Q recording was asked for.
  if (draft.iq.rateHz > 0) request.iq = draft.iq;
  if (draft.sweepPass) {
    // Replaces the settings whole and must stay after the steps above: --wpm 30 beside a sweep
    // pass has no effect. The path, format, channels and truth are not part of the settings and
    // stay as given.
    request.settings = draft.sweepPass->settings;
    request.frameCodes = draft.sweepPass->codes;
    request.listenPitchHz = draft.sweepPass->listenPitchHz;
    if (const std::optional<SweepIq> &iq = draft.sweepPass->iq) {
      // As the sweep recorded it, with the sweep's orbit.
      request.iq = draft.iq;
      // The rate, centre and start come from the sweep even if --iq and its companions were given
      // too. What the sweep does not say, such as the sample format, is kept from the draft.
      request.iq->rateHz = iq->rateHz;
      request.iq->centreOffsetHz = iq->centreOffsetHz;
      request.iq->start = iq->start;
      request.iq->sweepOrbit = true;
    }
  }
  return request;
}

}  // namespace varnock::synth
