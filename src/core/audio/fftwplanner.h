// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMutex>

namespace varnock::audio {

/// FFTW's planner is not thread-safe, and a recording may be decoded beside the live
/// sound card: every plan is made and destroyed under this one lock, whichever part of
/// the decoder it is for. (Running a plan needs no lock.)
inline QMutex &FftwPlannerLock() {
  static QMutex lock;
  return lock;
}

}  // namespace varnock::audio
