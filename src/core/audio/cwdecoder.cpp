// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/cwdecoder.h"

#include "audio/baseband.h"
#include "audio/decoderlog.h"
#include "audio/keyingreader.h"
#include "audio/resampler.h"
#include "audio/spectrogram.h"
#include "audio/tonetracker.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <list>

Q_LOGGING_CATEGORY(decoderLog, "varnock.decoder", QtWarningMsg)

namespace varnock::audio {

namespace {

/// Silences clicks: stretches whose envelope (the largest sample of the last 1.5 ms)
/// jumps far above the recent level for a few milliseconds at most. A key-down after a
/// long silence also rises far above the level, but stays up: after 4.5 ms of it the
/// level catches up, and nothing of it is silenced.
class ClickBlanker {
 public:
  /// How long the samples are held back while it decides.
  static constexpr int DelaySamples = 48;  // 6 ms at 8 kHz

  void process(std::vector<float> &samples) {
    for (float &x : samples) {
      m_window.push_back(std::abs(x));
      if (m_window.size() > EnvelopeSamples) m_window.pop_front();
      const float envelope = *std::max_element(m_window.begin(), m_window.end());
      const bool loud = m_level > 0 && envelope > Threshold * m_level;
      m_loudRun = loud ? m_loudRun + 1 : 0;
      m_delay.push_back({x, loud});
      if (m_loudRun > Sustained) {
        // A signal, not a click: take its level at once and let it through.
        m_level = envelope / 2;
        for (Sample &s : m_delay) s.loud = false;
        m_loudRun = 0;
      }
      m_level += (std::min(envelope, Threshold * m_level + 1e-9f) - m_level) / 4000;
      // Out comes the sample from the delay's far end, silenced if it was part of a click.
      if (m_delay.size() > std::size_t(DelaySamples)) {
        const Sample out = m_delay.front();
        m_delay.pop_front();
        if (out.loud) m_blankFor = 8;
        x = m_blankFor > 0 ? 0.0f : out.value;
        if (m_blankFor > 0) --m_blankFor;
      } else {
        x = 0;
      }
    }
  }

 private:
  struct Sample {
    float value;
    bool loud;
  };
  static constexpr float Threshold = 6;
  static constexpr std::size_t EnvelopeSamples = 12;
  static constexpr int Sustained = 36;
  std::deque<float> m_window;
  std::deque<Sample> m_delay;
  float m_level = 0;
  int m_loudRun = 0;
  int m_blankFor = 0;
};

/// The gaps a beacon may use: as it is heard (5 and 9 units), and standard Morse.
constexpr std::pair<double, double> GapChoices[] = {{5, 9}, {3, 7}};
/// A new speed estimate this far from the one the header searches use restarts them.
constexpr double UnitTolerance = 0.03;
/// The sound the decoders may look back on.
constexpr double KeptSeconds = 150;
/// The blanker holds the sound back this long; times are told as the input had them.
constexpr double DelaySeconds = double(ClickBlanker::DelaySamples) / DecoderRateHz;

}  // namespace

struct CwDecoder::Pipeline {
  Pipeline(double inputRateHz, Sink sink, Settings settings)
      : sink(std::move(sink)),
        settings(settings),
        inputRateHz(inputRateHz),
        tracker(spectrogram.windowSum(), spectrogram.windowEnergy()),
        baseband(KeptSeconds),
        runs(baseband),
        units(baseband) {
    if (std::abs(inputRateHz - DecoderRateHz) > 1e-6) {
      resampler = std::make_unique<Resampler>(inputRateHz, DecoderRateHz);
    }
  }

  void feed(std::span<const float> samples) {
    fed += (long long)samples.size();
    block.clear();
    if (resampler) {
      resampler->process(samples, block);
    } else {
      block.assign(samples.begin(), samples.end());
    }
    process();
  }

  void finish() {
    block.clear();
    if (resampler) resampler->finish(block);
    process();
    for (const TrackPoint &point : tracker.finish()) takeTrackPoint(point);
    baseband.finish();
    keying(true);
  }

  void process() {
    if (block.empty()) return;
    blanker.process(block);
    baseband.addSamples(block);
    spectrogram.feed(block, [this](std::span<const float> power, long long hop) {
      if (sink.spectrum) showSpectrum(power, hop);
      if (auto point = tracker.addHop(power)) takeTrackPoint(*point);
    });
  }

  void showSpectrum(std::span<const float> power, long long hop) {
    const double fullScale = std::pow(spectrogram.windowSum() / 2, 2);
    spectrumDb.resize(power.size());
    for (std::size_t k = 0; k < power.size(); ++k) {
      spectrumDb[k] = float(10 * std::log10(std::max(double(power[k]), 1e-20) / fullScale));
    }
    const double centre =
        double((hop + 1) * Spectrogram::HopSamples - Spectrogram::WindowSamples / 2);
    sink.spectrum(spectrumDb, centre / DecoderRateHz - DelaySeconds);
  }

  void takeTrackPoint(const TrackPoint &point) {
    baseband.addTrackPoint(point);
    if (sink.status) {
      DecoderStatus status;
      status.seconds = point.centreSample / DecoderRateHz - DelaySeconds;
      status.tone = point.tone;
      status.pitchHz = baseband.frequencyHz();
      if (point.tone && point.toneAmplitudeSquared > 0) {
        status.levelDbfs = 10 * std::log10(4 * point.toneAmplitudeSquared);
        if (point.noiseVariance > 0) {
          status.snrDb = 10 * std::log10(3.2 * point.toneAmplitudeSquared / point.noiseVariance);
        }
      }
      if (const auto unit = frameUnitSeconds ? frameUnitSeconds : units.unitSeconds()) {
        status.wpm = 1.2 / *unit;
      }
      sink.status(status);
    }
    keying(false);
  }

  void keying(bool endOfStream) {
    units.advance();
    if (endOfStream) units.finish();
    const std::optional<double> unit = frameUnitSeconds ? frameUnitSeconds : units.unitSeconds();
    for (const KeyingRun &run : runs.advance()) {
      if (unit) emitHeard(reader.add(run, *unit, wordGapUnits));
    }
    if (unit) emitHeard(reader.look(runs.openRun(), *unit, wordGapUnits));

    // The speed a decoded frame measured beats the estimate from the keying's timing.
    if (unit) {
      const double unitChunks = *unit / Baseband::ChunkSeconds;
      if (searches.empty() ||
          std::abs(searches.front().unitChunks() - unitChunks) > UnitTolerance * unitChunks) {
        // A new search looks through all the sound still kept, so that the frames heard
        // before the speed was known are read too.
        qCDebug(decoderLog, "%.2f s: searching for headers at a unit of %.1f ms from %.2f s",
                double(baseband.available()) * Baseband::ChunkSeconds, *unit * 1000,
                double(baseband.firstKept()) * Baseband::ChunkSeconds);
        searches.clear();
        for (const auto &[charGap, wordGap] : GapChoices) {
          searches.emplace_back(baseband, double(baseband.firstKept()), unitChunks, charGap,
                                wordGap);
        }
      }
    }
    for (HeaderSearch &search : searches) {
      for (const HeaderSearch::Detection &detection : search.advance()) takeHeader(detection);
    }
    for (auto it = frames.begin(); it != frames.end();) {
      if ((*it)->advance(endOfStream)) {
        if (const auto &frame = (*it)->result()) {
          takeFrame(*frame, **it);
        } else {
          qCDebug(decoderLog, "frame from the header at %.2f s: no end found",
                  (*it)->header().startChunk * Baseband::ChunkSeconds);
        }
        it = frames.erase(it);
      } else {
        ++it;
      }
    }
    forgetOldSound();
  }

  void takeHeader(const HeaderSearch::Detection &header) {
    qCDebug(decoderLog, "header at %.2f s: score %.0f of %.0f, lead %.1f, gaps %.0f/%.0f",
            header.startChunk * Baseband::ChunkSeconds, double(header.score),
            double(header.perfectScore), double(header.lead), header.charGapUnits,
            header.wordGapUnits);
    // Inside a frame already read: a ghost of its header, or noise.
    for (const auto &[start, end] : framesRead) {
      if (header.startChunk > start - 4 * header.unitChunks && header.startChunk < end) return;
    }
    for (auto &decoder : frames) {
      const HeaderSearch::Detection &other = decoder->header();
      if (std::abs(other.startChunk - header.startChunk) < 4 * header.unitChunks) {
        if (header.score > other.score) {
          decoder = std::make_unique<FrameDecoder>(baseband, header, settings.readableConfidence);
        }
        return;
      }
    }
    frames.push_back(std::make_unique<FrameDecoder>(baseband, header, settings.readableConfidence));
  }

  void takeFrame(const HeardFrame &frame, const FrameDecoder &decoder) {
    qCDebug(decoderLog, "frame %.2f-%.2f s, confidence %.4f: %s", frame.startSeconds,
            frame.endSeconds, frame.confidence, qPrintable(frame.displayText()));
    framesRead.emplace_back(
        frame.startSeconds / Baseband::ChunkSeconds,
        frame.endSeconds / Baseband::ChunkSeconds - 2 * decoder.header().unitChunks);
    wordGapUnits = frame.wordGapUnits;
    if (frame.confidence > 0.5) frameUnitSeconds = frame.unitSeconds;
    if (sink.frame) {
      HeardFrame told = frame;
      told.startSeconds -= DelaySeconds;
      told.endSeconds -= DelaySeconds;
      sink.frame(told);
    }
  }

  void emitHeard(const std::vector<HeardReader::Heard> &heard) {
    if (!sink.heard) return;
    for (const HeardReader::Heard &h : heard) sink.heard(h.character, h.seconds - DelaySeconds);
  }

  void forgetOldSound() {
    double keepFrom = double(baseband.available()) - KeptSeconds / Baseband::ChunkSeconds;
    for (const auto &decoder : frames) keepFrom = std::min(keepFrom, decoder->firstChunkNeeded());
    // The plain reader looks 40 ms back.
    keepFrom = std::min(keepFrom, double(baseband.available()) - 64);
    if (keepFrom > double(baseband.firstKept())) baseband.discardBefore((long long)keepFrom);
    while (!framesRead.empty() && framesRead.front().second < double(baseband.firstKept())) {
      framesRead.pop_front();
    }
  }

  Sink sink;
  Settings settings;
  double inputRateHz;
  long long fed = 0;
  std::unique_ptr<Resampler> resampler;
  std::vector<float> block;
  std::vector<float> spectrumDb;
  ClickBlanker blanker;
  Spectrogram spectrogram;
  ToneTracker tracker;
  Baseband baseband;
  RunLengths runs;
  UnitEstimator units;
  HeardReader reader;
  double wordGapUnits = 9;
  std::optional<double> frameUnitSeconds;
  std::list<HeaderSearch> searches;
  std::list<std::unique_ptr<FrameDecoder>> frames;
  std::deque<std::pair<double, double>> framesRead;  // chunks, while still kept
};

CwDecoder::CwDecoder(double inputRateHz, Sink sink)
    : CwDecoder(inputRateHz, std::move(sink), Settings()) {}

CwDecoder::CwDecoder(double inputRateHz, Sink sink, Settings settings)
    : m_pipeline(std::make_unique<Pipeline>(inputRateHz, std::move(sink), settings)) {}

CwDecoder::~CwDecoder() = default;

void CwDecoder::feed(std::span<const float> samples) { m_pipeline->feed(samples); }

void CwDecoder::finish() { m_pipeline->finish(); }

void CwDecoder::setListenFrequency(std::optional<double> frequencyHz) {
  m_pipeline->tracker.setListenFrequency(frequencyHz);
}

double CwDecoder::secondsFed() const { return double(m_pipeline->fed) / m_pipeline->inputRateHz; }

}  // namespace varnock::audio
