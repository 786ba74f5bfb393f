// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// When a frame was heard, as the window's tests hand records from sound to it.

#include "records/fromsound.h"

#include <QDateTime>

#include <optional>

namespace varnock::testing {

/// A frame heard `seconds` into the sound at 900 Hz, sure of itself, at `utc` where that
/// is known.
inline FromSound HeardAt(double seconds, std::optional<QDateTime> utc = std::nullopt) {
  FromSound sound;
  sound.seconds = seconds;
  sound.utc = utc;
  sound.confidence = 1;
  sound.pitchHz = 900;
  return sound;
}

}  // namespace varnock::testing
