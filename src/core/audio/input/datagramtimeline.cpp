// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/input/datagramtimeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varnock::audio::input {

namespace {

/// How much later than ours a sender's clock may run, and the origin with it.
constexpr double SlowClock = 200e-6;
/// A loss is said from this much on: less than one datagram of the senders we know
/// (Gqrx's 736 samples are 15 ms at 48 kHz, SDR++'s 800 are 17 ms), more than the
/// wobble of arrivals that the hold smooths away.
constexpr double LeastLossSeconds = 0.010;
/// The origin is written down when it has moved by this much.
constexpr double CheckpointSeconds = 0.0001;

}  // namespace

DatagramTimeline::DatagramTimeline(double rateHz) : m_rateHz(rateHz) {}

void DatagramTimeline::arrived(std::vector<float> samples, double arrivalSeconds) {
  if (samples.empty()) return;
  ++m_datagrams;
  m_held.push_back({std::move(samples), arrivalSeconds});
}

void DatagramTimeline::release(double nowSeconds, std::vector<float> &out) {
  while (!m_held.empty() && m_held.front().arrivalSeconds + HoldSeconds <= nowSeconds)
    releaseFront(out);
}

void DatagramTimeline::releaseAll(std::vector<float> &out) {
  while (!m_held.empty()) releaseFront(out);
}

void DatagramTimeline::releaseFront(std::vector<float> &out) {
  const Datagram &front = m_held.front();
  const auto size = qint64(front.samples.size());
  // The earliest origin that the front datagram and everything held after it imply.
  double implied = std::numeric_limits<double>::infinity();
  qint64 end = m_handedOut;
  for (const Datagram &datagram : m_held) {
    end += qint64(datagram.samples.size());
    implied = std::min(implied, datagram.arrivalSeconds - double(end) / m_rateHz);
  }
  if (!m_origin) {
    m_origin = implied;
  } else {
    const double origin =
        *m_origin + SlowClock * std::max(0.0, front.arrivalSeconds - m_lastArrival);
    const double late = implied - origin;
    if (late > LongestLossSeconds) {
      // The sender stopped and started again: timed afresh, and marked.
      m_lost.push_back({double(m_handedOut) / m_rateHz, 0});
      m_origin = implied;
    } else if (late > std::min(LeastLossSeconds, 0.6 * double(size) / m_rateHz)) {
      // Lost in whole datagrams of the size around it, where it is near a whole number.
      const double datagrams = late * m_rateHz / double(size);
      const qint64 samples = std::abs(datagrams - std::round(datagrams)) < 0.25
                                 ? qint64(std::llround(datagrams)) * size
                                 : qint64(std::llround(late * m_rateHz));
      m_lost.push_back({double(m_handedOut) / m_rateHz, double(samples) / m_rateHz});
      out.insert(out.end(), std::size_t(samples), 0.0f);
      m_handedOut += samples;
      m_samplesLost += samples;
      m_datagramsLost += std::max<qint64>(1, std::llround(double(samples) / double(size)));
      m_origin = std::min(origin, implied - double(samples) / m_rateHz);
    } else {
      m_origin = std::min(origin, implied);
    }
  }
  m_lastArrival = front.arrivalSeconds;
  checkpoint();
  out.insert(out.end(), front.samples.begin(), front.samples.end());
  m_handedOut += size;
  m_held.pop_front();
}

void DatagramTimeline::checkpoint() {
  if (!m_checkpoints.empty() &&
      std::abs(m_checkpoints.back().originSeconds - *m_origin) < CheckpointSeconds)
    return;
  if (!m_checkpoints.empty() && m_checkpoints.back().sample == m_handedOut) {
    m_checkpoints.back().originSeconds = *m_origin;
    return;
  }
  m_checkpoints.push_back({m_handedOut, *m_origin});
}

std::optional<double> DatagramTimeline::utcOf(double seconds) const {
  if (m_checkpoints.empty()) return std::nullopt;
  const double sample = seconds * m_rateHz;
  auto after = std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), sample,
                                [](double s, const Checkpoint &c) { return s < double(c.sample); });
  const Checkpoint &at = after == m_checkpoints.begin() ? *after : *(after - 1);
  return at.originSeconds + seconds;
}

}  // namespace varnock::audio::input
