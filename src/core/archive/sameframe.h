// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// When two readings are readings of the same frame, and what the frame's line is when
// several sources read it.
//
// Two readings from different sources are the same frame when their UTC times lie within
// SameFrameSeconds of each other and their lines are compatible: the same call sign and
// markers, and every group that both read alike. The beacon sends a frame every 40 s or
// more, so frames sent one after the other, however alike, are never taken for one.
// Readings from one source are the same frame only at the same place in it (the archive
// decides that): a recording at the same offset, a text at the same line, a sound input
// at the same time.

#include <QList>
#include <QString>
#include <QStringView>

namespace varnock::archive {

/// How far apart two sources may place the same frame: clocks and the start times of
/// recordings differ by a second or two; a frame lasts 28 s even at 30 WPM.
inline constexpr double SameFrameSeconds = 5;
/// How far apart the same recording, decoded twice, may place a frame.
inline constexpr double SameOffsetSeconds = 1;

/// Whether group g (0..12) of a normalised line was not read: it holds a "?".
bool GroupUnreadable(QStringView line, int g);
int UnreadableGroups(QStringView line);

/// Whether two normalised lines can be readings of one frame: equal outside the groups,
/// and equal in every group both read.
bool CompatibleLines(QStringView a, QStringView b);

/// The line of a frame read by several sources, best reading first: each group as a
/// reading read it, where any did, else as the best reading has it. The lines must be
/// compatible with each other.
QString MergedLine(const QList<QString> &linesBestFirst);

}  // namespace varnock::archive
