// SPDX-License-Identifier: GPL-3.0-or-later
#include "conditionsfuzz.h"

#include "blockfeeder.h"
#include "conditioncase.h"
#include "families.h"
#include "recordjudge.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QSaveFile>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace varnock::bench {

namespace {

using audio::frame::HeardFrame;

/// What one pass gave: its records, and a description of each false one.
struct Trial {
  int frames = 0;
  int records = 0;
  // One text for each false record. A pass may hold several, though FuzzResult counts that pass
  // once.
  QStringList falseRecords;
};

// Renders the drawn pass, decodes its sound in blocks and compares what became a record with the
// frames sent. Its state is in locals, so the threads call it without taking the lock.
Trial decodeAndJudge(const synth::FamilyPass &drawn) {
  const synth::Pass pass = synth::RenderPass(drawn.made.codes, drawn.made.settings);
  Trial trial;
  trial.frames = int(pass.frames.size());
  for (const HeardFrame &frame : testing::DecodeInBlocks(pass.samples, synth::SweepRateHz)) {
    if (!testing::BecomesRecord(frame)) continue;
    ++trial.records;
    const testing::RecordJudgement judgement = testing::JudgeRecord(pass.frames, frame);
    if (!judgement.isFalse()) continue;
    trial.falseRecords << testing::DescribeFalseRecord(pass.frames, frame, judgement);
  }
  return trial;
}

/// Keeps a case as `fuzz-SEED.case`; says why not if it could not.
QString keep(const QString &dir, quint64 seed, const synth::FamilyPass &drawn, const Trial &trial,
             QString &path) {
  if (!QDir().mkpath(dir)) return QStringLiteral("cannot make %1").arg(dir);
  synth::ConditionCase kept{drawn.made, {}};
  // The last arg() call fills %4 and %5 in one go, so a percent sign and digit in the shape is not
  // taken for a placeholder.
  kept.note = QStringLiteral("The conditions fuzzer, seed %1, %2, at %3 dB SNR:\n%4\n%5")
                  .arg(seed)
                  .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate))
                  .arg(*drawn.made.settings.snrDb)
                  .arg(drawn.shape, trial.falseRecords.join(u'\n'));
  // Named by the seed alone, so running a seed again into the same folder replaces its case.
  path = QDir(dir).filePath(QStringLiteral("fuzz-%1.case").arg(seed));
  // QSaveFile writes to a temporary file and renames it in commit(), so a failed write leaves no
  // half case behind.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return file.errorString();
  file.write(synth::WriteConditionCase(kept).toUtf8());
  return file.commit() ? QString() : file.errorString();
}

}  // namespace

FuzzResult RunConditionsFuzz(const FuzzPlan &fuzz, int threads) {
  std::printf(
      "Conditions fuzzer: seeds from %llu, %s%s, %d threads; cases into %s\n",
      static_cast<unsigned long long>(fuzz.firstSeed),
      fuzz.seconds > 0 ? qPrintable(QStringLiteral("%1 min").arg(fuzz.seconds / 60)) : "",
      fuzz.count > 0 ? qPrintable(QStringLiteral(" at most %1 passes").arg(fuzz.count)) : "",
      threads, qPrintable(fuzz.caseDir));
  std::fflush(stdout);
  FuzzResult result;
  std::mutex lock;
  std::atomic<long> next{0};
  QElapsedTimer timer;
  timer.start();
  // Asked before a pass begins, so a pass under way when the time runs out is still finished and
  // counted. Zero or less means no time limit; with count at zero as well, the threads never stop.
  const auto timeLeft = [&] {
    return fuzz.seconds <= 0 || double(timer.elapsed()) / 1000 < fuzz.seconds;
  };
  const auto work = [&] {
    while (timeLeft()) {
      // The shared counter hands each index to one thread. With firstSeed 1000 and count 3,
      // indexes 0 to 2 give seeds 1000 to 1002, and a thread that draws 3 stops.
      const long i = next++;
      if (fuzz.count > 0 && i >= fuzz.count) break;
      const quint64 seed = fuzz.firstSeed + quint64(i);
      const synth::FamilyPass drawn = synth::MakeFuzzPass(seed);
      const Trial trial = decodeAndJudge(drawn);
      QString path, error;
      // Written before the lock is taken, so a slow disk does not hold up the other threads; each
      // seed has its own file.
      if (!trial.falseRecords.isEmpty()) error = keep(fuzz.caseDir, seed, drawn, trial, path);
      // Guards the totals and lists, and keeps the lines of one report together on the terminal.
      const std::lock_guard<std::mutex> guard(lock);
      ++result.passes;
      result.frames += trial.frames;
      result.records += trial.records;
      if (trial.falseRecords.isEmpty()) continue;
      ++result.falseRecords;
      std::printf("false record, seed %llu, %+.1f dB, %s: %s\n",
                  static_cast<unsigned long long>(seed), *drawn.made.settings.snrDb,
                  qPrintable(drawn.shape),
                  qPrintable(trial.falseRecords.join(QStringLiteral("; "))));
      if (error.isEmpty()) {
        result.kept << path;
        std::printf("  kept as %s\n", qPrintable(path));
      } else {
        result.unwritten << QStringLiteral("seed %1: %2").arg(seed).arg(error);
        std::fprintf(stderr, "audio bench: the case of seed %llu could not be kept: %s\n",
                     static_cast<unsigned long long>(seed), qPrintable(error));
      }
      std::fflush(stdout);
    }
  };
  std::vector<std::thread> others;
  // Counts from 1 because the calling thread works too: with 4 threads, three are started here.
  for (int t = 1; t < threads; ++t) others.emplace_back(work);
  work();
  // The joins have to come before result is read without the lock, and before the locals that work
  // captures go out of scope.
  for (std::thread &thread : others) thread.join();
  result.wallSeconds = double(timer.elapsed()) / 1000;
  std::printf(
      "Conditions fuzzer: %ld passes (%ld frames, %ld records) in %.0f s; %ld with a false "
      "record, %lld kept%s\n",
      result.passes, result.frames, result.records, result.wallSeconds, result.falseRecords,
      static_cast<long long>(result.kept.size()),
      result.unwritten.isEmpty()
          ? ""
          : qPrintable(QStringLiteral(", %1 NOT KEPT").arg(result.unwritten.size())));
  return result;
}

}  // namespace varnock::bench
