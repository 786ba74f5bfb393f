// SPDX-License-Identifier: GPL-3.0-or-later
// varnock-decode: the XW-1 beacon decoder for logs, recordings, scripts and live passes.
#include "archive/archivesettings.h"
#include "audio/frame/heardframe.h"
#include "cli/decoderun.h"
#include "cli/instants.h"
#include "cli/iqoptions.h"
#include "cli/orbitoptions.h"
#include "cli/passesrun.h"
#include "cli/shareoptions.h"
#include "decoding/channels.h"
#include "version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <csignal>
#include <cstdio>

using namespace varnock::cli;

namespace {

/// The tones a receiver's CW filter lets through, with room either side.
constexpr double MinPitchHz = 200;
// The help text of --pitch spells out 200..3000 by itself, so a change to either bound must be
// made there too.
constexpr double MaxPitchHz = 3000;
// Channels count from 0, so the last one is one below the count.
constexpr int LastChannel = varnock::ChannelCount - 1;

void stopOnSignal(int) { RequestStop(); }

void installStopHandlers() {
  struct sigaction action = {};
  action.sa_handler = stopOnSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read waiting on standard input returns at once. SA_RESETHAND: a
  // second Ctrl+C ends the program at once, should the first not be enough.
  action.sa_flags = SA_RESETHAND;
  // The reset after the first delivery holds for each signal by itself: after one Ctrl+C, a first
  // SIGTERM still reaches the handler.
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// Never returns, and the checks below lean on that: they read an optional right after the call
// that refuses an empty one. It is also handed to the option readers of other files as their way
// to fail.
[[noreturn]] void usageError(const QString &message) {
  std::fprintf(stderr, "varnock-decode: %s\nTry 'varnock-decode --help'.\n", qPrintable(message));
  std::exit(UsageOrInputError);
}

// Names match exactly, case included: "CSV" is no format.
std::optional<FormatKind> formatNamed(const QString &name) {
  if (name == u"text") return FormatKind::Text;
  if (name == u"csv") return FormatKind::Csv;
  if (name == u"json") return FormatKind::Json;
  if (name == u"report") return FormatKind::Report;
  return std::nullopt;
}

/// The options varnock-decode takes, as its help lists them.
struct CommandLineOptions {
  // Each member is the object the parser is later asked about, so a name is spelt once, here, and
  // not again where the option is read.
  const QCommandLineOption audio{
      QStringLiteral("audio"),
      QStringLiteral("Read every input as a recording, standard input too.")};
  // May be given several times: parseOptions reads it with values(), which keeps the order of the
  // command line.
  const QCommandLineOption start{
      QStringLiteral("start"),
      QStringLiteral("When the recording began, ISO 8601 with its zone "
                     "(2014-10-17T20:14:00Z): records get their UTC time. With several "
                     "recordings, once for each, in their order. Without it, the time the "
                     "recording itself holds, if any."),
      QStringLiteral("TIME")};
  const QCommandLineOption pitch{
      QStringLiteral("pitch"),
      QStringLiteral("Listen for the beacon within 100 Hz of this tone only (200..3000 Hz); "
                     "without it, every keyed signal in the band is listened to."),
      QStringLiteral("HZ")};
  const QCommandLineOption wholeFrames{
      QStringLiteral("whole-frames"),
      QStringLiteral("Records only from frames heard whole. Without it, a frame with up to %1 "
                     "groups unreadable becomes a record with ??? for each.")
          .arg(varnock::audio::frame::MostGapsInRecord)};
  const QCommandLineOption heard{
      QStringLiteral("heard"),
      QStringLiteral("Write the characters heard in a recording to standard error, with their "
                     "time in seconds.")};
  const QCommandLineOption scan{QStringLiteral("scan"),
                                QStringLiteral("Find beacon frames anywhere in running text.")};
  const QCommandLineOption follow{
      {QStringLiteral("f"), QStringLiteral("follow")},
      QStringLiteral("Keep reading a growing log until Ctrl+C, as tail -F does: a log "
                     "truncated or replaced is read again from its start.")};
  const QCommandLineOption quiet{
      {QStringLiteral("q"), QStringLiteral("quiet")},
      QStringLiteral("No warnings about near-miss lines and frames, no progress line.")};
  // The default makes value() return "text" when the option is absent, so formatFrom needs no case
  // for that.
  const QCommandLineOption format{QStringLiteral("format"),
                                  QStringLiteral("Output: text, csv, json or report."),
                                  QStringLiteral("format"), QStringLiteral("text")};
  const QCommandLineOption channel{
      QStringLiteral("channel"),
      QStringLiteral("Only this channel's values (0..%1), one a line.").arg(LastChannel),
      QStringLiteral("K")};
  // With a default of "1" the value alone cannot tell whether the option was given;
  // refuseIgnoredOptions is told that separately.
  const QCommandLineOption record{QStringLiteral("record"),
                                  QStringLiteral("The record whose values end the report."),
                                  QStringLiteral("N"), QStringLiteral("1")};
  const QCommandLineOption output{{QStringLiteral("o"), QStringLiteral("output")},
                                  QStringLiteral("Write the report to FILE, replacing it whole."),
                                  QStringLiteral("FILE")};
  const QCommandLineOption store{
      QStringLiteral("store"),
      QStringLiteral("Add every record decoded to the archive, each before it is written out; "
                     "a history export (csv or json) is stored as it was. Nothing is stored "
                     "twice. Records heard at a known UTC keep where the satellite was, from "
                     "--tle and --station or else the window's station and orbit settings.")};
  const QCommandLineOption history{
      QStringLiteral("history"),
      QStringLiteral("Write the archive's records, oldest first, rather than decode inputs; csv "
                     "and json with each record's UTC, sources and measurements.")};
  const QCommandLineOption to{
      QStringLiteral("to"),
      QStringLiteral("With --history: records up to this UTC time, ISO 8601 with its zone."),
      QStringLiteral("TIME")};
  const QCommandLineOption archive{
      QStringLiteral("archive"),
      QStringLiteral("The archive's file; without it, the one set in the window's settings, "
                     "or %1.")
          .arg(varnock::archive::DefaultArchivePath()),
      QStringLiteral("FILE")};

  // The parser learns of an option only through this list: a new member left out of it would be
  // refused on the command line as unknown.
  QList<QCommandLineOption> all() const {
    return {audio,  start,   pitch,  wholeFrames, heard, scan,    follow, quiet,
            format, channel, record, output,      store, history, to,     archive};
  }
};

// Registers all four groups of options with one parser, which therefore must not share a name
// between them. The positional argument is declared for the help alone; parsing does not limit the
// inputs by it.
void describeCommandLine(QCommandLineParser &parser, const CommandLineOptions &options,
                         const OrbitCommandLine &orbitOptions, const ShareCommandLine &shareOptions,
                         const IqCommandLine &iqOptions) {
  parser.setApplicationDescription(QStringLiteral(
      "Decodes XW-1 (BJ1SA) CW telemetry beacon lines from logs, and the beacon itself from\n"
      "recordings of a pass (WAV, FLAC, Ogg Vorbis, Opus, MP3, AIFF), from an SDR's I/Q\n"
      "recordings (SigMF, two-channel WAV, raw samples) and from sound sent over UDP: a\n"
      "file that is a recording is read as one, without being told. With --tle and\n"
      "--station the Doppler is taken out of an I/Q recording as the orbit predicts it;\n"
      "without them the beacon is searched for within its Doppler span. Records from a\n"
      "recording say when their frame began; a frame with a few groups too doubtful to\n"
      "use becomes a record with ??? for each, and every frame not heard whole is\n"
      "reported on standard error. With --store, every record also goes into the\n"
      "archive; --history writes the archive's records back; --share sends them to\n"
      "SatNOGS DB."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(
      QStringLiteral("files"),
      QStringLiteral("Logs or recordings to read; none or \"-\" reads standard input (a log, "
                     "unless --audio)."),
      QStringLiteral("[files...]"));
  parser.addOptions(options.all());
  parser.addOptions(orbitOptions.all());
  parser.addOptions(shareOptions.all());
  parser.addOptions(iqOptions.all());
}

FormatKind formatFrom(const QString &name) {
  const auto kind = formatNamed(name);
  if (!kind) usageError(QStringLiteral("unknown format '%1'").arg(name));
  return *kind;
}

// toInt takes whole numbers only, so "3.5" and an empty text are refused along with -1 and
// anything past LastChannel.
varnock::ChannelIndex channelFrom(const QString &text) {
  bool ok = false;
  const int k = text.toInt(&ok);
  if (!ok || k < 0 || k > LastChannel) {
    usageError(QStringLiteral("--channel takes 0..%1").arg(LastChannel));
  }
  return k;
}

// Records are numbered from 1, so 0 is refused like a negative number or a text that is no number.
qint64 reportRecordFrom(const QString &text) {
  bool ok = false;
  const qint64 record = text.toLongLong(&ok);
  if (!ok || record < 1) usageError(QStringLiteral("--record takes 1 or more"));
  return record;
}

QDateTime startFrom(const QString &text) {
  const std::optional<QDateTime> start = InstantFrom(text);
  if (!start) {
    usageError(QStringLiteral("--start takes a date and time with its zone, such as "
                              "2014-10-17T20:14:00Z, not '%1'")
                   .arg(text));
  }
  return *start;
}

// Both bounds are allowed. The negated range also refuses "nan", which parses as a number but lies
// in no range.
double pitchFrom(const QString &text) {
  bool ok = false;
  const double hz = text.toDouble(&ok);
  if (!ok || !(hz >= MinPitchHz && hz <= MaxPitchHz)) {
    usageError(QStringLiteral("--pitch takes %1..%2 Hz").arg(MinPitchHz).arg(MaxPitchHz));
  }
  return hz;
}

// Nothing when the option is absent, which leaves that side of the time range open. Otherwise
// milliseconds since 1970: "2014-10-17T20:14:00Z" gives 1413576840000. `name` is the option's name
// for the message, without its dashes.
std::optional<qint64> timeFrom(const QCommandLineParser &parser, const QCommandLineOption &option,
                               const char *name) {
  if (!parser.isSet(option)) return std::nullopt;
  const std::optional<QDateTime> time = InstantFrom(parser.value(option));
  if (!time) {
    usageError(QStringLiteral("--%1 takes a date and time with its zone, such as "
                              "2014-10-17T20:14:00Z, not '%2'")
                   .arg(QLatin1StringView(name), parser.value(option)));
  }
  return time->toMSecsSinceEpoch();
}

/// The options that do not go together, each refused with a word on why.
void refuseConflicts(const DecodeOptions &options, bool archiveGiven) {
  // An option for I/Q samples counts as asking for inputs too, since any of rate, centre and
  // format sets `raw`.
  if (options.udp &&
      (!options.inputs.isEmpty() || options.follow || options.audio || options.iq.raw)) {
    usageError(QStringLiteral("--udp listens to the network and reads no inputs"));
  }
  if (!options.outputFile.isEmpty() && options.format != FormatKind::Report) {
    usageError(QStringLiteral("-o goes with --format report; redirect other formats"));
  }
  // Within this branch --from and --to are welcome; outside it either one is refused, as nothing
  // else that gets here uses them. --passes has returned from parseOptions long before.
  if (options.history) {
    if (!options.inputs.isEmpty()) usageError(QStringLiteral("--history reads no inputs"));
    if (options.store) usageError(QStringLiteral("--history and --store do not go together"));
    if (options.follow || options.scan || options.audio) {
      usageError(QStringLiteral("--history reads the archive, not logs or recordings"));
    }
  } else if (options.fromMs || options.toMs) {
    usageError(QStringLiteral("--from goes with --passes or --history, --to with --history"));
  }
  // Equal times pass: they ask for a single instant.
  if (options.fromMs && options.toMs && *options.toMs < *options.fromMs) {
    usageError(QStringLiteral("--to lies before --from"));
  }
  // The caller says whether --archive was given, because `archivePath` is also filled from the
  // settings and so proves nothing. Sharing turns `store` on, so --archive is accepted with
  // --share as well.
  if (archiveGiven && !options.store && !options.history) {
    usageError(QStringLiteral("--archive goes with --store or --history"));
  }
  // Everything below concerns --follow alone; a check on other options has to stand above this
  // return.
  if (!options.follow) return;
  if (options.inputs.size() > 1) usageError(QStringLiteral("--follow reads one file"));
  // Without inputs the search finds nothing, so following standard input is allowed unless --audio
  // or an I/Q option is given.
  if (options.audio || options.iq.raw ||
      std::any_of(options.inputs.begin(), options.inputs.end(),
                  [&](const QString &input) { return ReadsAsRecording(options, input); })) {
    usageError(QStringLiteral("--follow reads text logs"));
  }
}

/// Options that the format asked for would leave unused: said, rather than ignored.
void refuseIgnoredOptions(const DecodeOptions &options, bool recordGiven) {
  // `reportRecord` is 1 even when nobody asked, so only the flag can tell that --record was given.
  if (recordGiven && options.format != FormatKind::Report) {
    usageError(
        QStringLiteral("--record chooses the values that end a report: it goes with "
                       "--format report"));
  }
  if (options.channel &&
      (options.format == FormatKind::Json || options.format == FormatKind::Report)) {
    usageError(
        QStringLiteral("--channel writes one channel as text, one value a line, or as "
                       "csv with the time of each record; not as json or a report"));
  }
}

/// One start for each recording, so that none is given another's time.
void refuseUnmatchedStarts(const DecodeOptions &options) {
  if (options.startsUtc.isEmpty()) return;
  // No inputs means standard input, so it is counted under its name "-" like a named one.
  const QStringList inputs =
      options.inputs.isEmpty() ? QStringList{QStringLiteral("-")} : options.inputs;
  const auto recordings = std::count_if(inputs.begin(), inputs.end(), [&](const QString &input) {
    return ReadsAsRecording(options, input);
  });
  // Logs among the inputs do not count. One --start with a log and two recordings compares 2 with
  // 1 and is refused as "given once for 2 recordings".
  if (recordings == options.startsUtc.size()) return;
  usageError(QStringLiteral("--start is given %1 for %2: give it once for each recording, in "
                            "the order the recordings are named")
                 .arg(options.startsUtc.size() == 1
                          ? QStringLiteral("once")
                          : QStringLiteral("%1 times").arg(options.startsUtc.size()))
                 .arg(recordings == 1 ? QStringLiteral("1 recording")
                                      : QStringLiteral("%1 recordings").arg(recordings)));
}

/// What the command line asks for: passes, the token kept or forgotten, or decoding (and
/// sharing).
struct Request {
  // Keep stands for --set-token and Forget for --forget-token.
  enum class Token { Keep, Forget };
  // At most one of `passes` and `token` is set, and then `decode` keeps its defaults. `share`
  // comes only with a filled `decode`, whose archive path it was made from.
  std::optional<PassesOptions> passes;
  std::optional<Token> token;
  DecodeOptions decode;
  std::optional<ShareOptions> share;
};

// Turns the command line into a Request, or ends the program: a usage error, the help and the
// version do not return. The order matters, because later checks read what earlier lines stored.
// The token and the passes leave early, before anything about decoding is read.
Request parseOptions(const QCoreApplication &app) {
  QCommandLineParser parser;
  const CommandLineOptions given;
  const OrbitCommandLine orbitGiven;
  const ShareCommandLine shareGiven;
  const IqCommandLine iqGiven;
  describeCommandLine(parser, given, orbitGiven, shareGiven, iqGiven);
  // parse(), unlike process(), neither exits on an error nor acts on --help and --version. Errors
  // thus get this program's wording and status, and the next two lines have to handle those
  // options.
  if (!parser.parse(app.arguments())) usageError(parser.errorText());
  if (parser.isSet(QStringLiteral("help"))) parser.showHelp(0);
  if (parser.isSet(QStringLiteral("version"))) parser.showVersion();

  Request request;
  if (parser.isSet(shareGiven.setToken) || parser.isSet(shareGiven.forgetToken)) {
    // The one name allowed is the token option itself; giving both, or either one twice, makes two
    // names and is refused.
    if (parser.optionNames().size() != 1 || !parser.positionalArguments().isEmpty()) {
      usageError(QStringLiteral("--set-token and --forget-token go alone"));
    }
    request.token =
        parser.isSet(shareGiven.setToken) ? Request::Token::Keep : Request::Token::Forget;
    return request;
  }
  const bool sharing = parser.isSet(shareGiven.share);
  // Done before the split into passes and decoding, so that a sharing option without --share is
  // looked at for both.
  if (!sharing) RefuseSharingOptionsAlone(parser, shareGiven, usageError);
  const auto anyIqOption = [&] {
    const QList<QCommandLineOption> iqOptions = iqGiven.all();
    return std::any_of(iqOptions.begin(), iqOptions.end(),
                       [&](const QCommandLineOption &option) { return parser.isSet(option); });
  };
  if (parser.isSet(orbitGiven.passes)) {
    if (sharing) usageError(QStringLiteral("--passes and --share do not go together"));
    if (!parser.positionalArguments().isEmpty()) {
      usageError(QStringLiteral("--passes reads no inputs"));
    }
    if (anyIqOption()) usageError(QStringLiteral("--passes reads no recordings or streams"));
    request.passes = PassesOptionsFrom(parser, orbitGiven, usageError);
    // The format option is shared with decoding and defaults to text, so --passes alone writes
    // text; a report is refused on the next line.
    request.passes->format = formatFrom(parser.value(given.format));
    if (request.passes->format == FormatKind::Report || parser.isSet(given.channel)) {
      usageError(QStringLiteral("--passes writes text, csv or json"));
    }
    request.passes->localeSeparator = QLocale().decimalPoint().front();
    request.passes->quiet = parser.isSet(given.quiet);
    return request;
  }
  // Reached only without --passes, so --days has nothing to act on here.
  if (parser.isSet(orbitGiven.days)) usageError(QStringLiteral("--days goes with --passes"));
  DecodeOptions &options = request.decode;
  // Read even when no orbit is wanted: the beacon's frequency and the catalogue number are used
  // further down in either case.
  const OrbitOptions orbitOptions = OrbitOptionsFrom(parser, orbitGiven, usageError);
  if (WantsOrbit(parser, orbitGiven)) {
    QString problem;
    options.orbit = LoadOrbit(orbitOptions, problem);
    // Sharing needs only the station's place: without element sets, no geometry.
    if (!options.orbit && !(sharing && !parser.isSet(orbitGiven.tle))) usageError(problem);
  }
  // The inputs and the I/Q hints are both stored before any check that asks whether an input reads
  // as a recording, as that question is put with these options.
  options.inputs = parser.positionalArguments();
  options.iq = IqHintsFrom(parser, iqGiven, usageError);
  if (parser.isSet(iqGiven.udp)) {
    options.udp = UdpListenFrom(parser.value(iqGiven.udp));
    if (!options.udp) {
      usageError(QStringLiteral("--udp takes a port (7355) or an address and a port "
                                "(0.0.0.0:7355, [::]:7355), not '%1'")
                     .arg(parser.value(iqGiven.udp)));
    }
  }
  options.beaconHz = orbitOptions.beaconHz;
  options.audio = parser.isSet(given.audio);
  options.heard = parser.isSet(given.heard);
  options.scan = parser.isSet(given.scan);
  options.follow = parser.isSet(given.follow);
  options.quiet = parser.isSet(given.quiet);
  options.localeSeparator = QLocale().decimalPoint().front();
  options.format = formatFrom(parser.value(given.format));
  if (parser.isSet(given.channel)) options.channel = channelFrom(parser.value(given.channel));
  // Without --record this reads the default "1", so the field holds a usable number for every
  // format.
  options.reportRecord = reportRecordFrom(parser.value(given.record));
  options.outputFile = parser.value(given.output);
  // What is shared is queued in the archive: it is stored first.
  options.store = parser.isSet(given.store) || sharing;
  options.history = parser.isSet(given.history);
  options.fromMs = timeFrom(parser, orbitGiven.from, "from");
  options.toMs = timeFrom(parser, given.to, "to");
  if (options.store) {
    QString problem;
    // An orbit from the command line goes before the one from the settings, which are then not
    // consulted. A problem with the settings only warns and the run goes on; --quiet silences even
    // that.
    options.storeOrbit = options.orbit ? options.orbit : OrbitFromSettings(problem);
    if (!problem.isEmpty() && !options.quiet) {
      std::fprintf(stderr,
                   "varnock-decode: records are stored without where the satellite was: %s\n",
                   qPrintable(problem));
    }
  }
  // A path on the command line goes first, then the one from the settings. When neither storing
  // nor history is asked for, the settings are not read and the path stays as it was.
  if (parser.isSet(given.archive)) {
    options.archivePath = parser.value(given.archive);
  } else if (options.store || options.history) {
    options.archivePath = varnock::archive::LoadArchiveSettings().archivePath();
  }
  // Comes after the format and the channel are stored, which it compares.
  refuseIgnoredOptions(options, parser.isSet(given.record));
  if (sharing) {
    if (parser.isSet(given.history))
      usageError(QStringLiteral("--history and --share do not go together"));
    // Has to follow the choice of the archive's path above, because it takes that path along:
    // records are stored and shared through the same file.
    request.share = ShareOptionsFrom(parser, shareGiven, parser.value(orbitGiven.station),
                                     orbitOptions.catalogueNumber, orbitOptions.beaconHz,
                                     options.archivePath, usageError);
    request.share->quiet = parser.isSet(given.quiet);
    // The decoder gets its own copy of the stamp, since RunDecoder is handed only the decode
    // options and not the Request.
    options.share = request.share->stamp;
  }
  // Waits until the inputs, `store`, `history` and both times are in place: checked earlier, an
  // option not yet stored would look as if it had not been given.
  refuseConflicts(options, parser.isSet(given.archive));
  // The starts keep the order they were given in, and the next line makes sure that there are as
  // many as recordings.
  for (const QString &start : parser.values(given.start)) options.startsUtc << startFrom(start);
  refuseUnmatchedStarts(options);
  if (parser.isSet(given.pitch)) options.pitchHz = pitchFrom(parser.value(given.pitch));
  options.wholeFramesOnly = parser.isSet(given.wholeFrames);
  return request;
}

}  // namespace

int main(int argc, char *argv[]) {
  NoteStandardInputState();
  QCoreApplication app(argc, argv);
  // Name and version are set before the options are parsed, because --version prints them from the
  // application.
  QCoreApplication::setApplicationName(QStringLiteral("varnock-decode"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(varnock::Version));
  // Past this line the command line is valid. What remains is to choose one job: passes, then the
  // token, then sharing alone, then decoding.
  const Request request = parseOptions(app);
  if (request.passes) return RunPasses(*request.passes, stdout, stderr);
  if (request.token == Request::Token::Keep) return RunSetToken(stderr);
  if (request.token == Request::Token::Forget) return RunForgetToken(stderr);
  const DecodeOptions &options = request.decode;
  // --share alone sends what waits, and reads no standard input.
  if (request.share && options.inputs.isEmpty()) return RunSharing(*request.share, stderr);
  // Ctrl+C and SIGTERM end the decoding as if the input had ended there: what was heard
  // or read is decoded and written, and the status is the usual one.
  installStopHandlers();
  // The status is not final yet: sharing may still turn it into an error.
  int status = RunDecoder(options, stdout, stderr);
  if (request.share) {
    // Ctrl+C ends the sharing at once; the record on its way waits for the next run.
    std::signal(SIGINT, SIG_DFL);
    // Both signals go back to their default action, which also replaces a handler that the
    // decoding never used up.
    std::signal(SIGTERM, SIG_DFL);
    // Sharing runs whatever the decoding returned. Only its error replaces the status: if nothing
    // was decoded and the sharing went well, the program still reports that nothing was decoded.
    if (RunSharing(*request.share, stderr) == UsageOrInputError) status = UsageOrInputError;
  }
  return status;
}
