// SPDX-License-Identifier: GPL-3.0-or-later
// varnock-decode: the XW-1 beacon decoder for logs, scripts and live passes.
#include "cli/decoderun.h"
#include "version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocale>

#include <csignal>
#include <cstdio>

using namespace varnock::cli;

namespace {

void stopOnSignal(int) { RequestStop(); }

void installStopHandlers() {
  struct sigaction action = {};
  action.sa_handler = stopOnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a read waiting on standard input returns at once
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

[[noreturn]] void usageError(const QString &message) {
  std::fprintf(stderr, "varnock-decode: %s\nTry 'varnock-decode --help'.\n", qPrintable(message));
  std::exit(UsageOrInputError);
}

std::optional<FormatKind> formatNamed(const QString &name) {
  if (name == u"text") return FormatKind::Text;
  if (name == u"csv") return FormatKind::Csv;
  if (name == u"json") return FormatKind::Json;
  if (name == u"report") return FormatKind::Report;
  return std::nullopt;
}

DecodeOptions parseOptions(const QCoreApplication &app) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Decodes XW-1 (BJ1SA) CW telemetry beacon lines from files or standard input."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("files"),
                               QStringLiteral("Logs to read; none or \"-\" reads standard input."),
                               QStringLiteral("[files...]"));
  const QCommandLineOption scan(QStringLiteral("scan"),
                                QStringLiteral("Find beacon frames anywhere in running text."));
  const QCommandLineOption follow({QStringLiteral("f"), QStringLiteral("follow")},
                                  QStringLiteral("Keep reading a growing file until Ctrl+C."));
  const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")},
                                 QStringLiteral("No warnings about near-miss lines."));
  const QCommandLineOption format(QStringLiteral("format"),
                                  QStringLiteral("Output: text, csv, json or report."),
                                  QStringLiteral("format"), QStringLiteral("text"));
  const QCommandLineOption channel(
      QStringLiteral("channel"), QStringLiteral("Only this channel's values (0..12), one a line."),
      QStringLiteral("K"));
  const QCommandLineOption record(QStringLiteral("record"),
                                  QStringLiteral("The record whose values end the report."),
                                  QStringLiteral("N"), QStringLiteral("1"));
  const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                  QStringLiteral("Write the report to FILE, replacing it whole."),
                                  QStringLiteral("FILE"));
  parser.addOptions({scan, follow, quiet, format, channel, record, output});

  if (!parser.parse(app.arguments())) usageError(parser.errorText());
  if (parser.isSet(QStringLiteral("help"))) parser.showHelp(0);
  if (parser.isSet(QStringLiteral("version"))) parser.showVersion();

  DecodeOptions options;
  options.inputs = parser.positionalArguments();
  options.scan = parser.isSet(scan);
  options.follow = parser.isSet(follow);
  options.quiet = parser.isSet(quiet);
  options.localeSeparator = QLocale().decimalPoint().front();

  const auto kind = formatNamed(parser.value(format));
  if (!kind) usageError(QStringLiteral("unknown format '%1'").arg(parser.value(format)));
  options.format = *kind;

  if (parser.isSet(channel)) {
    bool ok = false;
    const int k = parser.value(channel).toInt(&ok);
    if (!ok || k < 0 || k > 12) usageError(QStringLiteral("--channel takes 0..12"));
    options.channel = k;
  }
  bool ok = false;
  options.reportRecord = parser.value(record).toLongLong(&ok);
  if (!ok || options.reportRecord < 1) usageError(QStringLiteral("--record takes 1 or more"));
  options.outputFile = parser.value(output);
  if (!options.outputFile.isEmpty() && options.format != FormatKind::Report) {
    usageError(QStringLiteral("-o goes with --format report; redirect other formats"));
  }
  if (options.follow && options.inputs.size() > 1) {
    usageError(QStringLiteral("--follow reads one file"));
  }
  return options;
}

}  // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("varnock-decode"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(varnock::Version));
  const DecodeOptions options = parseOptions(app);
  if (options.follow) installStopHandlers();
  return RunDecoder(options, stdout, stderr);
}
