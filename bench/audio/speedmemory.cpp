// SPDX-License-Identifier: GPL-3.0-or-later
#include "speedmemory.h"

#include "audio/cwdecoder.h"
#include "audio/input/recordingreader.h"
#include "audio/input/resampler.h"
#include "beaconsynth.h"
#include "recordingwriter.h"
#include "threadpool.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

namespace varnock::bench {

namespace {

using audio::CwDecoder;
using audio::frame::HeardFrame;

constexpr double Wpm = 15;
constexpr double FileSnrDb = -5;

/// A pass of about `seconds` at `rateHz`, written as a 16-bit WAV. The tone is set low
/// enough that the noise's peaks, which grow with the rate, stay below full scale.
bool writePassRecording(const QString &path, double seconds, double rateHz, quint64 seed) {
  synth::PassSettings settings;
  settings.sampleRateHz = rateHz;
  settings.wpm = Wpm;
  settings.spacing = synth::Spacing::Wide;
  settings.snrDb = FileSnrDb;
  settings.seed = seed;
  std::mt19937_64 random(seed);
  settings.pitchHz = std::uniform_real_distribution<double>(600, 1200)(random);
  const double noisePerTone = std::sqrt(0.5 / std::pow(10.0, FileSnrDb / 10) * (rateHz / 2) / 2500);
  settings.amplitude = 1 / (1 + 6 * noisePerTone);
  // About a minute a frame: one more than enough, then cut to length.
  std::vector<QStringList> codes;
  for (int i = int(seconds / 55) + 2; i > 0; --i) codes.push_back(synth::RandomCodes(random));
  synth::Pass pass = synth::RenderPass(codes, settings);
  pass.samples.resize(std::min(pass.samples.size(), std::size_t(std::llround(seconds * rateHz))));
  QString error;
  if (!synth::WriteRecording(path, pass.samples, rateHz, synth::RecordingFormat::Wav16, 1, error)) {
    std::fprintf(stderr, "audio bench: cannot write %s: %s\n", qPrintable(path), qPrintable(error));
    return false;
  }
  return true;
}

/// Reads a file's blocks into the decoder; its complete records.
int decodeFile(audio::input::RecordingReader &file) {
  int records = 0;
  CwDecoder::Sink sink;
  sink.frame = [&records](const HeardFrame &frame) { records += frame.complete(); };
  CwDecoder decoder(file.info().sampleRateHz, sink);
  std::vector<float> block(8192);
  for (qint64 read; (read = file.read(block)) > 0;) {
    decoder.feed(std::span<const float>(block.data(), std::size_t(read)));
  }
  decoder.finish();
  return records;
}

/// Reads a file's blocks and resamples them to 8 kHz, as the decoder's input stage does.
void readAndResample(audio::input::RecordingReader &file) {
  audio::input::Resampler resampler(file.info().sampleRateHz, CurveRateHz);
  std::vector<float> block(8192);
  std::vector<float> out;
  for (qint64 read; (read = file.read(block)) > 0;) {
    out.clear();
    resampler.process(std::span<const float>(block.data(), std::size_t(read)), out);
  }
  resampler.finish(out);
}

/// Reads the recording block by block and resamples it, and no more; or, with
/// `decodeIt`, decodes it. The best of `repeats`.
Timing timeRecording(const QString &path, bool decodeIt, int repeats) {
  Timing best;
  for (int r = 0; r < repeats; ++r) {
    QString error;
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = ThreadCpuSeconds();
    const std::unique_ptr<audio::input::RecordingReader> file =
        audio::input::RecordingReader::open(path, error);
    if (!file) return {};
    int records = 0;
    if (decodeIt) {
      records = decodeFile(*file);
    } else {
      readAndResample(*file);
    }
    best.cpuSeconds = std::min(best.cpuSeconds, ThreadCpuSeconds() - cpuStart);
    best.wallSeconds = std::min(best.wallSeconds, double(timer.nsecsElapsed()) / 1e9);
    best.records = records;
  }
  return best;
}

ProbeResult probeMemory(const QString &recording) {
  QProcess process;
  process.start(QStringLiteral(VARNOCK_AUDIO_PROBE), {recording});
  if (!process.waitForFinished(-1) || process.exitCode() != 0) return {};
  const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
  if (fields.size() != 3) return {};
  return {true, fields[0].toLongLong(), fields[1].toLong(), fields[2].toLong()};
}

}  // namespace

SpeedResult MeasureSpeed(const Plan &plan) {
  QTemporaryDir temporary;
  SpeedResult result;
  const QString path = temporary.filePath(QStringLiteral("speed-48k.wav"));
  if (writePassRecording(path, plan.speedSeconds, 48000, synth::SweepSeed(7001))) {
    result.readOnly = timeRecording(path, false, plan.speedRepeats);
    result.decode = timeRecording(path, true, plan.speedRepeats);
  }
  return result;
}

MemoryResult MeasureMemory(const Plan &plan) {
  QTemporaryDir temporary;
  const auto measure = [&temporary](double seconds, const char *name) {
    const QString path = temporary.filePath(QString::fromLatin1(name));
    ProbeResult result;
    if (writePassRecording(path, seconds, CurveRateHz, synth::SweepSeed(7002, quint64(seconds)))) {
      result = probeMemory(path);
    }
    QFile::remove(path);
    return result;
  };
  return {measure(plan.shortSeconds, "short.wav"), measure(plan.middleSeconds, "middle.wav"),
          measure(plan.longSeconds, "long.wav")};
}

}  // namespace varnock::bench
