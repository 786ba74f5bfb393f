// SPDX-License-Identifier: GPL-3.0-or-later
// The archive against its references, measured in the same run:
//   storing 100,000 records of a log with varnock-decode --store, beside decoding it alone;
//   one channel over a year of 1,000,000 records, beside reading the year's rows one by one;
//   the History window's first frame on that year, beside the main window's start-up;
//   the History window's memory on that year, beside the main window's after a paste.
#include "archive_bench.h"

#include "archive/archive.h"
#include "archive/timeline.h"
#include "archivemaker.h"
#include "beaconlog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace varnock::bench {

namespace {

// This is both the size of the log and the count behind the records_per_s counters. The log is
// written in blocks of 10,000, so it has to be a multiple of that: 105,000 would still make ten
// blocks, and the rates would count 5,000 records too many.
constexpr int StoredRecords = 100'000;
constexpr int YearRecords = 1'000'000;

// The folder is made at the first call and shared by the benchmarks here. As a static it lasts
// until the program ends, so the paths handed out below stay valid from one benchmark to the next.
QTemporaryDir &folder() {
  static QTemporaryDir dir;
  return dir;
}

// Written at the first call and reused after that. The QFile closes as the lambda returns, so the
// text has reached the file before a decoder process opens it.
const QString &hundredThousandLineLog() {
  static const QString Path = [] {
    const QString file = folder().filePath(QStringLiteral("hundred-thousand.log"));
    QFile log(file);
    log.open(QIODevice::WriteOnly);
    for (int block = 0; block < StoredRecords / 10000; ++block) {
      log.write(BeaconLines(10000, QStringLiteral("\n"), block * 10000).toUtf8() + '\n');
    }
    return file;
  }();
  return Path;
}

/// A year of a million records, made once a run by the History probe.
const QString &yearArchive() {
  // The probe is a process of its own, and execute() waits for it. The callers ask for this path
  // before their timed loops, so making the year is in none of their times.
  static const QString Path = [] {
    const QString file = folder().filePath(QStringLiteral("year.sqlite"));
    QProcess::execute(QStringLiteral(VARNOCK_HISTORY_PROBE), {QStringLiteral("make"), file});
    return file;
  }();
  return Path;
}

// The wall time of a whole process, its start included. Output goes to the null device, so neither
// a terminal nor a full pipe holds the program up; -1 waits without a limit.
double runSeconds(const QString &program, const QStringList &arguments) {
  QProcess process;
  process.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer timer;
  timer.start();
  process.start(program, arguments);
  process.waitForFinished(-1);
  return double(timer.nsecsElapsed()) / 1e9;
}

void storeLog(benchmark::State &state, bool store) {
  int run = 0;
  for (auto _ : state) {
    QStringList arguments = {QStringLiteral("--format"), QStringLiteral("csv")};
    if (store) {
      // A new file name for each run, so that a run does not store into an archive already holding
      // the same records.
      const QString archive = folder().filePath(QStringLiteral("store-%1.sqlite").arg(++run));
      arguments << QStringLiteral("--store") << QStringLiteral("--archive") << archive;
    }
    // The log's path is an argument, so it is evaluated, and the log written if need be, before
    // runSeconds starts its timer.
    state.SetIterationTime(
        runSeconds(QStringLiteral(VARNOCK_DECODE), arguments << hundredThousandLineLog()));
  }
  // kIsRate divides by the manual time summed over the runs: three runs of 2 s each give 300,000 /
  // 6 = 50,000 records a second, just the target in PrintArchiveRows.
  state.counters["records_per_s"] = benchmark::Counter(
      double(StoredRecords) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(storeLog, store, true)
    ->Name("store100k/varnock-decode_store")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(storeLog, decode, false)
    ->Name("store100k/varnock-decode")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

/// The beacon's supply volts over the whole year, from opening the file to the values.
void readYear(benchmark::State &state) {
  const QString &path = yearArchive();
  const qint64 from = ArchiveLayout().startMs;
  std::size_t records = 0;
  for (auto _ : state) {
    archive::ArchiveProblem problem;
    auto opened = archive::Archive::open(path, archive::Archive::Purpose::Read, problem);
    if (!opened) {
      state.SkipWithError(qPrintable(problem.message()));
      return;
    }
    // The default layout's last pass ends within day 365, so 366 days hold the year with a day to
    // spare. The LL keeps the product in 64 bits, as 31,622,400,000 ms would overflow an int.
    auto read = opened->timeline(from, from + 366LL * 86'400'000, {4});
    const auto &timeline = std::get<archive::Timeline>(read);
    const std::vector<float> values = archive::ChartValues(4, timeline.channels.value(4));
    records = values.size();
    benchmark::DoNotOptimize(values.data());
  }
  state.counters["records"] = double(records);
}
BENCHMARK(readYear)->Name("year1M/channel_from_day_blocks")->Unit(benchmark::kMillisecond);

/// The same year row by row, as a table of records alone would be read.
void scanYear(benchmark::State &state) {
  const QString &path = yearArchive();
  for (auto _ : state) {
    archive::SqliteFailure failure;
    auto db = archive::Database::open(path, archive::Database::Mode::ReadOnly, failure);
    archive::Statement rows = db->prepare("SELECT utc_ms, line FROM record ORDER BY utc_ms");
    qint64 count = 0;
    while (rows.next()) {
      // Both columns are fetched and kept from being optimised away, so the scan pays for the
      // line's text as well as for the time.
      benchmark::DoNotOptimize(rows.integer(0));
      benchmark::DoNotOptimize(rows.text(1));
      ++count;
    }
    state.counters["records"] = double(count);
  }
}
BENCHMARK(scanYear)->Name("year1M/rows_one_by_one")->Unit(benchmark::kMillisecond)->Iterations(3);

/// The History window in a fresh process: first frame, peak memory.
void historyWindow(benchmark::State &state) {
  const QString &path = yearArchive();
  double peak = 0;
  for (auto _ : state) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VARNOCK_HISTORY_PROBE), {QStringLiteral("window"), path});
    process.waitForFinished(60000);
    // The probe prints two fields, the nanoseconds to the first frame and the peak in KiB:
    // "250000000 81920" is 0.25 s and 80 MiB. The times are averaged over the runs, while the
    // highest peak is kept.
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    state.SetIterationTime(fields.value(0).toDouble() / 1e9);
    peak = std::max(peak, fields.value(1).toDouble());
  }
  state.counters["peak_KiB"] = peak;
}
BENCHMARK(historyWindow)
    ->Name("year1M/history_window")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

void PrintArchiveRows(const Figures &r, const PrintRow &printRow) {
  const auto ms = [](double value) { return QStringLiteral("%1 ms").arg(value, 0, 'f', 2); };
  const auto perSecond = [](double value) {
    return QStringLiteral("%1 k/s").arg(value / 1000, 0, 'f', 0);
  };
  // These are rates, so the ratio is reference over measured here, and measured over reference in
  // the rows of times and memory. Either way, above 1 means the archive costs more: 60,000 stored
  // against 120,000 decoded gives 2.
  const double stored = r.counter("store100k/varnock-decode_store", "records_per_s");
  const double decoded = r.counter("store100k/varnock-decode", "records_per_s");
  printRow("6 store 100,000 log records", perSecond(stored), perSecond(decoded) + " decode",
           decoded / stored, ">= 50,000 a second", stored >= 50'000);
  const double read = r.milliseconds("year1M/channel_from_day_blocks");
  const double scan = r.milliseconds("year1M/rows_one_by_one");
  printRow("7 a channel over 1M records", ms(read), ms(scan) + " rows", read / scan, "<= 50 ms",
           read <= 50);
  const double window = r.milliseconds("year1M/history_window");
  const double startup = r.milliseconds("startup/window");
  printRow("8 History, first frame on 1M", ms(window), ms(startup) + " main", window / startup,
           "<= 300 ms", window <= 300);
  const double memory = r.counter("year1M/history_window", "peak_KiB");
  const double main = r.counter("memory/window_after_paste", "peak_KiB");
  printRow("9 History memory on 1M", QStringLiteral("%1 MiB").arg(memory / 1024, 0, 'f', 1),
           QStringLiteral("%1 MiB main").arg(main / 1024, 0, 'f', 1), memory / main,
           "<= 1.5 x main", memory <= 1.5 * main);
}

}  // namespace varnock::bench
