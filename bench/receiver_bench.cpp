// SPDX-License-Identifier: GPL-3.0-or-later
// The receiver window's costs, on synthesised sound through its real decoding path:
// the processor it takes while listening in real time with the waterfall running, how
// soon a frame reaches the paste area after its last element, whether any block of sound
// is lost over half an hour, and how much later a typed code decodes while it listens.
#include "app/mainwindow/mainwindow.h"
#include "app/receiver/receiver_livedecoder.h"
#include "app/receiver/receiverwindow.h"
#include "beaconsynth.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <thread>

using namespace varnock;

namespace {

constexpr double RateHz = 48000;
constexpr std::size_t BlockSamples = 480;  // 10 ms, as a sound card gives them

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

synth::Pass pass(int frames, double wpm, quint64 seed) {
  std::mt19937_64 random(seed);
  std::vector<QStringList> codes;
  for (int i = 0; i < frames; ++i) codes.push_back(synth::RandomCodes(random));
  synth::PassSettings settings;
  settings.sampleRateHz = RateHz;
  settings.wpm = wpm;
  settings.snrDb = 6;
  settings.leadInSeconds = 1;
  settings.leadOutSeconds = 4;  // a frame comes out about two seconds after it ends
  settings.seed = seed;
  return synth::RenderPass(codes, settings);
}

/// Pushes `samples` in 10 ms blocks from a thread of its own, as a capture would, at
/// `speed` times real time (0: as fast as the queue takes them, waiting when it is full).
class Feeder {
 public:
  Feeder(LiveDecoder *live, const std::vector<float> &samples, double speed, int repeats = 1)
      : m_thread([=, this] {
          QElapsedTimer clock;
          clock.start();
          std::size_t pushed = 0;
          for (int r = 0; r < repeats && !m_stop; ++r) {
            for (std::size_t at = 0; at < samples.size() && !m_stop; at += BlockSamples) {
              if (speed > 0) {
                // One wake-up a block, as a sound card delivers its periods: waking
                // more often would count the feeder's own cost as the receiver's.
                const qint64 due = qint64(double(pushed) / RateHz / speed * 1e9);
                const qint64 now = clock.nsecsElapsed();
                if (now < due) std::this_thread::sleep_for(std::chrono::nanoseconds(due - now));
              }
              const auto end = std::min(samples.size(), at + BlockSamples);
              std::vector<float> block(samples.begin() + std::ptrdiff_t(at),
                                       samples.begin() + std::ptrdiff_t(end));
              if (speed > 0) {
                live->push(std::move(block));
              } else {
                while (!live->push(block))
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
              m_pushedAt.store(clock.nsecsElapsed());
              pushed += end - at;
              m_pushedSamples.store(pushed);
            }
          }
          m_done = true;
        }) {}
  ~Feeder() {
    m_stop = true;
    m_thread.join();
  }
  bool done() const { return m_done; }
  std::size_t pushedSamples() const { return m_pushedSamples; }

 private:
  std::atomic<bool> m_stop = false;
  std::atomic<bool> m_done = false;
  std::atomic<std::size_t> m_pushedSamples = 0;
  std::atomic<qint64> m_pushedAt = 0;
  std::thread m_thread;
};

struct Windows {
  MainWindow main;
  ReceiverWindow *receiver = nullptr;
  Windows() {
    main.show();
    main.findChild<QAction *>(QStringLiteral("MnuFileListen"))->trigger();
    receiver = main.findChild<ReceiverWindow *>();
    QApplication::processEvents();
  }
  QPlainTextEdit *pasteArea() { return main.findChild<QPlainTextEdit *>(QStringLiteral("Text3")); }
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// (a) and the wall-clock side of (b): real time, the whole window.
void realTime() {
  Windows windows;
  const synth::Pass sound = pass(1, 25, 3);
  const double seconds = double(sound.samples.size()) / RateHz;
  LiveDecoder *live = windows.receiver->listenWithoutDevice(RateHz);
  int rows = 0;
  QObject::connect(live, &LiveDecoder::updated, live,
                   [&rows](const LiveUpdate &update) { rows += int(update.rows.size()); });
  QElapsedTimer wall;
  double frameWallLatency = -1;
  const double frameEnd = sound.frames.front().endSeconds;
  QObject::connect(windows.pasteArea(), &QPlainTextEdit::textChanged, windows.pasteArea(),
                   [&] { frameWallLatency = wall.nsecsElapsed() / 1e9 - frameEnd; });
  const double cpuBefore = cpuSeconds();
  wall.start();
  {
    Feeder feeder(live, sound.samples, 1.0);
    // The window's own event loop, woken by what the receiver sends it and nothing else
    // but this check five times a second.
    while (!feeder.done()) QTest::qWait(200);
    QTest::qWait(300);
  }
  const double elapsed = wall.nsecsElapsed() / 1e9;
  const double cpu = cpuSeconds() - cpuBefore;
  std::printf("(a) listening in real time, 48 kHz, whole window offscreen\n");
  std::printf("    %.1f s of sound in %.1f s: %.2f s of processor time = %.1f %% of one core\n",
              seconds, elapsed, cpu, 100 * cpu / elapsed);
  std::printf("    waterfall: %d rows = %.1f rows a second\n", rows, rows / elapsed);
  std::printf("(b) frame latency in real time (last element to paste area): %.0f ms\n",
              frameWallLatency * 1000);
  windows.receiver->stopListening();
}

// (b) in stream time, faster than real time: with blocks of each size, when (in seconds
// of sound fed) each frame came out, after its last element ended.
void streamLatency() {
  const synth::Pass sound = pass(3, 20, 5);
  for (const std::size_t block : {std::size_t(480), std::size_t(960)}) {
    Windows windows;
    LiveDecoder *live = windows.receiver->listenWithoutDevice(RateHz);
    std::vector<double> latencies;
    QObject::connect(live, &LiveDecoder::updated, live, [&](const LiveUpdate &update) {
      for (const audio::frame::HeardFrame &frame : update.frames) {
        for (const synth::SentFrame &sent : sound.frames) {
          if (std::abs(sent.startSeconds - frame.startSeconds) < 0.5) {
            latencies.push_back(update.seconds - sent.endSeconds);
          }
        }
      }
    });
    int records = 0;
    QObject::connect(windows.pasteArea(), &QPlainTextEdit::textChanged, windows.pasteArea(),
                     [&records] { ++records; });
    // One block at a time, each taken before the next: the stream time is exact.
    for (std::size_t at = 0; at < sound.samples.size(); at += block) {
      const auto end = std::min(sound.samples.size(), at + block);
      live->push({sound.samples.begin() + std::ptrdiff_t(at),
                  sound.samples.begin() + std::ptrdiff_t(end)});
      while (live->counts().taken < live->counts().pushed) std::this_thread::yield();
      QApplication::processEvents();
    }
    live->finish();
    QTest::qWait(200);
    std::printf("(b) frame latency in stream time, %zu ms blocks: ", block * 1000 / 48000);
    for (double l : latencies) std::printf("%.0f ms  ", l * 1000);
    std::printf("(%d of %zu frames reached the paste area)\n", records, sound.frames.size());
  }
}

// (c) half an hour through the capture queue, 20 times real time.
void noLostBlocks() {
  Windows windows;
  const synth::Pass sound = pass(1, 20, 7);  // about 45 s, played 40 times
  LiveDecoder *live = windows.receiver->listenWithoutDevice(RateHz);
  const int repeats = int(std::ceil(1800 / (double(sound.samples.size()) / RateHz)));
  QElapsedTimer wall;
  wall.start();
  {
    Feeder feeder(live, sound.samples, 20, repeats);
    while (!feeder.done()) QTest::qWait(20);
  }
  const SampleQueue::Counts counts = live->counts();
  live->finish();
  QTest::qWait(500);
  std::printf(
      "(c) %.0f min of sound at 20x real time in %.1f s: %llu blocks pushed, %llu "
      "taken, %llu dropped; %d records\n",
      repeats * double(sound.samples.size()) / RateHz / 60, wall.nsecsElapsed() / 1e9,
      (unsigned long long)counts.pushed, (unsigned long long)counts.taken,
      (unsigned long long)counts.dropped, windows.main.records().recordCount());
}

// (d) a code typed in the main window until its value shows, key events queued as a
// keyboard queues them, with and without listening.
void typing() {
  Windows windows;
  auto *field = windows.main.findChild<QLineEdit *>(QStringLiteral("Text1_8"));
  auto *value = windows.main.findChild<QLineEdit *>(QStringLiteral("Text2_8"));
  field->setFocus();
  auto measure = [&] {
    std::vector<double> samples;
    for (int i = 0; i < 300; ++i) {
      field->clear();
      QTest::qWait(7);  // lets the receiver's updates fall anywhere among the keys
      QElapsedTimer timer;
      timer.start();
      for (const char key : {'A', 'U', 'V'}) {
        const auto k = Qt::Key(Qt::Key_A + (key - 'A'));
        QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, k, Qt::NoModifier,
                                                         QString(QChar::fromLatin1(key))));
        QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyRelease, k, Qt::NoModifier,
                                                         QString(QChar::fromLatin1(key))));
      }
      while (value->text() != QStringLiteral("123")) QCoreApplication::processEvents();
      samples.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(samples.begin(), samples.end());
    return std::pair{median(samples), samples[samples.size() * 95 / 100]};
  };
  const auto idle = measure();
  const synth::Pass sound = pass(2, 20, 9);
  LiveDecoder *live = windows.receiver->listenWithoutDevice(RateHz);
  Feeder feeder(live, sound.samples, 1.0);
  QTest::qWait(1000);
  const auto listening = measure();
  std::printf(
      "(d) typing \"AUV\" until the value shows: median %.3f ms (95th %.3f) idle, "
      "%.3f ms (95th %.3f) while listening\n",
      idle.first, idle.second, listening.first, listening.second);
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // No sound server is needed; none is reached or started.
  qputenv("PULSE_SERVER", "unix:/nonexistent/varnock-no-server");
  QApplication app(argc, argv);
  std::printf("Receiver window\n");
  realTime();
  streamLatency();
  noLostBlocks();
  typing();
  return 0;
}
