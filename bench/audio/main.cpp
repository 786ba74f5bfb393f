// SPDX-License-Identifier: GPL-3.0-or-later
// The audio decoder against the truth of synthesised passes: its accuracy from +10 to
// -12 dB with a steady tone, with drift and with drift and fading, beside a general CW
// decoder (multimon-ng) on the same sound and an ideal receiver's limit; then under what
// real passes add (other signals, retunes, impulses, spin fading, chirp), and each family
// of conditions drawn afresh for every pass against the steady curve; a long stretch
// of noise alone; its speed against just reading and resampling; its memory on a short
// and a long recording. Ends with the curves, one table of every figure against its
// target, and the curves' plot.
//
//   varnock_audio_bench [--quick] [--threads N] [--only LIST] [--variants LIST]
//                       [--families LIST] [--held-out] [--snr LIST] [--clipped]
//                       [--svg FILE] [--out DIR]
//   varnock_audio_bench --fuzz-minutes M | --fuzz-count N [--fuzz-seed N] [--fuzz-out DIR]
//
// The bench knows only what the synthesiser says it sent and what the decoder says it
// heard; it compares the two and nothing else. Its parts, in the order a run goes:
//
//   plan.h         what is run, and the command line that sets it
//   sweep.h        every pass rendered, decoded and scored, and the noise alone, on the
//                  threads of threadpool.h; the decoder fed in blocks as the tests feed
//                  it (tests/support/blockfeeder.h)
//   scoring.h      one pass's frames heard against those sent, into the tally (tally.h),
//                  by the record judge the tests share (tests/support/recordjudge.h)
//   multimon.h     multimon-ng on the steady passes; idealreceiver.h, the limit
//   curvefiles.h   the curve's tables and files; plot.h, its plot
//   speedmemory.h  speed on one thread, memory in fresh processes (memoryprobe.cpp)
//   figures.h      the closing table: each figure's label, measurement and target
//   familyreport.h each family of conditions against the steady curve
//   conditionsfuzz.h  the conditions fuzzer, which keeps each false record as a case
#include "conditionsfuzz.h"
#include "curvefiles.h"
#include "familyreport.h"
#include "figures.h"
#include "multimon.h"
#include "plan.h"
#include "speedmemory.h"
#include "sweep.h"

#include <QCoreApplication>

#include <cstdio>

using namespace varnock::bench;

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("varnock_audio_bench"));
  BenchRun run = ParseCommandLine(app);
  const Plan &plan = run.plan;
  if (run.fuzz) {
    const FuzzResult fuzz = RunConditionsFuzz(*run.fuzz, plan.threads);
    return fuzz.unwritten.isEmpty() ? 0 : 1;
  }
  const QString multimon = FindMultimon(run.plan);

  if (plan.curve) PrintPlan(run);
  std::fflush(stdout);  // before the progress on stderr

  // Accuracy and noise alone share the threads; speed and memory then run alone.
  SweepResult sweep;
  if (plan.curve || plan.noise) sweep = RunSweep(plan, multimon);
  CurveFiles files;
  if (plan.curve) files = WriteCurve(plan, sweep, run.outDir, run.svgPath);
  for (const QString &line : sweep.noiseRecords) std::printf("%s\n", qPrintable(line));

  const SpeedResult speed = plan.speed ? MeasureSpeed(plan) : SpeedResult{};
  const MemoryResult memory = plan.memory ? MeasureMemory(plan) : MemoryResult{};

  PrintFigures({plan, sweep, speed, memory});
  if (plan.curve) ReportFamilies(plan, sweep, run.outDir, run.familiesSvgPath);
  if (plan.curve) PrintSweepSummary(plan, sweep, files);
  return 0;
}
