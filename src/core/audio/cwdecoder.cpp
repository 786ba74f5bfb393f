// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/cwdecoder.h"

#include "audio/baseband.h"
#include "audio/clickblanker.h"
#include "audio/decoderlog.h"
#include "audio/decodertime.h"
#include "audio/framereader.h"
#include "audio/headerfinder.h"
#include "audio/mixedsignal.h"
#include "audio/plainreader.h"
#include "audio/resampler.h"
#include "audio/runlengths.h"
#include "audio/spectrogram.h"
#include "audio/tonetracker.h"
#include "audio/unitestimator.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

Q_LOGGING_CATEGORY(decoderLog, "varnock.decoder", QtWarningMsg)

namespace varnock::audio {

namespace {
/// The sound the stages that read the keying may look back on: a frame being read keeps
/// its own start on top of it.
constexpr double KeptSeconds = 150;
/// The blanker holds the sound back; times are told as the input had them.
constexpr double DelaySeconds = ClickBlanker::DelaySeconds;
/// The bandwidth the SNR is told in.
constexpr double SnrBandwidthHz = 2500;
}  // namespace

// The stages in the order the sound goes:
//
//   input ─ Resampler ─ ClickBlanker ─┬─ Spectrogram ─ ToneTracker ──┐ track points
//                                     └─ Baseband ◄──────────────────┘
//                                           │ mixed-down chunks
//                                       MixedSignal ─┬─ RunLengths ─ PlainReader ─ characters
//                                                    ├─ UnitEstimator ─┐ unit
//                                                    └─ HeaderFinder ◄─┘ ─ FrameReader ─ frames
//
// A frame read steers the speed (UnitEstimator::useFrameTiming), and what MixedSignal
// keeps is decided here (keepSound), from what each stage still needs.
struct CwDecoder::Chain {
  Chain(double inputRateHz, Sink sink, Settings settings)
      : sink(std::move(sink)),
        inputRateHz(inputRateHz),
        tracker(spectrogram.windowSum(), spectrogram.windowEnergy()),
        signal(KeptSeconds),
        frames(settings.readableConfidence) {
    if (std::abs(inputRateHz - DecoderRateHz) > 1e-6) {
      resampler = std::make_unique<Resampler>(inputRateHz, DecoderRateHz);
    }
  }

  void feed(std::span<const float> samples) {
    fed += (long long)samples.size();
    sound.clear();
    if (resampler) {
      resampler->process(samples, sound);
    } else {
      sound.assign(samples.begin(), samples.end());
    }
    hear();
  }

  void finish() {
    sound.clear();
    if (resampler) resampler->finish(sound);
    hear();
    for (const TrackPoint &point : tracker.finish()) followTone(point);
    mixed.clear();
    baseband.finish(mixed);
    signal.addChunks(mixed);
    readKeying(true);
  }

  /// The sound at 8 kHz: blanked, then into the spectrogram and, waiting for the track,
  /// into the baseband.
  void hear() {
    if (sound.empty()) return;
    blanker.process(sound);
    baseband.addSamples(sound);
    spectrogram.feed(sound, [this](std::span<const float> power, long long hop) {
      if (sink.spectrum) showSpectrum(power, hop);
      if (auto point = tracker.addHop(power)) followTone(*point);
    });
  }

  /// A block of the track: the baseband mixes down to it, and the keying is read on.
  void followTone(const TrackPoint &point) {
    signal.addTrackPoint(point);
    mixed.clear();
    baseband.addTrackPoint(point, mixed);
    signal.addChunks(mixed);
    if (sink.status) sink.status(statusAt(point));
    readKeying(false);
  }

  void readKeying(bool endOfStream) {
    units.advance(signal);
    if (endOfStream) units.finish();
    const KeyingTiming timing = units.timing();
    const std::vector<KeyingRun> ended = runs.advance(signal);
    if (timing.unitSeconds) {
      for (const KeyingRun &run : ended) {
        tell(reader.add(run, *timing.unitSeconds, timing.wordGapUnits));
      }
      tell(reader.look(runs.openRun(), *timing.unitSeconds, timing.wordGapUnits));
    }
    for (const HeaderDetection &header : headers.advance(signal, timing.unitSeconds)) {
      frames.takeHeader(header);
    }
    for (const HeardFrame &frame : frames.advance(signal, endOfStream)) takeFrame(frame);
    keepSound();
  }

  void takeFrame(const HeardFrame &frame) {
    // The speed a frame measured beats the estimate from the keying's timing.
    units.useFrameTiming(frame.unitSeconds, frame.wordGapUnits, frame.confidence);
    if (sink.frame) {
      HeardFrame told = frame;
      told.startSeconds -= DelaySeconds;
      told.endSeconds -= DelaySeconds;
      sink.frame(told);
    }
  }

  /// The one place that decides how much of the mixed-down signal is kept: the last
  /// KeptSeconds, and anything a stage may still read.
  void keepSound() {
    double keepFrom = double(signal.available()) - ChunksOfSeconds(KeptSeconds);
    keepFrom = std::min({keepFrom, frames.firstChunkNeeded(), double(runs.firstChunkNeeded()),
                         double(units.firstChunkNeeded())});
    if (const auto searched = headers.firstChunkNeeded()) {
      keepFrom = std::min(keepFrom, double(*searched));
    }
    if (keepFrom > double(signal.firstKept())) signal.discardBefore((long long)keepFrom);
    frames.forgetBefore(signal.firstKept());
  }

  void tell(const std::vector<PlainReader::Heard> &heard) {
    if (!sink.heard) return;
    for (const PlainReader::Heard &h : heard) sink.heard(h.character, h.seconds - DelaySeconds);
  }

  void showSpectrum(std::span<const float> power, long long hop) {
    spectrogram.toDbFullScale(power, spectrumDb);
    sink.spectrum(spectrumDb, SecondsOfSamples(double(HopCentreSample(hop))) - DelaySeconds);
  }

  DecoderStatus statusAt(const TrackPoint &point) const {
    DecoderStatus status;
    status.seconds = SecondsOfSamples(point.centreSample) - DelaySeconds;
    status.tone = point.tone;
    status.pitchHz = baseband.frequencyHz();
    if (point.tone && point.toneAmplitudeSquared > 0) {
      // The mixed-down amplitude is half the tone's.
      status.levelDbfs = 10 * std::log10(4 * point.toneAmplitudeSquared);
      if (point.noiseVariance > 0) {
        constexpr double Bandwidths = double(DecoderRateHz) / SnrBandwidthHz;
        status.snrDb =
            10 * std::log10(Bandwidths * point.toneAmplitudeSquared / point.noiseVariance);
      }
    }
    if (const auto unit = units.timing().unitSeconds) status.wpm = WpmOfUnit(*unit);
    return status;
  }

  Sink sink;
  double inputRateHz;
  long long fed = 0;
  std::vector<float> sound;                 // the block at 8 kHz
  std::vector<std::complex<double>> mixed;  // the chunks the baseband hands on
  std::vector<float> spectrumDb;

  // The stages, in the order the sound goes.
  std::unique_ptr<Resampler> resampler;  // none when the input is at 8 kHz already
  ClickBlanker blanker;
  Spectrogram spectrogram;
  ToneTracker tracker;
  Baseband baseband;
  MixedSignal signal;
  UnitEstimator units;
  RunLengths runs;
  PlainReader reader;
  HeaderFinder headers;
  FrameReader frames;
};

CwDecoder::CwDecoder(double inputRateHz, Sink sink)
    : CwDecoder(inputRateHz, std::move(sink), Settings()) {}

CwDecoder::CwDecoder(double inputRateHz, Sink sink, Settings settings)
    : m_chain(std::make_unique<Chain>(inputRateHz, std::move(sink), settings)) {}

CwDecoder::~CwDecoder() = default;

void CwDecoder::feed(std::span<const float> samples) { m_chain->feed(samples); }

void CwDecoder::finish() { m_chain->finish(); }

void CwDecoder::setListenFrequency(std::optional<double> frequencyHz) {
  m_chain->tracker.setListenFrequency(frequencyHz);
  m_chain->baseband.setListenFrequency(frequencyHz);
}

double CwDecoder::secondsFed() const { return double(m_chain->fed) / m_chain->inputRateHz; }

}  // namespace varnock::audio
