// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/ear.h"

#include "audio/common/decodertime.h"

#include <algorithm>

namespace varnock::audio {

namespace {
/// The sound the stages that read the keying may look back on: a frame being read keeps
/// its own start on top of it.
constexpr double KeptSeconds = 150;
}  // namespace

Ear::Ear(double windowSum, double windowEnergy, double readableConfidence, long long originSample,
         Sink sink)
    : m_sink(std::move(sink)),
      m_origin(originSample),
      m_tracker(windowSum, windowEnergy),
      m_signal(KeptSeconds),
      m_frames(readableConfidence) {}

void Ear::addSamples(std::span<const float> samples) { m_baseband.addSamples(samples); }

void Ear::addHop(std::span<const float> power) {
  if (auto point = m_tracker.addHop(power)) followTone(*point);
}

void Ear::finish() {
  for (const track::TrackPoint &point : m_tracker.finish()) followTone(point);
  m_mixed.clear();
  m_baseband.finish(m_mixed);
  m_signal.addChunks(m_mixed);
  readKeying(true);
}

void Ear::setListenFrequency(std::optional<double> frequencyHz) {
  m_tracker.setListenFrequency(frequencyHz);
  m_baseband.setListenFrequency(frequencyHz);
}

double Ear::originSeconds() const { return SecondsOfSamples(double(m_origin)); }

void Ear::followTone(const track::TrackPoint &point) {
  m_signal.addTrackPoint(point);
  m_mixed.clear();
  m_baseband.addTrackPoint(point, m_mixed);
  for (const track::Baseband::Retune &retune : m_baseband.takeRetunes()) {
    m_signal.markRetune(retune.fromChunk, retune.toChunk);
  }
  m_signal.addChunks(m_mixed);
  if (m_sink.track) m_sink.track(point, SecondsOfSamples(point.centreSample) + originSeconds());
  readKeying(false);
}

void Ear::readKeying(bool endOfStream) {
  m_units.advance(m_signal);
  if (endOfStream) m_units.finish();
  const track::KeyingTiming timing = m_units.timing();
  const std::vector<keying::KeyingRun> ended = m_runs.advance(m_signal);
  if (timing.unitSeconds) {
    for (const keying::KeyingRun &run : ended) {
      tell(m_reader.add(run, *timing.unitSeconds, timing.wordGapUnits));
    }
    tell(m_reader.look(m_runs.openRun(), *timing.unitSeconds, timing.wordGapUnits));
  }
  for (const frame::HeaderDetection &header : m_headers.advance(m_signal, timing.unitSeconds)) {
    m_frames.takeHeader(header);
  }
  for (const frame::HeardFrame &frame : m_frames.advance(m_signal, endOfStream)) takeFrame(frame);
  keepSound();
}

void Ear::takeFrame(frame::HeardFrame frame) {
  // The speed a frame measured beats the estimate from the keying's timing.
  m_units.useFrameTiming(frame.unitSeconds, frame.wordGapUnits, frame.confidence);
  // The pitch at the frame's middle.
  const auto middle = (long long)ChunksOfSeconds((frame.startSeconds + frame.endSeconds) / 2);
  const track::TrackPoint &point = m_signal.trackAt(middle);
  frame.pitchHz = point.tone ? point.frequencyHz : m_baseband.frequencyHz();
  frame.startSeconds += originSeconds();
  frame.endSeconds += originSeconds();
  if (m_sink.frame) m_sink.frame(frame);
}

/// The one place that decides how much of the mixed-down signal is kept: the last
/// KeptSeconds, and anything a stage may still read.
void Ear::keepSound() {
  double keepFrom = double(m_signal.available()) - ChunksOfSeconds(KeptSeconds);
  keepFrom = std::min({keepFrom, m_frames.firstChunkNeeded(), double(m_runs.firstChunkNeeded()),
                       double(m_units.firstChunkNeeded())});
  if (const auto searched = m_headers.firstChunkNeeded()) {
    keepFrom = std::min(keepFrom, double(*searched));
  }
  if (keepFrom > double(m_signal.firstKept())) m_signal.discardBefore((long long)keepFrom);
  m_frames.forgetBefore(m_signal.firstKept());
}

void Ear::tell(const std::vector<keying::PlainReader::Heard> &heard) {
  if (!m_sink.heard) return;
  for (const keying::PlainReader::Heard &h : heard)
    m_sink.heard(h.character, h.seconds + originSeconds());
}

}  // namespace varnock::audio
