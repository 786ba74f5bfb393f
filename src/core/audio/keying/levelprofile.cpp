// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/keying/levelprofile.h"

#include <algorithm>

namespace varnock::audio::keying {

// Finds the first point at or after the chunk by binary search, which relies on the points' order,
// and blends its level with that of the point before.
double LevelAt(const LevelProfile &profile, double chunk) {
  const auto after =
      std::lower_bound(profile.begin(), profile.end(), chunk,
                       [](const LevelPoint &point, double c) { return point.chunk < c; });
  if (after == profile.begin()) return after->level;
  if (after == profile.end()) return profile.back().level;
  const auto before = after - 1;
  // Levels 2 at chunk 10 and 4 at chunk 20 give 3 at chunk 15.
  const double t = (chunk - before->chunk) / (after->chunk - before->chunk);
  return before->level + t * (after->level - before->level);
}

}  // namespace varnock::audio::keying
