// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/cwdecoder.h"

#include "audio/band/clickblanker.h"
#include "audio/band/spectrogram.h"
#include "audio/common/decoderlog.h"
#include "audio/common/decodertime.h"
#include "audio/earpool.h"
#include "audio/input/resampler.h"

#include <algorithm>
#include <cmath>
#include <vector>

Q_LOGGING_CATEGORY(decoderLog, "varnock.decoder", QtWarningMsg)

namespace varnock::audio {

namespace {
/// The blanker holds the sound back; times are told as the input had them.
constexpr double DelaySeconds = band::ClickBlanker::DelaySeconds;
/// The bandwidth the SNR is told in.
constexpr double SnrBandwidthHz = 2500;
}  // namespace

// The stages in the order the sound goes:
//
//   input ─ Resampler ─ ClickBlanker ─┬─ Spectrogram ─┬─ KeyedSignals ─┐ where to listen
//                                     │     spectra    │                 │
//                                     └──── sound ─────┴─ EarPool ◄──────┘
//                                                        Ear × 1..4
//                                                          │ characters, frames
//
// Each Ear follows one tone and reads it (ear.h has its stages).
struct CwDecoder::Chain {
  Chain(double inputRateHz, Sink sink, Settings settings)
      : sink(std::move(sink)),
        inputRateHz(inputRateHz),
        ears(spectrogram.windowSum(), spectrogram.windowEnergy(), settings.readableConfidence,
             poolSink()) {
    if (std::abs(inputRateHz - DecoderRateHz) > 1e-6) {
      resampler = std::make_unique<input::Resampler>(inputRateHz, DecoderRateHz);
    }
  }

  EarPool::Sink poolSink() {
    EarPool::Sink out;
    if (sink.heard) {
      out.heard = [this](QChar character, double seconds) {
        sink.heard(character, seconds - DelaySeconds);
      };
    }
    out.frame = [this](const frame::HeardFrame &frame) {
      if (!sink.frame) return;
      frame::HeardFrame told = frame;
      told.startSeconds -= DelaySeconds;
      told.endSeconds -= DelaySeconds;
      sink.frame(told);
    };
    out.track = [this](const track::TrackPoint &point, double seconds) {
      if (sink.status) sink.status(statusAt(point, seconds));
    };
    return out;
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
    ears.finish();
  }

  /// The sound at 8 kHz: blanked, then to the ears and into the spectrogram, whose
  /// spectra follow it to the ears.
  void hear() {
    if (sound.empty()) return;
    blanker.process(sound);
    ears.addSamples(sound);
    spectrogram.feed(sound, [this](std::span<const float> power, long long hop) {
      if (sink.spectrum) showSpectrum(power, hop);
      ears.addHop(power);
    });
    ears.settle();
  }

  void showSpectrum(std::span<const float> power, long long hop) {
    spectrogram.toDbFullScale(power, spectrumDb);
    sink.spectrum(spectrumDb, SecondsOfSamples(double(HopCentreSample(hop))) - DelaySeconds);
  }

  DecoderStatus statusAt(const track::TrackPoint &point, double seconds) const {
    const Ear &reading = ears.reading();
    DecoderStatus status;
    status.seconds = seconds - DelaySeconds;
    status.tone = point.tone;
    status.pitchHz = reading.frequencyHz();
    if (point.tone && point.toneAmplitudeSquared > 0) {
      // The mixed-down amplitude is half the tone's.
      status.levelDbfs = 10 * std::log10(4 * point.toneAmplitudeSquared);
      if (point.noiseVariance > 0) {
        constexpr double Bandwidths = double(DecoderRateHz) / SnrBandwidthHz;
        status.snrDb =
            10 * std::log10(Bandwidths * point.toneAmplitudeSquared / point.noiseVariance);
      }
    }
    if (const auto unit = reading.unitSeconds()) status.wpm = WpmOfUnit(*unit);
    status.otherPitchesHz = ears.otherPitchesHz();
    return status;
  }

  Sink sink;
  double inputRateHz;
  long long fed = 0;
  std::vector<float> sound;  // the block at 8 kHz
  std::vector<float> spectrumDb;

  // The stages, in the order the sound goes.
  std::unique_ptr<input::Resampler> resampler;  // none when the input is at 8 kHz already
  band::ClickBlanker blanker;
  band::Spectrogram spectrogram;
  EarPool ears;
};

CwDecoder::CwDecoder(double inputRateHz, Sink sink)
    : CwDecoder(inputRateHz, std::move(sink), Settings()) {}

CwDecoder::CwDecoder(double inputRateHz, Sink sink, Settings settings)
    : m_chain(std::make_unique<Chain>(inputRateHz, std::move(sink), settings)) {}

CwDecoder::~CwDecoder() = default;

void CwDecoder::feed(std::span<const float> samples) { m_chain->feed(samples); }

void CwDecoder::finish() { m_chain->finish(); }

void CwDecoder::setListenFrequency(std::optional<double> frequencyHz) {
  m_chain->ears.setListenFrequency(frequencyHz);
}

double CwDecoder::secondsFed() const { return double(m_chain->fed) / m_chain->inputRateHz; }

}  // namespace varnock::audio
