// SPDX-License-Identifier: GPL-3.0-or-later
// varnock-synth: a synthesised pass of the beacon, written as a recording, with the truth
// on standard output for scripts that check what a decoder made of it. Its options are
// the table in synthoptions.cpp.
#include "beaconsynth.h"
#include "recordingwriter.h"
#include "synthoptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

using namespace varnock::synth;

namespace {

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

}  // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("varnock-synth"));
  QCommandLineParser parser;
  AddSynthOptions(parser);
  if (!parser.parse(app.arguments())) usageError(parser.errorText());
  if (parser.isSet(QStringLiteral("help"))) parser.showHelp(0);
  const std::variant<SynthRequest, QString> read = SynthRequestFrom(parser);
  if (const QString *error = std::get_if<QString>(&read)) usageError(*error);
  const SynthRequest &request = std::get<SynthRequest>(read);

  const Pass pass = RenderPass(request.frameCodes, request.settings);
  QString error;
  if (!WriteRecording(request.path, pass.samples, request.settings.sampleRateHz, request.format,
                      request.channels, error)) {
    std::fprintf(stderr, "varnock-synth: %s: %s\n", qPrintable(request.path), qPrintable(error));
    return 1;
  }
  if (request.truth) printTruth(pass, request);
  return 0;
}
