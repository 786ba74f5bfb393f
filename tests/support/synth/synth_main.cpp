// SPDX-License-Identifier: GPL-3.0-or-later
// varnock-synth: a synthesised pass of the beacon, written as a recording, with the truth
// on standard output for scripts that check what a decoder made of it. Its options are
// the table in synthoptions.cpp.
#include "beaconsynth.h"
#include "iqpass.h"
#include "orbit/elementfile.h"
#include "orbit/sgp4.h"
#include "orbit/station.h"
#include "recordingwriter.h"
#include "sweeppasses.h"
#include "synthoptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

using namespace varnock::synth;

namespace {

// Ends with status 2, while a recording that can't be written makes main return 1, so a script can
// tell a bad command line from a failed output.
[[noreturn]] void usageError(const QString &message) {
  std::fprintf(stderr, "varnock-synth: %s\nTry 'varnock-synth --help'.\n", qPrintable(message));
  std::exit(2);
}

/// Each frame's start and line, then each retune, each spin fade and the pitch given.
void printTruth(const Pass &pass, const SynthRequest &request) {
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
  if (request.listenPitchHz) std::printf("listen %.1f\n", *request.listenPitchHz);
}

/// The pass as an SDR records it, its Doppler from the orbit asked for.
bool writeIq(const Pass &pass, const SynthRequest &request, QString &error) {
  const IqRequest &iq = *request.iq;
  // Stands when there is no tracker, so that without an orbit the beacon just sits at its offset.
  std::function<double(double)> doppler = [](double) { return 0.0; };
  std::optional<varnock::orbit::Tracker> tracker;
  if (iq.sweepOrbit) tracker = SweepTracker();
  if (!iq.elementFile.isEmpty()) {
    const auto set =
        varnock::orbit::ReadElementFile(iq.elementFile, varnock::orbit::Xw1CatalogueNumber, error);
    const auto station = varnock::orbit::ParseStation(iq.station, error);
    // The model stays empty when the set does, so the one test below catches a bad file, bad
    // elements and a bad station.
    const auto model = set ? varnock::orbit::Sgp4::FromElements(*set, error) : std::nullopt;
    if (!model || !station) return false;
    tracker.emplace(*model, *station);
  }
  // A tracker never comes without a start: the check of --iq demands one with an element file, and
  // a sweep's I/Q pass brings its own.
  if (tracker) doppler = PassDoppler(*tracker, *iq.start, iq.beaconHz);
  // The pass's length is samples over rate: 480000 at 48000 Hz are 10 s. A Doppler of 2000 Hz and
  // an offset of 7000 Hz put the beacon at -5000 Hz in the band. The lambda refers to locals, so
  // the settings must not outlive this call.
  const IqSettings settings = IqSettingsOf(
      request.settings, iq.rateHz, double(pass.samples.size()) / request.settings.sampleRateHz,
      [&](double t) { return doppler(t) - iq.centreOffsetHz; });
  // "pass", "pass.sigmf-meta" and "pass.sigmf-data" all name the same pair.
  QString base = request.path;
  for (const QString &ending : {QStringLiteral(".sigmf-meta"), QStringLiteral(".sigmf-data")})
    if (base.endsWith(ending)) base.chop(ending.size());
  return WriteSigmf(base, RenderIq(pass.elements, settings), iq.rateHz,
                    iq.beaconHz + iq.centreOffsetHz, iq.start, iq.datatype, error);
}

}  // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("varnock-synth"));
  QCommandLineParser parser;
  AddSynthOptions(parser);
  // parse() only reports an error, where process() would print it and exit by itself. So --help is
  // also handled here, before a missing -o could be refused.
  if (!parser.parse(app.arguments())) usageError(parser.errorText());
  if (parser.isSet(QStringLiteral("help"))) parser.showHelp(0);
  const std::variant<SynthRequest, QString> read = SynthRequestFrom(parser);
  if (const QString *error = std::get_if<QString>(&read)) usageError(*error);
  const SynthRequest &request = std::get<SynthRequest>(read);

  // Rendered for I/Q too: writeIq() takes the elements and the length from it.
  const Pass pass = RenderPass(request.frameCodes, request.settings);
  QString error;
  const bool written =
      request.iq ? writeIq(pass, request, error)
                 : WriteRecording(request.path, pass.samples, request.settings.sampleRateHz,
                                  request.format, request.channels, error);
  if (!written) {
    std::fprintf(stderr, "varnock-synth: %s: %s\n", qPrintable(request.path), qPrintable(error));
    return 1;
  }
  // Printed only after the recording is written, so a failed run prints no truth.
  if (request.truth) printTruth(pass, request);
  return 0;
}
