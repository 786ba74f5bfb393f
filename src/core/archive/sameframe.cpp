// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/sameframe.h"

#include "beaconframe.h"
#include "decoding/decodefield.h"

namespace varnock::archive {

namespace {

// Compares and merges normalised lines group by group, where a group holding an unreadable
// character counts as not read at all. CompatibleLines decides whether lines may be merged, and
// MergedLine relies on that having been settled.
QStringView group(QStringView line, int g) {
  return line.mid(beacon::GroupOffset(g), beacon::GroupLength);
}

}  // namespace

bool GroupUnreadable(QStringView line, int g) {
  return group(line, g).contains(UnreadableCharacter);
}

int UnreadableGroups(QStringView line) {
  int count = 0;
  for (int g = 0; g < beacon::GroupCount; ++g) count += GroupUnreadable(line, g) ? 1 : 0;
  return count;
}

bool CompatibleLines(QStringView a, QStringView b) {
  if (a.size() != beacon::FrameCharacters || b.size() != beacon::FrameCharacters) return false;
  if (a.first(beacon::HeaderCharacters) != b.first(beacon::HeaderCharacters)) return false;
  if (a.sliced(beacon::TrailerOffset) != b.sliced(beacon::TrailerOffset)) return false;
  for (int g = 0; g < beacon::GroupCount; ++g) {
    // An unread group matches anything, so compatibility does not carry over: a line may fit two
    // others that contradict each other.
    if (GroupUnreadable(a, g) || GroupUnreadable(b, g)) continue;
    if (group(a, g) != group(b, g)) return false;
  }
  return true;
}

QString MergedLine(const QList<QString> &linesBestFirst) {
  if (linesBestFirst.isEmpty()) return {};
  QString merged = linesBestFirst.front();
  for (int g = 0; g < beacon::GroupCount; ++g) {
    if (!GroupUnreadable(merged, g)) continue;
    for (const QString &line : linesBestFirst) {
      // The best line skips itself here, its group being unreadable. Equal sizes and a replacement
      // of equal length keep the later group offsets valid.
      if (line.size() != merged.size() || GroupUnreadable(line, g)) continue;
      merged.replace(beacon::GroupOffset(g), beacon::GroupLength, group(line, g).toString());
      break;
    }
  }
  return merged;
}

}  // namespace varnock::archive
