// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/keying/runlengths.h"

#include <cmath>

namespace varnock::audio::keying {

std::vector<KeyingRun> RunLengths::advance(const track::MixedSignal &signal) {
  std::vector<KeyingRun> runs;
  while (m_nextEnd <= signal.available()) {
    const long long from = m_nextEnd - WindowChunks;
    if (from >= signal.firstKept()) {
      const track::TrackPoint &track = signal.trackAt(m_nextEnd - WindowChunks / 2);
      bool down = false;
      if (track.tone && track.toneAmplitudeSquared > 0) {
        const double expected = WindowChunks * ChunkSamples * std::sqrt(track.toneAmplitudeSquared);
        const double magnitude = std::abs(signal.sum(from, m_nextEnd));
        down = magnitude > (m_keyDown ? UpShare : DownShare) * expected;
      }
      const double at = SecondsOfChunks(double(m_nextEnd) - WindowChunks / 2.0);
      if (down != m_keyDown) {
        // With the hysteresis, a key-down run crosses into "down" late and out of it
        // late: it measures a fifth of the window longer, the key-up runs as much shorter.
        const double bias = (m_keyDown ? -0.2 : 0.2) * WindowChunks * ChunkSeconds;
        runs.push_back({m_keyDown, at - m_runStart + bias, at});
        m_keyDown = down;
        m_runStart = at;
      }
      m_lastDecision = at;
    }
    m_nextEnd += HopChunks;
  }
  return runs;
}

KeyingRun RunLengths::openRun() const {
  return {m_keyDown, m_lastDecision - m_runStart, m_lastDecision};
}

}  // namespace varnock::audio::keying
