// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/earpool.h"

#include "audio/band/spectrogram.h"
#include "audio/common/decoderlog.h"
#include "audio/common/decodertime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varnock::audio {

namespace {
/// A signal found is the one an ear follows when it lies this close to the
/// ear's centre; the centre then moves to it, and so follows a drifting beacon.
constexpr double FollowHz = 50;
/// A keyed signal is a new one when no ear is within this of it: an ear hears
/// within ToneTracker::ListenHalfWidthHz of its centre.
constexpr double CoveredHz = track::ToneTracker::ListenHalfWidthHz;
/// Reports (a second each) a new signal must be found in, with no ear on it,
/// before an ear starts on it: a moment's keying in the noise does not start one, and
/// the first ear has time to settle on the tone it will follow. More than the three
/// seconds a report looks back over: when the listener retunes, the beacon's keying at
/// its old pitch is still found for a report or two after the first ear has followed
/// it to the new one, and must not draw an ear of its own (which would hold the first
/// ear to the new pitch and lose the beacon at the next retune).
constexpr int ReportsToStart = 4;
/// An ear whose signal has not been found for 30 s has lost it for good.
constexpr int ReportsToLeave = 30;
/// An ear on the first ear's tone only reads its frames again, but the first
/// ear may be drawn elsewhere for a moment: it leaves after two frames' time.
constexpr int ReportsCoveredToLeave = 120;
/// How recent the first ear's tone must be to count as where it listens.
constexpr double FirstToneSeconds = 3;
/// Two frames are the same beacon's frame when they overlap by most of their length at
/// nearly the same pitch.
constexpr double SamePitchHz = 60;
constexpr double SameOverlap = 0.5;
constexpr double ToldSeconds = 300;
/// Where another ear hears near a frame's pitch, the frame waits this long for the
/// same frame from it, so that the better reading is the one told. Ears on one tone
/// read the same sound, and end a frame within a fraction of a second of each other.
constexpr double HoldSeconds = 3;

/// Whether `a` is a better reading than `b`: fewer groups unreadable, then surer.
bool Better(const frame::HeardFrame &a, const frame::HeardFrame &b) {
  if (a.unreadableGroups() != b.unreadableGroups()) {
    return a.unreadableGroups() < b.unreadableGroups();
  }
  return a.recordConfidence() > b.recordConfidence();
}
}  // namespace

EarPool::EarPool(double windowSum, double windowEnergy, double readableConfidence, Sink sink)
    : m_windowSum(windowSum),
      m_windowEnergy(windowEnergy),
      m_readableConfidence(readableConfidence),
      m_sink(std::move(sink)),
      m_first(makeEar(0, FirstId)) {}

EarPool::~EarPool() = default;

std::unique_ptr<Ear> EarPool::makeEar(long long originSample, int id) {
  Ear::Sink sink;
  sink.frame = [this, id](const frame::HeardFrame &frame) { takeFrame(frame, id); };
  // Characters and the track come from the ear reading the beacon, and from no other:
  // not from a carrier the first ear follows, nor from a new one catching up.
  sink.heard = [this, id](QChar character, double seconds) {
    if (id == m_readingId && m_sink.heard) m_sink.heard(character, seconds);
  };
  sink.track = [this, id](const track::TrackPoint &point, double seconds) {
    if (id == FirstId && point.tone) {
      m_firstToneHz = point.frequencyHz;
      m_firstToneSeconds = seconds;
    }
    if (id == m_readingId && m_sink.track) m_sink.track(point, seconds);
  };
  return std::make_unique<Ear>(m_windowSum, m_windowEnergy, m_readableConfidence, originSample,
                               std::move(sink));
}

void EarPool::addSamples(std::span<const float> samples) {
  m_first->addSamples(samples);
  for (Extra &extra : m_extras) extra.ear->addSamples(samples);
  const long long start = m_samples;
  m_samples += (long long)samples.size();
  if (m_listen) return;  // no other ear will start
  std::size_t skip = 0;
  if (m_recent.empty()) {
    // The recent sound starts on a whole block, as an ear's count of blocks does.
    m_recentFirst = (start + BlockSamples - 1) / BlockSamples * BlockSamples;
    skip = std::size_t(std::min<long long>(m_recentFirst - start, (long long)samples.size()));
  }
  m_recent.insert(m_recent.end(), samples.begin() + long(skip), samples.end());
  // Up to twice what a new ear needs, so that the sound is moved down only now and
  // then, a whole number of blocks at a time.
  if ((long long)m_recent.size() >= 2 * replaySamples()) {
    const long long drop =
        ((long long)m_recent.size() - replaySamples()) / BlockSamples * BlockSamples;
    m_recent.erase(m_recent.begin(), m_recent.begin() + long(drop));
    m_recentFirst += drop;
  }
}

void EarPool::addHop(std::span<const float> power) {
  m_first->addHop(power);
  for (Extra &extra : m_extras) extra.ear->addHop(power);
  if (m_listen) return;
  if (auto found = m_keyed.addHop(power)) m_found = std::move(found);
}

void EarPool::settle() {
  tellHeld(SecondsOfSamples(double(m_samples)));
  if (!m_found) return;
  const std::vector<band::KeyedSignal> found = std::move(*m_found);
  m_found.reset();
  if (m_listen) return;
  followSignals(found);
  startEars(found);
}

std::optional<double> EarPool::signalNear(const std::vector<band::KeyedSignal> &found,
                                          double centreHz) {
  const auto signal =
      std::min_element(found.begin(), found.end(), [&](const auto &a, const auto &b) {
        return std::abs(a.frequencyHz - centreHz) < std::abs(b.frequencyHz - centreHz);
      });
  if (signal == found.end() || std::abs(signal->frequencyHz - centreHz) > FollowHz) return {};
  return signal->frequencyHz;
}

void EarPool::followSignals(const std::vector<band::KeyedSignal> &found) {
  if (m_firstCentreHz) {
    if (const auto hz = signalNear(found, *m_firstCentreHz)) pinFirst(*hz);
  }
  for (auto extra = m_extras.begin(); extra != m_extras.end();) {
    if (const auto hz = signalNear(found, extra->centreHz)) {
      extra->centreHz = *hz;
      extra->ear->setListenFrequency(extra->centreHz);
      extra->reportsUnseen = 0;
    } else {
      ++extra->reportsUnseen;
    }
    extra->reportsCovered = firstHears(extra->centreHz, FollowHz) ? extra->reportsCovered + 1 : 0;
    if (extra->reportsUnseen >= ReportsToLeave || extra->reportsCovered >= ReportsCoveredToLeave) {
      qCDebug(decoderLog) << "ear at" << extra->centreHz << "Hz leaves at"
                          << SecondsOfSamples(double(m_samples)) << "s:"
                          << (extra->reportsUnseen >= ReportsToLeave ? "its signal has gone"
                                                                     : "the first ear has it");
      extra->ear->finish();
      if (m_readingId == extra->id) m_readingId = FirstId;
      extra = m_extras.erase(extra);
    } else {
      ++extra;
    }
  }
  if (m_extras.empty() && m_firstCentreHz) {
    // Alone again, the first ear listens anywhere.
    m_firstCentreHz.reset();
    m_first->setListenFrequency(std::nullopt);
  }
}

void EarPool::pinFirst(double frequencyHz) {
  m_firstCentreHz = frequencyHz;
  m_first->setListenFrequency(frequencyHz);
}

void EarPool::startEars(const std::vector<band::KeyedSignal> &found) {
  std::vector<Pending> pending;
  for (const band::KeyedSignal &signal : found) {
    const bool followed = firstHears(signal.frequencyHz, CoveredHz) ||
                          std::any_of(m_extras.begin(), m_extras.end(), [&](const Extra &extra) {
                            return std::abs(extra.centreHz - signal.frequencyHz) <= CoveredHz;
                          });
    if (followed) continue;
    const auto before = std::find_if(m_pending.begin(), m_pending.end(), [&](const Pending &p) {
      return std::abs(p.frequencyHz - signal.frequencyHz) <= FollowHz;
    });
    const int reports = before == m_pending.end() ? 1 : before->reports + 1;
    if (reports >= ReportsToStart && int(m_extras.size()) < MostExtraEars) {
      startEar(signal.frequencyHz);
    } else {
      pending.push_back({signal.frequencyHz, reports});
    }
  }
  m_pending = std::move(pending);
}

void EarPool::startEar(double frequencyHz) {
  // With another signal keyed in the band, the first ear would be drawn to it in
  // its own signal's gaps: from now on it keeps to the signal it follows.
  if (!m_firstCentreHz && firstHears(m_firstToneHz, 0)) pinFirst(m_firstToneHz);
  // The last ReplaySeconds, from the start of a block.
  const long long surplus = std::max(0LL, (long long)m_recent.size() - replaySamples());
  const long long skipped = (surplus + BlockSamples - 1) / BlockSamples * BlockSamples;
  const long long origin = m_recentFirst + skipped;
  qCDebug(decoderLog) << "ear starts at" << frequencyHz << "Hz at"
                      << SecondsOfSamples(double(m_samples)) << "s, from"
                      << SecondsOfSamples(double(origin)) << "s";
  Extra extra;
  extra.id = m_nextId++;
  extra.ear = makeEar(origin, extra.id);
  extra.centreHz = frequencyHz;
  extra.ear->setListenFrequency(frequencyHz);
  // The recent sound, and its spectra taken afresh from the ear's start: the same
  // samples and hops as the ears already going had from there.
  const auto recent = std::span<const float>(m_recent).subspan(std::size_t(skipped));
  extra.ear->addSamples(recent);
  band::Spectrogram spectrogram;
  Ear &ear = *extra.ear;
  spectrogram.feed(recent, [&ear](std::span<const float> power, long long) { ear.addHop(power); });
  m_extras.push_back(std::move(extra));
}

bool EarPool::firstHears(double frequencyHz, double withinHz) const {
  if (m_firstCentreHz) return std::abs(*m_firstCentreHz - frequencyHz) <= withinHz;
  const double now = SecondsOfSamples(double(m_samples));
  return now - m_firstToneSeconds <= FirstToneSeconds &&
         std::abs(m_firstToneHz - frequencyHz) <= withinHz;
}

bool EarPool::sameFrame(const frame::HeardFrame &a, double startSeconds, double endSeconds,
                        double pitchHz) {
  const double overlap =
      std::min(a.endSeconds, endSeconds) - std::max(a.startSeconds, startSeconds);
  const double shorter = std::min(a.endSeconds - a.startSeconds, endSeconds - startSeconds);
  return overlap > SameOverlap * shorter && std::abs(a.pitchHz - pitchHz) <= SamePitchHz;
}

void EarPool::takeFrame(const frame::HeardFrame &frame, int ear) {
  // Told already: a record stands, a near miss gives way to a record.
  const bool told = std::any_of(m_told.begin(), m_told.end(), [&](const Told &t) {
    return t.record && sameFrame(frame, t.startSeconds, t.endSeconds, t.pitchHz);
  });
  if (told) return;
  const auto held = std::find_if(m_held.begin(), m_held.end(), [&](const Held &h) {
    return sameFrame(frame, h.frame.startSeconds, h.frame.endSeconds, h.frame.pitchHz);
  });
  if (held != m_held.end()) {
    if (Better(frame, held->frame)) {
      held->frame = frame;
      held->ear = ear;
    }
    return;
  }
  const double now = SecondsOfSamples(double(m_samples));
  m_held.push_back({frame, ear, othersHear(frame.pitchHz, ear) ? now + HoldSeconds : now});
  tellHeld(now);
}

void EarPool::tellHeld(double untilSeconds) {
  for (auto held = m_held.begin(); held != m_held.end();) {
    if (held->tellAt > untilSeconds) {
      ++held;
      continue;
    }
    const frame::HeardFrame frame = held->frame;
    m_readingId = held->ear;
    held = m_held.erase(held);
    while (!m_told.empty() && m_told.front().endSeconds < frame.startSeconds - ToldSeconds) {
      m_told.pop_front();
    }
    m_told.push_back(
        {frame.startSeconds, frame.endSeconds, frame.pitchHz, frame.becomesRecord(false)});
    if (m_sink.frame) m_sink.frame(frame);
  }
}

void EarPool::finish() {
  m_first->finish();
  for (Extra &extra : m_extras) extra.ear->finish();
  tellHeld(std::numeric_limits<double>::infinity());
}

void EarPool::setListenFrequency(std::optional<double> frequencyHz) {
  m_listen = frequencyHz;
  m_firstCentreHz.reset();
  m_first->setListenFrequency(frequencyHz);
  if (!frequencyHz) return;
  // Told where the beacon is: the other ears have nothing more to do.
  for (Extra &extra : m_extras) extra.ear->finish();
  m_extras.clear();
  m_readingId = FirstId;
  m_pending.clear();
  m_recent.clear();
  m_found.reset();
}

bool EarPool::othersHear(double pitchHz, int ear) const {
  constexpr double Reach = track::ToneTracker::ListenHalfWidthHz + SamePitchHz;
  if (ear != FirstId && (m_firstCentreHz ? std::abs(*m_firstCentreHz - pitchHz) <= Reach
                                         : firstHears(pitchHz, Reach))) {
    return true;
  }
  return std::any_of(m_extras.begin(), m_extras.end(), [&](const Extra &extra) {
    return extra.id != ear && std::abs(extra.centreHz - pitchHz) <= Reach;
  });
}

const Ear &EarPool::reading() const {
  for (const Extra &extra : m_extras) {
    if (extra.id == m_readingId) return *extra.ear;
  }
  return *m_first;
}

std::vector<double> EarPool::otherPitchesHz() const {
  std::vector<double> pitches;
  const double now = SecondsOfSamples(double(m_samples));
  if (m_readingId != FirstId && now - m_firstToneSeconds <= FirstToneSeconds) {
    pitches.push_back(m_firstToneHz);
  }
  for (const Extra &extra : m_extras) {
    if (extra.id == m_readingId) continue;
    const double hz = extra.ear->frequencyHz();
    pitches.push_back(hz > 0 ? hz : extra.centreHz);
  }
  return pitches;
}

}  // namespace varnock::audio
