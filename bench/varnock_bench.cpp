// SPDX-License-Identifier: GPL-3.0-or-later
// Varnock's speed and memory, each figure beside the reference it is judged against,
// measured in one run so that the ratios hold on a busy machine. Ends with one table.
#include "app/mainwindow/mainwindow.h"
#include "archive_bench.h"
#include "beaconlog.h"
#include "decoding/decodefield.h"
#include "records/pastetext.h"
#include "records/telemetryline.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QtTest>

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

using varnock::bench::BeaconLine;
using varnock::bench::BeaconLines;

// --- start-up and memory, each in a fresh process -------------------------------------

struct ProbeResult {
  // Seconds from constructing QApplication to the first painted frame. It stays 0 when the probe
  // printed no usable figure.
  double seconds = 0;
  double peakKiB = 0;
};

// Runs the probe program once and turns its single output line, nanoseconds then KiB, into a
// result. An output of "250000000 81920" gives 0.25 seconds and 81920 KiB.
ProbeResult probe(const QStringList &arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Overrides whatever platform the parent environment names, so the child opens its window
  // without a display.
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(VARNOCK_PROBE), arguments);
  process.waitForFinished(30000);
  const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
  return {fields.value(0).toDouble() / 1e9, fields.value(1).toDouble()};
}

// Reports the time the probe measured itself, so launching the process and tearing it down do not
// count. That is why both registrations use manual time.
void startup(benchmark::State &state, const char *kind) {
  for (auto _ : state) state.SetIterationTime(probe({QString::fromLatin1(kind)}).seconds);
}
// The iteration count is fixed because each iteration starts a whole process; left open, the
// library would choose the number of repeats from the measured time.
BENCHMARK_CAPTURE(startup, window, "window")
    ->Name("startup/window")
    ->UseManualTime()
    ->Iterations(15);
BENCHMARK_CAPTURE(startup, floor, "floor")->Name("startup/floor")->UseManualTime()->Iterations(15);

// Keeps the highest peak of all iterations, not their mean. The floor window has no paste area, so
// "paste" adds nothing to it except the probe's short second run of the event loop.
void peakMemory(benchmark::State &state, const char *kind) {
  double peak = 0;
  for (auto _ : state) {
    const ProbeResult result = probe({QString::fromLatin1(kind), QStringLiteral("paste")});
    // Manual timing needs a time for each iteration, even though the figure the table takes from
    // here is the counter.
    state.SetIterationTime(result.seconds);
    peak = std::max(peak, result.peakKiB);
  }
  // printTable looks this counter up by the same text, so the two must change together.
  state.counters["peak_KiB"] = peak;
}
BENCHMARK_CAPTURE(peakMemory, window, "window")
    ->Name("memory/window_after_paste")
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(peakMemory, floor, "floor")->Name("memory/floor")->UseManualTime()->Iterations(3);

// --- the real window, offscreen -------------------------------------------------------

std::unique_ptr<varnock::MainWindow> openWindow() {
  // Returns the window once it is exposed, so that a benchmark's first iteration does not also pay
  // for showing it. A window that does not appear ends the whole run, since no later figure would
  // mean anything.
  auto window = std::make_unique<varnock::MainWindow>();
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) qFatal("the window did not show");
  return window;
}

// Finds the control by its Qt object name. Callers use the pointer without testing it, so the name
// here must stay the one the window gives its paste area.
QPlainTextEdit *pasteArea(varnock::MainWindow &window) {
  return window.findChild<QPlainTextEdit *>(QStringLiteral("Text3"));
}

// Two different passes in turn, so that every paste changes every record.
void pasteHundredLines(benchmark::State &state) {
  auto window = openWindow();
  const QString passes[2] = {BeaconLines(100, QStringLiteral("\n")),
                             BeaconLines(100, QStringLiteral("\n"), 7)};
  int turn = 0;
  for (auto _ : state) {
    // The toggle runs before the lookup, so turn goes 1, 0, 1 and the second text is pasted first.
    pasteArea(*window)->setPlainText(passes[turn ^= 1]);
    QCoreApplication::processEvents();  // the chart lays out and the window repaints
  }
}
BENCHMARK(pasteHundredLines)->Name("paste100/window")->Unit(benchmark::kMillisecond);

// The reference for the window's paste: the same 100 lines scanned, formatted and decoded with no
// widgets. DoNotOptimize keeps the compiler from dropping results that nothing reads.
void pasteHundredLinesCore(benchmark::State &state) {
  const QString text = BeaconLines(100, QStringLiteral("\r\n"));
  for (auto _ : state) {
    const varnock::PasteScan scan = varnock::FindTelemetryLines(text, 100);
    for (const QString &line : scan.telemetryLines) {
      benchmark::DoNotOptimize(varnock::FormatRecordLine(line));
      for (int k = 0; k < varnock::ChannelCount; ++k) {
        benchmark::DoNotOptimize(
            varnock::DecodeField(k, varnock::TelemetryFieldCode(line, k), u'.'));
      }
    }
  }
}
BENCHMARK(pasteHundredLinesCore)->Name("paste100/core")->Unit(benchmark::kMillisecond);

// The largest pastes the window's tests make: 10 MB of which one line in a thousand is
// telemetry, and 100,000 beacon lines of which the window keeps 100. Each is pasted into
// an emptied window, and the core's parse and decode of the same text is the reference.
QString tenMegabytesOfText(const QString &separator) {
  // 5 << 20 is 5,242,880 UTF-16 units, or 10,485,760 bytes. The size is tested before a line is
  // added, so the text can end a little past that.
  QString text;
  text.reserve(5 << 20);
  for (int i = 0; text.size() < (5 << 20); ++i) {  // 5 M UTF-16 units: 10 MB
    text += (i % 1000 == 0 ? BeaconLine(i / 1000) : QString(60, QChar(u'!' + i % 90))) + separator;
  }
  return text;
}

// Gives BeaconLines the one-argument signature that pasteLarge and pasteLargeCore take as a
// function pointer.
QString hundredThousandLines(const QString &separator) { return BeaconLines(100000, separator); }

// The text is built before the loop, so making it is not timed.
void pasteLarge(benchmark::State &state, QString (*text)(const QString &)) {
  auto window = openWindow();
  const QString pasted = text(QStringLiteral("\n"));
  for (auto _ : state) {
    pasteArea(*window)->setPlainText(pasted);
    QCoreApplication::processEvents();
    // Emptying the window is kept out of the figure. The events are processed before the clock
    // resumes, so that work left over from clear() does not fall into the next paste.
    state.PauseTiming();
    pasteArea(*window)->clear();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(pasteLarge, tenMegabytes, tenMegabytesOfText)
    ->Name("paste10MB/window")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pasteLarge, hundredThousand, hundredThousandLines)
    ->Name("paste100000/window")
    ->Unit(benchmark::kMillisecond);

// Scans with the same limit of 100 records that the window keeps, so both sides decode the same
// amount however long the text is. Unlike the 100-line reference, it does not format the lines.
void pasteLargeCore(benchmark::State &state, QString (*text)(const QString &)) {
  const QString pasted = text(QStringLiteral("\r\n"));
  for (auto _ : state) {
    const varnock::PasteScan scan = varnock::FindTelemetryLines(pasted, 100);
    for (const QString &line : scan.telemetryLines) {
      for (int k = 0; k < varnock::ChannelCount; ++k) {
        benchmark::DoNotOptimize(
            varnock::DecodeField(k, varnock::TelemetryFieldCode(line, k), u'.'));
      }
    }
  }
}
BENCHMARK_CAPTURE(pasteLargeCore, tenMegabytes, tenMegabytesOfText)
    ->Name("paste10MB/core")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pasteLargeCore, hundredThousand, hundredThousandLines)
    ->Name("paste100000/core")
    ->Unit(benchmark::kMillisecond);

// A key typed at the end of a paste area that holds 10,000 lines, then taken back.
void keystrokeInLargePasteArea(benchmark::State &state) {
  auto window = openWindow();
  QPlainTextEdit *area = pasteArea(*window);
  area->setPlainText(BeaconLines(10000, QStringLiteral("\n")));
  area->setFocus();
  area->moveCursor(QTextCursor::End);
  // Handles the events from the big paste and the cursor move first, so that the first timed key
  // does not pay for them.
  QCoreApplication::processEvents();
  bool typed = false;
  for (auto _ : state) {
    // Typing and deleting alternate, so the text stays at its starting length or one character
    // over, however many iterations run.
    QTest::keyClick(area, typed ? Qt::Key_Backspace : Qt::Key_X);
    typed = !typed;
    QCoreApplication::processEvents();
  }
}
BENCHMARK(keystrokeInLargePasteArea)->Name("keystroke/10000_lines")->Unit(benchmark::kMillisecond);

// --- varnock-decode on a million lines, against reading them --------------------------

constexpr int MillionLines = 1000000;

// Writes the log on the first call and hands out the same path afterwards. Callers fetch it as an
// argument to runCommand, so writing it happens before any timer starts. dir is declared first
// because the lambda needs it, and it must live as long as the program: its destructor deletes the
// folder.
const QString &millionLineLog() {
  static QTemporaryDir dir;
  static const QString Path = [] {
    const QString file = dir.filePath(QStringLiteral("million.log"));
    QFile log(file);
    log.open(QIODevice::WriteOnly);
    // 1,000,000 / 10,000 gives 100 blocks, so only one block of text is held in memory at a time.
    // The file closes when the lambda returns, which flushes the last lines before a command reads
    // them.
    for (int block = 0; block < MillionLines / 10000; ++block) {
      log.write(BeaconLines(10000, QStringLiteral("\n"), block).toUtf8() + '\n');
    }
    return file;
  }();
  return Path;
}

// Times a command from launch to exit, so process start-up is part of the figure for the decoder
// and for wc alike.
void runCommand(benchmark::State &state, const QString &program, const QStringList &arguments) {
  for (auto _ : state) {
    QProcess process;
    // Output goes to the null device, so the command does not wait for this process to drain a
    // pipe.
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    process.waitForFinished(-1);
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
  }
  // A rate counter is divided by the total measured time, hence the product with the iterations.
  // Three runs of 0.5 s give 3,000,000 / 1.5 = 2,000,000 lines per second.
  state.counters["lines_per_s"] = benchmark::Counter(
      double(MillionLines) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void decodeMillionLines(benchmark::State &state) {
  runCommand(state, QStringLiteral(VARNOCK_DECODE), {"--format", "csv", millionLineLog()});
}
BENCHMARK(decodeMillionLines)
    ->Name("decode1M/varnock-decode_csv")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void countMillionLines(benchmark::State &state) {
  runCommand(state, QStringLiteral("wc"), {"-l", millionLineLog()});
}
BENCHMARK(countMillionLines)
    ->Name("decode1M/wc-l")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// --- varnock-decode following a log ---------------------------------------------------

/// Waits for a whole line of output; false if none came within ten seconds.
bool waitForLine(QProcess &process) {
  // Output may arrive in pieces, so it is gathered until a newline shows up. The ten seconds apply
  // to each wait and start anew with each piece. Anything read after the newline is dropped.
  QByteArray out;
  while (!out.contains('\n')) {
    if (!process.waitForReadyRead(10000)) return false;
    out += process.readAllStandardOutput();
  }
  return true;
}

// A beacon line appended to a log that varnock-decode --follow reads, until its record is
// printed. Each is appended as soon as the last record is out, when the decoder has just
// found the end of the log and waits before it looks again: the longest wait a line can
// have. The first line, while FFmpeg's libraries load, is not counted.
void followLine(benchmark::State &state) {
  // Declared before the log and the process, so it is destroyed after them and the folder goes
  // last.
  QTemporaryDir dir;
  QFile log(dir.filePath(QStringLiteral("live.log")));
  log.open(QIODevice::WriteOnly);
  QProcess process;
  process.start(QStringLiteral(VARNOCK_DECODE),
                {QStringLiteral("--follow"), QStringLiteral("--channel"), QStringLiteral("3"),
                 log.fileName()});
  int line = 0;
  const auto append = [&] {
    log.write(BeaconLine(line++).toUtf8() + '\n');
    // QFile buffers its writes; without the flush the line would stay in this process and the
    // decoder would have nothing to print.
    log.flush();
  };
  append();
  // After an error reported here the loop below runs no iterations, and control goes straight to
  // ending the process.
  if (!process.waitForStarted() || !waitForLine(process)) state.SkipWithError("no record");
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    append();
    if (!waitForLine(process)) {
      state.SkipWithError("no record");
      // SkipWithError marks the run as failed but does not leave the loop by itself.
      break;
    }
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
  }
  // The follower is still reading the log, so it is asked to stop and waited for before the log
  // and its folder go away.
  process.terminate();
  process.waitForFinished();
}
BENCHMARK(followLine)
    ->Name("follow/line_to_record")
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// --- the table ------------------------------------------------------------------------

/// Keeps every result as it is printed, for the table at the end.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  CollectingReporter() : ConsoleReporter(OO_Tabular) {}  // plain text, no colours
  // The key is "startup/window", for example, not "startup/window/iterations:15/manual_time". If a
  // name is reported more than once, the last report stays.
  std::map<std::string, Run> runs;  // by the name given, without the run's suffixes
  void ReportRuns(const std::vector<Run> &reports) override {
    for (const Run &run : reports) runs[run.run_name.function_name] = run;
    ConsoleReporter::ReportRuns(reports);
  }
  // Time per iteration converted from the run's own unit to milliseconds, or 0 if the benchmark
  // did not run. Start-up is reported in nanoseconds: 250,000,000 * 1e3 / 1e9 = 250 ms.
  double milliseconds(const std::string &name) const {
    const auto found = runs.find(name);
    if (found == runs.end()) return 0;
    return found->second.GetAdjustedRealTime() *
           benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
           benchmark::GetTimeUnitMultiplier(found->second.time_unit);
  }
  // Gives 0 both when the benchmark did not run and when it has no such counter; printRow relies
  // on this to recognise a missing figure.
  double counter(const std::string &name, const std::string &counter) const {
    const auto found = runs.find(name);
    if (found == runs.end()) return 0;
    const auto value = found->second.counters.find(counter);
    return value == found->second.counters.end() ? 0 : double(value->second);
  }
};

/// One line of the table; figures left out by a filter are said to be so.
void printRow(const char *figure, const QString &measured, const QString &reference, double ratio,
              const char *target, bool met) {
  // Missing figures arrive as 0, and the ratio exposes them: 0 / 5 is 0, 5 / 0 is infinite and 0 /
  // 0 is not a number. One missing side is therefore enough to print "not run", whatever met says.
  if (!std::isfinite(ratio) || ratio <= 0) {
    std::printf("%-34s %14s\n", figure, "not run");
    return;
  }
  std::printf("%-34s %14s %16s %8.2f  %-18s %s\n", figure, qPrintable(measured),
              qPrintable(reference), ratio, target, met ? "met" : "MISSED");
}

// Looks each figure up by the exact name its benchmark was registered under; a renamed benchmark
// would show as "not run". The heading uses the same column widths as printRow.
void printTable(const CollectingReporter &r) {
  const auto ms = [](double value) { return QStringLiteral("%1 ms").arg(value, 0, 'f', 2); };
  std::printf("\n%-34s %14s %16s %8s  %-18s %s\n", "figure", "measured", "reference", "ratio",
              "target", "");
  const double startup = r.milliseconds("startup/window");
  const double floor = r.milliseconds("startup/floor");
  printRow("1 start-up to first frame", ms(startup), ms(floor) + " floor", startup / floor,
           "<= 1.3 x floor", startup <= 1.3 * floor);
  const double paste = r.milliseconds("paste100/window");
  const double core = r.milliseconds("paste100/core");
  // The target is an absolute time here; the ratio to the core is shown for information and does
  // not decide the verdict.
  printRow("2 paste of 100 lines", ms(paste), ms(core) + " core", paste / core, "< 10 ms",
           paste < 10);
  const double paste10 = r.milliseconds("paste10MB/window");
  const double paste10Core = r.milliseconds("paste10MB/core");
  printRow("  paste of 10 MB, little telemetry", ms(paste10), ms(paste10Core) + " core",
           paste10 / paste10Core, "< 10 s", paste10 < 10000);
  const double paste100k = r.milliseconds("paste100000/window");
  const double paste100kCore = r.milliseconds("paste100000/core");
  printRow("  paste of 100,000 beacon lines", ms(paste100k), ms(paste100kCore) + " core",
           paste100k / paste100kCore, "< 10 s", paste100k < 10000);
  const double keystroke = r.milliseconds("keystroke/10000_lines");
  // 16.67 ms is one frame at 60 frames a second, so a ratio below 1 means the key is handled
  // within a frame.
  printRow("3 keystroke, 10,000 lines", ms(keystroke), QStringLiteral("16.67 ms frame"),
           keystroke / 16.67, "< 16 ms", keystroke < 16);
  const double decode = r.counter("decode1M/varnock-decode_csv", "lines_per_s");
  const double wc = r.counter("decode1M/wc-l", "lines_per_s");
  // These are rates, where more is better, so the ratio is turned round to say how many times
  // slower the decoder is. With wc at 50 M/s and the decoder at 2 M/s it is 25.
  printRow("4 varnock-decode csv, 1M lines", QStringLiteral("%1 M/s").arg(decode / 1e6, 0, 'f', 2),
           QStringLiteral("%1 M/s wc -l").arg(wc / 1e6, 0, 'f', 1), wc / decode, ">= 1 M lines/s",
           decode >= 1e6);
  const double follow = r.milliseconds("follow/line_to_record");
  printRow("  --follow, a line to its record", ms(follow), QStringLiteral("100.00 ms poll"),
           follow / 100, "< 1 s", follow < 1000);
  const double memory = r.counter("memory/window_after_paste", "peak_KiB");
  const double bare = r.counter("memory/floor", "peak_KiB");
  // Both peaks are in KiB, so dividing by 1024 gives MiB.
  printRow("5 peak memory after paste", QStringLiteral("%1 MiB").arg(memory / 1024, 0, 'f', 1),
           QStringLiteral("%1 MiB floor").arg(bare / 1024, 0, 'f', 1), memory / bare,
           "<= 1.2 x floor", memory <= 1.2 * bare);
  // The archive rows get their figures through these two lookups and are printed by the same
  // printRow, so its parameter list has to fit what PrintArchiveRows expects.
  varnock::bench::PrintArchiveRows({[&r](const std::string &name) { return r.milliseconds(name); },
                                    [&r](const std::string &name, const std::string &counter) {
                                      return r.counter(name, counter);
                                    }},
                                   printRow);
}

}  // namespace

int main(int argc, char *argv[]) {
  // Must come before QApplication, which picks its platform plugin while it is constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  // QApplication has by now removed the options it recognises from argc and argv, leaving the rest
  // for the benchmark library.
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The reporter fills up while the benchmarks run, so the table can be printed only afterwards.
  printTable(reporter);
  benchmark::Shutdown();
  return 0;
}
