// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The tone's level along the way, as the stages that read a frame measure it and the
// scorer reads it.

#include <vector>

namespace varnock::audio::keying {

/// The tone's squared amplitude in the mixed-down signal at one chunk.
struct LevelPoint {
  double chunk = 0;
  double level = 0;
};

/// The tone's level along the way, its points in the order of their chunks.
using LevelProfile = std::vector<LevelPoint>;

/// A profile's value at `chunk`: between its points on a straight line, beyond them held.
/// `profile` must not be empty.
double LevelAt(const LevelProfile &profile, double chunk);

}  // namespace varnock::audio::keying
