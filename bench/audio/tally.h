// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the sweep counts of each pass, summed over the passes of a point.

#include <array>
#include <limits>

namespace varnock::bench {

/// The group characters of a frame, over which the character errors are counted.
constexpr int GroupCharacters = 39;

/// What multimon-ng is given: the sound as the decoder hears it, and the same behind a
/// narrow band-pass on the tone, as a receiver's CW filter would hand it over. multimon-ng
/// has no filter of its own and hears every hertz of the noise.
enum MultimonInput { Wide, Filtered, MultimonInputs };

/// Frames a reference decoder got: found in its text, equal to one sent, or to none.
struct ReferenceTally {
  int found = 0;
  int exact = 0;
  int falseFrames = 0;
};

struct Tally {
  int frames = 0;        // sent
  int exact = 0;         // a record equal to the frame sent at its time
  int withGaps = 0;      // sent frames read only as right records with unreadable groups
  int reported = 0;      // sent frames the decoder reported at all, readable or not
  int charErrors = 0;    // over the 39 group characters of every sent frame
  int records = 0;       // frames reported that become records
  int falseRecords = 0;  // records with a readable group unlike the frame sent at their
                         // time, or that stand where none was sent
  int repeats = 0;       // right records of a frame already read
  int heardFrames = 0;   // every frame reported, readable or not
  // The groups of every record.
  int groupsRight = 0;
  int groupsWrong = 0;
  int groupsUnreadable = 0;
  // The ideal receiver, on the frames where it applies.
  int limitFrames = 0;
  int limitExact = 0;
  // multimon-ng on the same sound, and on it behind a narrow filter on the tone.
  std::array<ReferenceTally, MultimonInputs> multimon;
  double audioSeconds = 0;
  double decodeCpuSeconds = 0;

  Tally &operator+=(const Tally &o);

  double exactShare() const { return frames ? double(exact) / frames : 0; }
  double falseShare() const { return records ? double(falseRecords) / records : 0; }
  double charErrorRate() const {
    return frames ? double(charErrors) / (double(frames) * GroupCharacters) : 0;
  }
  double multimonShare(int input) const {
    return frames ? double(multimon[input].exact) / frames : 0;
  }
  /// NaN where the ideal receiver does not apply.
  double limitShare() const {
    return limitFrames ? double(limitExact) / limitFrames
                       : std::numeric_limits<double>::quiet_NaN();
  }
};

}  // namespace varnock::bench
