// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Plain key-down and key-up decisions, for showing what is heard as it is heard.

#include "audio/track/mixedsignal.h"

#include <vector>

namespace varnock::audio::keying {

/// A stretch of unchanging keying.
struct KeyingRun {
  bool keyDown = false;
  double seconds = 0;     ///< how long it lasted
  double endSeconds = 0;  ///< when it ended, from the start of the 8 kHz stream
};

/// Decides every 10 ms, from the 40 ms around, whether the key is down: above half the
/// tone's level it is, with a little hysteresis. Hands on the runs as they end.
class RunLengths {
 public:
  /// The runs that ended in the chunks of `signal` not yet read.
  std::vector<KeyingRun> advance(const track::MixedSignal &signal);
  /// The run still going on, as far as it goes.
  KeyingRun openRun() const;
  /// The first chunk it will read again.
  long long firstChunkNeeded() const { return m_nextEnd - WindowChunks; }

 private:
  static constexpr int WindowChunks = 20;  // 40 ms
  /// Above this share of the tone's key-down magnitude the key goes down, below the
  /// second it comes up again.
  static constexpr double DownShare = 0.6;
  static constexpr double UpShare = 0.4;

  long long m_nextEnd = WindowChunks;  // the window's last chunk + 1
  bool m_keyDown = false;
  double m_runStart = 0;
  double m_lastDecision = 0;
};

}  // namespace varnock::audio::keying
