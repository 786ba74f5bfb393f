// SPDX-License-Identifier: GPL-3.0-or-later
#include "speedmemory.h"

#include "audio/cwdecoder.h"
#include "audio/input/recordingreader.h"
#include "audio/input/resampler.h"
#include "audio/recordingdecoder.h"
#include "beaconsynth.h"
#include "iqpass.h"
#include "recordingwriter.h"
#include "sweeppasses.h"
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

/// The pass the I/Q speed is measured on, the beacon about the highest point of the
/// sweep's orbit, as an SDR records it at `rateHz` (16-bit, as SDR# and SatDump write),
/// or, at a rate of 0, as sound: a 48 kHz WAV of the same keying and SNR.
bool writeIqSpeedPass(const QString &base, double seconds, double rateHz, QDateTime &start) {
  synth::PassSettings settings;
  settings.sampleRateHz = 8000;  // only its keying is wanted for the band
  settings.wpm = Wpm;
  settings.snrDb = FileSnrDb;
  settings.seed = synth::SweepSeed(7003);
  std::mt19937_64 random(settings.seed);
  std::vector<QStringList> codes;
  for (int i = int(seconds / 55) + 2; i > 0; --i) codes.push_back(synth::RandomCodes(random));
  synth::SweepPass made = synth::MakeSweepPass(synth::SweepVariant::IqDoppler, FileSnrDb, 0, 1);
  start = made.iq->start;
  QString error;
  if (rateHz == 0) {
    settings.sampleRateHz = 48000;
    const double noisePerTone = std::sqrt(0.5 / std::pow(10.0, FileSnrDb / 10) * 24000 / 2500);
    settings.amplitude = 1 / (1 + 6 * noisePerTone);
    synth::Pass pass = synth::RenderPass(codes, settings);
    pass.samples.resize(std::min(pass.samples.size(), std::size_t(std::llround(seconds * 48000))));
    return synth::WriteRecording(base + QStringLiteral(".wav"), pass.samples, 48000,
                                 synth::RecordingFormat::Wav16, 1, error);
  }
  const synth::Pass pass = synth::RenderPass(codes, settings);
  synth::IqSettings iq;
  iq.rateHz = rateHz;
  iq.seconds = seconds;
  iq.snrDb = FileSnrDb;
  iq.seed = settings.seed;
  // The noise's peaks, which grow with the rate, stay within 16 bits.
  const double noisePerTone = std::sqrt(rateHz / 2500 / std::pow(10.0, FileSnrDb / 10));
  iq.amplitude = 1 / (1 + 6 * noisePerTone);
  const auto doppler = synth::PassDoppler(synth::SweepTracker(), start, 435.790e6);
  iq.frequencyHz = [&](double t) { return doppler(t) - made.iq->centreOffsetHz; };
  if (!synth::WriteSigmf(base, synth::RenderIq(pass.elements, iq), rateHz,
                         435.790e6 + made.iq->centreOffsetHz, start, QStringLiteral("ci16_le"),
                         error)) {
    std::fprintf(stderr, "audio bench: cannot write %s: %s\n", qPrintable(base), qPrintable(error));
    return false;
  }
  return true;
}

/// Decodes the I/Q recording at `path` as varnock-decode does, with the sweep's orbit's
/// Doppler or without; the best of `repeats`.
Timing timeIqRecording(const QString &path, bool doppler, int repeats) {
  Timing best;
  for (int r = 0; r < repeats; ++r) {
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = ThreadCpuSeconds();
    audio::RecordingSettings settings;
    if (doppler) {
      settings.dopplerHz = [](double utc) {
        return synth::SweepTracker().dopplerHz(utc, 435.790e6);
      };
    }
    int records = 0;
    audio::RecordingSink sink;
    sink.record = [&records](const QString &, const FromSound &) { ++records; };
    sink.nearMiss = [](const audio::frame::HeardFrame &, const QString &) {};
    if (const auto failure = audio::DecodeRecording(path, settings, sink)) {
      std::fprintf(stderr, "audio bench: %s: %s\n", qPrintable(path), qPrintable(*failure));
      return {};
    }
    best.cpuSeconds = std::min(best.cpuSeconds, ThreadCpuSeconds() - cpuStart);
    best.wallSeconds = std::min(best.wallSeconds, double(timer.nsecsElapsed()) / 1e9);
    best.records = records;
  }
  return best;
}

/// The same pass as I/Q at 48, 96 and 250 kHz, with and without the Doppler, and as sound.
void measureIqSpeed(const Plan &plan, SpeedResult &result) {
  QTemporaryDir temporary;
  QDateTime start;
  const QString sound = temporary.filePath(QStringLiteral("iq-as-sound"));
  if (writeIqSpeedPass(sound, plan.iqSpeedSeconds, 0, start)) {
    result.iqAsSound = timeRecording(sound + QStringLiteral(".wav"), true, plan.speedRepeats);
  }
  for (const double rateHz : {48000.0, 96000.0, 250000.0}) {
    const QString base = temporary.filePath(QStringLiteral("iq-%1").arg(rateHz, 0, 'f', 0));
    IqTiming timing{rateHz, {}, {}};
    if (writeIqSpeedPass(base, plan.iqSpeedSeconds, rateHz, start)) {
      const QString meta = base + QStringLiteral(".sigmf-meta");
      timing.doppler = timeIqRecording(meta, true, plan.speedRepeats);
      timing.searched = timeIqRecording(meta, false, plan.speedRepeats);
    }
    QFile::remove(base + QStringLiteral(".sigmf-data"));
    result.iq.push_back(timing);
  }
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
  measureIqSpeed(plan, result);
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
