// SPDX-License-Identifier: GPL-3.0-or-later
#include "plan.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace varnock::bench {

Plan FullPlan() {
  Plan plan;
  // Both ends are included, in steps of 1 dB: 23 points from +10 down to -12. The counts and
  // durations stay at the defaults in `Plan`.
  for (int snr = 10; snr >= -12; --snr) plan.snrDb.push_back(snr);
  return plan;
}

// What is not set here keeps its default in `Plan`, such as the 120 and 600 seconds of the short
// and middle recordings; the long one, cut to 1200, is still the longest of the three.
Plan QuickPlan() {
  Plan plan;
  plan.snrDb = {10, 4, 0, -4, -5, -6, -8, -10, -12};
  plan.steadyPasses = 2;
  plan.steadyFramesPerPass = 3;
  plan.driftPasses = 6;
  plan.conditionPasses = 3;
  plan.familyPasses = 3;
  plan.noiseSeconds = 600;
  plan.speedSeconds = 300;
  plan.speedRepeats = 1;
  plan.iqSpeedSeconds = 75;
  plan.longSeconds = 1200;
  return plan;
}

namespace {

// The names stand in the order of the variants' numbers, because `chosenFrom` takes a name's
// position in this list as its index in the plan's array.
QStringList variantNames() {
  QStringList names;
  for (int v = 0; v < VariantCount; ++v) names << VariantName(v);
  return names;
}

// In the order of the enum's values, for the same reason as the variants' names.
QStringList familyNames() {
  QStringList names;
  for (int f = 0; f < synth::FamilyCount; ++f) names << synth::FamilyName(synth::Family(f));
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
  // The default is given as text and parsed like a typed value, so `planOf` needs no case for a
  // missing option.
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
  QCommandLineOption families{
      QStringLiteral("families"),
      QStringLiteral("Comma-separated families of conditions, instead of all: %1; or none. "
                     "Alone, with the steady curve they are judged against.")
          .arg(familyNames().join(QStringLiteral(", "))),
      QStringLiteral("list")};
  QCommandLineOption heldOut{
      QStringLiteral("held-out"),
      QStringLiteral("The families' passes held out from tuning (other seeds, and the shapes: "
                     "%1), instead of those to tune on. For the verdict at the end.")
          .arg(synth::HeldOutShapes().join(QStringLiteral("; ")))};
  // Neither this option nor the count has a default value: when one is missing its text is empty
  // and reads as 0, which `FuzzPlan` takes as no limit.
  QCommandLineOption fuzzMinutes{
      QStringLiteral("fuzz-minutes"),
      QStringLiteral("Run the conditions fuzzer instead, for this long: random combinations "
                     "of the families at random SNRs, each false record kept as a case."),
      QStringLiteral("minutes")};
  QCommandLineOption fuzzCount{QStringLiteral("fuzz-count"),
                               QStringLiteral("The conditions fuzzer for this many passes."),
                               QStringLiteral("n")};
  QCommandLineOption fuzzSeed{
      QStringLiteral("fuzz-seed"),
      QStringLiteral("The fuzzer's first seed (by default from the clock)."), QStringLiteral("n")};
  QCommandLineOption fuzzOut{
      QStringLiteral("fuzz-out"),
      QStringLiteral("Where the fuzzer keeps its cases (tests/core/audio/falserecords)."),
      QStringLiteral("dir")};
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

/// Which of `names` a comma-separated list names ("none": none of them); says which there
/// are, and exits, at a name that is none of them.
template <std::size_t Count>
std::array<bool, Count> chosenFrom(const QString &list, const QStringList &names,
                                   const char *kind) {
  // Everything starts as not chosen, so an empty list gives the same as "none", and a name given
  // twice just sets its flag again.
  std::array<bool, Count> chosen{};
  for (const QString &name : list.split(u',', Qt::SkipEmptyParts)) {
    // "none" is skipped, it does not clear what the list has chosen: "none" beside a real name
    // still chooses that name.
    if (name.trimmed() == u"none") continue;
    const qsizetype index = names.indexOf(name.trimmed());
    // The second bound keeps the index inside the array even if the list of names were longer than
    // `Count`.
    if (index < 0 || index >= qsizetype(Count)) {
      std::fprintf(stderr, "audio bench: no %s '%s'; there are %s\n", kind, qPrintable(name),
                   qPrintable(names.join(QStringLiteral(", "))));
      std::exit(2);
    }
    chosen[std::size_t(index)] = true;
  }
  return chosen;
}

/// What --only keeps of the plan.
void keepOnly(Plan &plan, const QString &list) {
  const QStringList only = list.split(u',', Qt::SkipEmptyParts);
  // multimon-ng is heard on the curve's passes, so asking for it turns the curve on as well.
  // "curve,noise" gives the curve without multimon-ng, the noise alone, and neither speed nor
  // memory.
  plan.curve = only.contains(QStringLiteral("curve")) || only.contains(QStringLiteral("multimon"));
  plan.multimon = only.contains(QStringLiteral("multimon"));
  plan.noise = only.contains(QStringLiteral("noise"));
  plan.speed = only.contains(QStringLiteral("speed"));
  plan.memory = only.contains(QStringLiteral("memory"));
}

// Starts from the quick or the full plan and lays the other options over it, so `--quick --snr
// 0,-6` keeps the quick counts but runs two points. The order matters: the base plan must come
// first, or it would overwrite what the options set.
Plan planOf(QCommandLineParser &parser, const Options &options) {
  Plan plan = parser.isSet(options.quick) ? QuickPlan() : FullPlan();
  // Text that is not a number reads as 0 and so becomes 1 thread; 100 becomes 64.
  plan.threads = std::clamp(parser.value(options.threads).toInt(), 1, 64);
  plan.clipped = parser.isSet(options.clipped);
  if (parser.isSet(options.snr)) {
    // The given points replace the plan's, and keep the order they were typed in.
    plan.snrDb.clear();
    for (const QString &snr : parser.value(options.snr).split(u',', Qt::SkipEmptyParts)) {
      plan.snrDb.push_back(snr.toDouble());
    }
    // A list of nothing but commas leaves no points to run; `showHelp` ends the program here with
    // status 2.
    if (plan.snrDb.empty()) parser.showHelp(2);
  }
  if (parser.isSet(options.variants))
    plan.variants =
        chosenFrom<VariantCount>(parser.value(options.variants), variantNames(), "variant");
  // One of the two chosen alone: the variants without families; the families beside the
  // steady curve they are judged against.
  if (parser.isSet(options.families)) {
    plan.families =
        chosenFrom<synth::FamilyCount>(parser.value(options.families), familyNames(), "family");
    const bool someFamily =
        std::any_of(plan.families.begin(), plan.families.end(), [](bool on) { return on; });
    // With "none" no family is on, so the variants all stay as they were. With both options given,
    // each choice stands as made.
    if (someFamily && !parser.isSet(options.variants)) {
      plan.variants.fill(false);
      plan.variants[Steady] = true;
    }
  } else if (parser.isSet(options.variants)) {
    plan.families.fill(false);
  }
  plan.heldOut = parser.isSet(options.heldOut);
  // This touches just the switches for the parts of the run; the variants and families chosen
  // above stay in the plan even when the curve is off.
  if (parser.isSet(options.only)) keepOnly(plan, parser.value(options.only));
  return plan;
}

// An empty result means an ordinary run. Either option alone is enough to ask for the fuzzer, and
// the other limit then stays at 0.
std::optional<FuzzPlan> fuzzPlanOf(const QCommandLineParser &parser, const Options &options) {
  if (!parser.isSet(options.fuzzMinutes) && !parser.isSet(options.fuzzCount)) return std::nullopt;
  FuzzPlan fuzz;
  // Minutes become seconds, so 1.5 gives 90; a negative value becomes 0.
  fuzz.seconds = std::max(0.0, parser.value(options.fuzzMinutes).toDouble() * 60);
  fuzz.count = std::max(0L, parser.value(options.fuzzCount).toLong());
  // Two zeros would mean no limit of either kind, a run without an end, so at least one must be
  // above 0.
  if (fuzz.seconds <= 0 && fuzz.count <= 0) {
    std::fprintf(stderr, "audio bench: --fuzz-minutes and --fuzz-count take more than 0\n");
    std::exit(2);
  }
  // Milliseconds times 1000 leave room between runs: one started a millisecond later begins 1000
  // seeds further on. The product fits easily in 64 bits.
  fuzz.firstSeed = parser.isSet(options.fuzzSeed)
                       ? parser.value(options.fuzzSeed).toULongLong()
                       : quint64(QDateTime::currentMSecsSinceEpoch()) * 1000;
  fuzz.caseDir = parser.isSet(options.fuzzOut)
                     ? parser.value(options.fuzzOut)
                     : QStringLiteral(VARNOCK_SOURCE_DIR "/tests/core/audio/falserecords");
  return fuzz;
}

}  // namespace

// Needs the application object to exist already, for its arguments and for the program's
// directory. The plan is settled first, since the paths of the plots depend on what it ended up
// holding.
BenchRun ParseCommandLine(const QCoreApplication &app) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "The audio decoder's accuracy, side by side with multimon-ng and an ideal receiver, "
      "clean and as real passes sound; its speed and memory.\n"
      "The whole run (about 45 minutes of one core's time) draws docs/audio-accuracy.svg."));
  parser.addHelpOption();
  const Options options;
  parser.addOptions({options.clipped, options.quick, options.threads, options.only,
                     options.variants, options.families, options.heldOut, options.snr, options.svg,
                     options.out, options.fuzzMinutes, options.fuzzCount, options.fuzzSeed,
                     options.fuzzOut});
  // Ends the program itself on `--help` or an unknown option, so the code below sees only options
  // that were declared.
  parser.process(app);

  BenchRun run;
  run.plan = planOf(parser, options);
  run.quick = parser.isSet(options.quick);
  run.outDir = parser.isSet(options.out) ? parser.value(options.out)
                                         : QCoreApplication::applicationDirPath();
  // Makes missing parent directories too, and accepts one that already exists. It comes before any
  // path in it is handed out for writing.
  QDir().mkpath(run.outDir);
  run.fuzz = fuzzPlanOf(parser, options);
  // Only the whole run draws the README's plot; any other goes next to its data.
  const bool wholeRun = !run.quick && !parser.isSet(options.snr) && !run.plan.clipped &&
                        !parser.isSet(options.only) && !parser.isSet(options.variants) &&
                        !parser.isSet(options.families) && !run.plan.heldOut;
  // The families draw the README's plot on the whole run, or on one of every family alone.
  const bool allFamilies =
      std::all_of(run.plan.families.begin(), run.plan.families.end(), [](bool on) { return on; });
  // Looks at the families left in the plan, not at whether `--families` was given: naming every
  // one of them still counts. `--variants` alone turns the families off, so such a run fails this
  // test through `allFamilies`.
  const bool familiesRun = !run.quick && !parser.isSet(options.snr) && !run.plan.clipped &&
                           !run.plan.heldOut && allFamilies;
  run.familiesSvgPath = familiesRun
                            ? QStringLiteral(VARNOCK_SOURCE_DIR "/docs/audio-families.svg")
                            : QDir(run.outDir).filePath(QStringLiteral("audio-families.svg"));
  // An explicit `--svg` wins over both defaults. It moves this plot only; the families' path above
  // does not depend on it.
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
  // Says nothing when no family is on, as after `--families none` or `--variants` alone.
  if (std::any_of(plan.families.begin(), plan.families.end(), [](bool on) { return on; })) {
    std::printf("Families of conditions: %d passes of two frames each a point, %s\n",
                plan.familyPasses,
                plan.heldOut ? "HELD OUT from tuning: decide on these only at the end"
                             : "those for tuning (the held-out passes: --held-out)");
  }
}

}  // namespace varnock::bench
