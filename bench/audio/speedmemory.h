// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The decoder's speed and memory on recordings on disk: a 48 kHz pass decoded on one
// thread beside just reading and resampling it, and short and long passes each decoded in
// a fresh process.

#include "plan.h"

#include <vector>

namespace varnock::bench {

struct Timing {
  double wallSeconds = 1e300;
  double cpuSeconds = 1e300;
  int records = 0;
  bool measured() const { return cpuSeconds < 1e300; }
};

/// One I/Q recording's decoding from its file: read, through the front end, decoded.
struct IqTiming {
  double rateHz = 0;
  Timing doppler;   ///< with the orbit's Doppler
  Timing searched;  ///< the beacon searched for
};

struct SpeedResult {
  Timing decode;
  Timing readOnly;  ///< read and resampled to the decoder's rate, no more
  /// The same pass at each I/Q rate, and as sound (a 48 kHz WAV), plan.iqSpeedSeconds long.
  std::vector<IqTiming> iq;
  Timing iqAsSound;
};

/// One decode in a fresh process: the records read and its resident memory.
struct ProbeResult {
  bool ran = false;
  long long records = 0;
  long startKiB = 0;  ///< once the decoder is built
  long peakKiB = 0;
};

struct MemoryResult {
  ProbeResult shortPass;
  ProbeResult middlePass;
  ProbeResult longPass;
};

/// The speed, on one thread with nothing else of the bench running.
SpeedResult MeasureSpeed(const Plan &plan);

/// The memory, each decode in a fresh process.
MemoryResult MeasureMemory(const Plan &plan);

}  // namespace varnock::bench
