// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Sound that arrives in datagrams, as Gqrx and SDR++ send it over UDP, put back on its
// time line. The datagrams carry no sequence numbers and no times, so what was lost is
// judged from when each arrived and how much sound it held:
//
// Each datagram implies when the stream began: its arrival, less the sound sent before
// and in it. Delay on the way only makes that later, never earlier, so the earliest such
// origin seen is the stream's (allowed to move later by 200 ppm, as a sender's clock may
// run slow against ours). A datagram that was merely held up is followed by others that
// arrive on time; after a loss, every later datagram implies an origin later by the
// sound lost. So each datagram is held a second, and if everything that came after it
// still implies an origin later by more than a few milliseconds, that much sound, in
// whole datagrams, was lost before it: silence of that length takes its place, and
// every later sample keeps its true time.

#include "audio/input/soundtimeline.h"

#include <QtGlobal>

#include <deque>
#include <optional>
#include <vector>

namespace varnock::audio::input {

class DatagramTimeline {
 public:
  /// How long each datagram is held before its sound is handed out, seconds.
  static constexpr double HoldSeconds = 1.0;
  /// A longer pause is the sender stopping, not a loss: the sound after it is timed
  /// afresh, with no silence put in.
  static constexpr double LongestLossSeconds = 60;

  explicit DatagramTimeline(double rateHz);

  /// A datagram's `samples` arrived at `arrivalSeconds` (UTC, seconds since 1970).
  void arrived(std::vector<float> samples, double arrivalSeconds);
  /// Appends to `out` the sound of the datagrams that arrived HoldSeconds or more before
  /// `nowSeconds`, with silence before any where sound was lost.
  void release(double nowSeconds, std::vector<float> &out);
  /// Appends everything still held, at the end of the stream.
  void releaseAll(std::vector<float> &out);

  /// When the sound `seconds` into what was handed out arrived, UTC seconds since 1970;
  /// none before anything was handed out.
  std::optional<double> utcOf(double seconds) const;

  /// Where silence stands in for lost sound, and where the sender paused for long (a
  /// place of no length): no frame heard across either can be trusted.
  const std::vector<LostSound> &lost() const { return m_lost; }
  qint64 datagrams() const { return m_datagrams; }
  /// Datagrams lost, as many as the silence put in holds at the size of those around it.
  qint64 datagramsLost() const { return m_datagramsLost; }
  double secondsLost() const { return double(m_samplesLost) / m_rateHz; }
  double secondsHandedOut() const { return double(m_handedOut) / m_rateHz; }

 private:
  struct Datagram {
    std::vector<float> samples;
    double arrivalSeconds;
  };
  struct Checkpoint {
    qint64 sample;
    double originSeconds;
  };
  void releaseFront(std::vector<float> &out);
  void checkpoint();

  double m_rateHz;
  std::deque<Datagram> m_held;
  std::optional<double> m_origin;  ///< UTC of sample 0 as the earliest datagram implied
  double m_lastArrival = 0;
  qint64 m_handedOut = 0;
  std::vector<Checkpoint> m_checkpoints;
  std::vector<LostSound> m_lost;
  qint64 m_datagrams = 0;
  qint64 m_datagramsLost = 0;
  qint64 m_samplesLost = 0;
};

}  // namespace varnock::audio::input
