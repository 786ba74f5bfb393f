// SPDX-License-Identifier: GPL-3.0-or-later
#include "plan.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace varnock::bench {

Plan FullPlan() {
  Plan plan;
  for (int snr = 10; snr >= -12; --snr) plan.snrDb.push_back(snr);
  return plan;
}

Plan QuickPlan() {
  Plan plan;
  plan.snrDb = {10, 4, 0, -4, -5, -6, -8, -10, -12};
  plan.steadyPasses = 2;
  plan.steadyFramesPerPass = 3;
  plan.driftPasses = 6;
  plan.conditionPasses = 3;
  plan.noiseSeconds = 600;
  plan.speedSeconds = 300;
  plan.speedRepeats = 1;
  plan.iqSpeedSeconds = 75;
  plan.longSeconds = 1200;
  return plan;
}

namespace {

QStringList variantNames() {
  QStringList names;
  for (int v = 0; v < VariantCount; ++v) names << VariantName(v);
  return names;
}

/// The bench's options, in the order its help lists them.
struct Options {
  QCommandLineOption clipped{
      QStringLiteral("clipped"),
      QStringLiteral("Hear every pass of the curve clipped at full scale, as a recording in "
                     "an integer format keeps it: at low SNR the noise's peaks go beyond it.")};
  QCommandLineOption quick{
      QStringLiteral("quick"),
      QStringLiteral("Fewer SNR points, frames and minutes: a check in a few minutes, not "
                     "the figures to publish.")};
  QCommandLineOption threads{QStringLiteral("threads"),
                             QStringLiteral("Decoders run side by side (2)."), QStringLiteral("n"),
                             QStringLiteral("2")};
  QCommandLineOption only{
      QStringLiteral("only"),
      QStringLiteral("Comma-separated, of: curve (without multimon-ng), multimon (the "
                     "curve with it), noise, speed, memory. All by default."),
      QStringLiteral("list")};
  QCommandLineOption variants{
      QStringLiteral("variants"),
      QStringLiteral("Comma-separated variants of the curve, instead of all: %1.")
          .arg(variantNames().join(QStringLiteral(", "))),
      QStringLiteral("list")};
  QCommandLineOption snr{QStringLiteral("snr"),
                         QStringLiteral("Comma-separated SNR points in dB, instead "
                                        "of the plan's."),
                         QStringLiteral("list")};
  QCommandLineOption svg{QStringLiteral("svg"), QStringLiteral("Where the plot goes."),
                         QStringLiteral("file")};
  QCommandLineOption out{
      QStringLiteral("out"),
      QStringLiteral("Where the curve's data, the plot script and the per-frame log go "
                     "(next to this program)."),
      QStringLiteral("dir")};
};

/// The variants the list names; says which there are, and exits, at a name that is none.
std::array<bool, VariantCount> variantsNamed(const QString &list) {
  std::array<bool, VariantCount> chosen{};
  for (const QString &name : list.split(u',', Qt::SkipEmptyParts)) {
    const auto variant = synth::SweepVariantNamed(name.trimmed());
    if (!variant) {
      std::fprintf(stderr, "audio bench: no variant '%s'; there are %s\n", qPrintable(name),
                   qPrintable(variantNames().join(QStringLiteral(", "))));
      std::exit(2);
    }
    chosen[std::size_t(*variant)] = true;
  }
  return chosen;
}

/// What --only keeps of the plan.
void keepOnly(Plan &plan, const QString &list) {
  const QStringList only = list.split(u',', Qt::SkipEmptyParts);
  plan.curve = only.contains(QStringLiteral("curve")) || only.contains(QStringLiteral("multimon"));
  plan.multimon = only.contains(QStringLiteral("multimon"));
  plan.noise = only.contains(QStringLiteral("noise"));
  plan.speed = only.contains(QStringLiteral("speed"));
  plan.memory = only.contains(QStringLiteral("memory"));
}

Plan planOf(QCommandLineParser &parser, const Options &options) {
  Plan plan = parser.isSet(options.quick) ? QuickPlan() : FullPlan();
  plan.threads = std::clamp(parser.value(options.threads).toInt(), 1, 64);
  plan.clipped = parser.isSet(options.clipped);
  if (parser.isSet(options.snr)) {
    plan.snrDb.clear();
    for (const QString &snr : parser.value(options.snr).split(u',', Qt::SkipEmptyParts)) {
      plan.snrDb.push_back(snr.toDouble());
    }
    if (plan.snrDb.empty()) parser.showHelp(2);
  }
  if (parser.isSet(options.variants)) plan.variants = variantsNamed(parser.value(options.variants));
  if (parser.isSet(options.only)) keepOnly(plan, parser.value(options.only));
  return plan;
}

}  // namespace

BenchRun ParseCommandLine(const QCoreApplication &app) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "The audio decoder's accuracy, side by side with multimon-ng and an ideal receiver, "
      "clean and as real passes sound; its speed and memory.\n"
      "The whole run (about 45 minutes of one core's time) draws docs/audio-accuracy.svg."));
  parser.addHelpOption();
  const Options options;
  parser.addOptions({options.clipped, options.quick, options.threads, options.only,
                     options.variants, options.snr, options.svg, options.out});
  parser.process(app);

  BenchRun run;
  run.plan = planOf(parser, options);
  run.quick = parser.isSet(options.quick);
  run.outDir = parser.isSet(options.out) ? parser.value(options.out)
                                         : QCoreApplication::applicationDirPath();
  QDir().mkpath(run.outDir);
  // Only the whole run draws the README's plot; any other goes next to its data.
  const bool wholeRun = !run.quick && !parser.isSet(options.snr) && !run.plan.clipped &&
                        !parser.isSet(options.only) && !parser.isSet(options.variants);
  run.svgPath = parser.isSet(options.svg) ? parser.value(options.svg)
                : wholeRun ? QStringLiteral(VARNOCK_SOURCE_DIR "/docs/audio-accuracy.svg")
                           : QDir(run.outDir).filePath(QStringLiteral("audio-accuracy.svg"));
  return run;
}

void PrintPlan(const BenchRun &run) {
  const Plan &plan = run.plan;
  std::printf(
      "Audio bench: %zu SNR points, %d steady passes of %d frames, %d drifting passes of one "
      "frame and %d passes of two frames for each real-pass condition a point, %d threads%s%s\n",
      plan.snrDb.size(), plan.steadyPasses, plan.steadyFramesPerPass, plan.driftPasses,
      plan.conditionPasses, plan.threads, run.quick ? " (quick)" : "",
      plan.clipped ? ", every pass clipped at full scale" : "");
}

}  // namespace varnock::bench
