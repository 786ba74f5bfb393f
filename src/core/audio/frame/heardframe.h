// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A beacon frame as the decoder read it from sound.

#include "beaconframe.h"

#include <QString>

#include <array>

namespace varnock::audio::frame {

/// One group of a frame as the decoder read it.
struct GroupReading {
  QString text;           ///< three characters; "?" where a pattern is no character
  double confidence = 0;  ///< that the text is what was sent, 0..1
  bool readable = false;  ///< confident enough to stand in a record
  /// How much better keying of any kind explains the group's stretch than its reading
  /// (GroupFitShortfall): log-likelihood, large where the keying was broken.
  double fitShortfall = 0;
};

/// A frame with at most this many unreadable groups may still become a record, each of
/// them written "???". One break in the keying (a retune, a null, a burst) costs a group
/// and its two neighbours, so this keeps a frame through two of them, with seven values
/// or more. Over the accuracy sweep no readable group was wrong in frames with up to nine
/// unreadable groups.
inline constexpr int MostGapsInRecord = 6;
/// Nor more than this many groups in a row whose keying is broken (BrokenKeyingShortfall):
/// one break between two groups breaks both, but across a longer stretch of broken
/// keying the frame's reading can slip a whole group (in a deep fade at −9 dB, four groups
/// read where three were sent), and every group after it would stand in the wrong
/// channel.
inline constexpr int MostBrokenInARow = 2;

/// A frame read from the keying.
struct HeardFrame {
  double startSeconds = 0;  ///< its first element, from the start of the stream
  double endSeconds = 0;    ///< its last element ends
  std::array<GroupReading, beacon::GroupCount> groups;
  double confidence = 0;    ///< that every group is right, 0..1
  double unitSeconds = 0;   ///< the measured length of a dit
  double charGapUnits = 0;  ///< the measured gaps, in units
  double wordGapUnits = 0;
  double pitchHz = 0;  ///< the tone's frequency at the frame's middle
  /// The call sign, the markers and the trailer explain their keying as well as keying
  /// of any kind would (GroupFitShortfall): the frame is where it was read, and its
  /// groups are where they were read.
  bool edgesSure = false;
  /// How much better keying of any kind explains the trailer's stretch than the trailer
  /// (GroupFitShortfall).
  double trailerShortfall = 0;

  /// Every group readable.
  bool complete() const;
  int unreadableGroups() const;
  /// Whether it becomes a record: complete, or, unless only whole frames are wanted,
  /// with sure edges and no more than MostGapsInRecord groups unreadable, nor more than
  /// MostBrokenInARow broken next to each other.
  bool becomesRecord(bool wholeFramesOnly) const;
  /// Makes every group unreadable unless the frame becomes a record (wanted whole or not).
  /// Its edges unsure, broken in a long stretch or in many places, a frame may have been
  /// read out of step with the keying, so that a group well fitted is still not the group
  /// sent: over the accuracy sweep such frames held groups read wrong, up to 0.999995
  /// sure, eight in a row once.
  void keepReadableOnlyInRecords();
  /// That every group readable is right, 0..1: the confidence of the record it becomes.
  double recordConfidence() const;
  /// The normalised 52-character beacon line (header, groups, trailer, no blanks), with
  /// "???" for each unreadable group: a code that decodes to nothing.
  QString line() const;
  /// The frame as heard, "BJ1SA XW XW TTT ..." with unreadable groups in brackets.
  QString displayText() const;
};

}  // namespace varnock::audio::frame
