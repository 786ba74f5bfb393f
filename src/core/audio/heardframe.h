// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A beacon frame as the decoder read it from sound.

#include "beaconframe.h"

#include <QString>

#include <array>

namespace varnock::audio {

/// One group of a frame as the decoder read it.
struct GroupReading {
  QString text;           ///< three characters; "?" where a pattern is no character
  double confidence = 0;  ///< that the text is what was sent, 0..1
  bool readable = false;  ///< confident enough to stand in a record
  /// How much better keying of any kind explains the group's stretch than its reading
  /// (GroupFitShortfall): log-likelihood, large where the keying was broken.
  double fitShortfall = 0;
};

/// A frame read from the keying.
struct HeardFrame {
  double startSeconds = 0;  ///< its first element, from the start of the stream
  double endSeconds = 0;    ///< its last element ends
  std::array<GroupReading, beacon::GroupCount> groups;
  double confidence = 0;    ///< that every group is right, 0..1
  double unitSeconds = 0;   ///< the measured length of a dit
  double charGapUnits = 0;  ///< the measured gaps, in units
  double wordGapUnits = 0;

  /// Every group readable: the frame can become a record.
  bool complete() const;
  /// The normalised 52-character beacon line (header, groups, trailer, no blanks).
  QString line() const;
  /// The frame as heard, "BJ1SA XW XW TTT ..." with unreadable groups in brackets.
  QString displayText() const;
};

}  // namespace varnock::audio
