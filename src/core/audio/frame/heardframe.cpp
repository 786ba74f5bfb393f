// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/frame/heardframe.h"

#include "audio/frame/groupfit.h"

#include <algorithm>

namespace varnock::audio::frame {

namespace {

/// The call sign and the markers before the groups, and the markers after them, with
/// `separator` between the words.
QString header(QStringView separator) {
  QString text = beacon::CallSign.toString();
  for (int m = 0; m < beacon::HeaderMarkers; ++m) {
    text += separator;
    text += beacon::Marker;
  }
  return text;
}

// Each marker is preceded by the separator, so the result joins straight onto the last group.
QString trailer(QStringView separator) {
  QString text;
  for (int m = 0; m < beacon::TrailerMarkers; ++m) {
    text += separator;
    text += beacon::Marker;
  }
  return text;
}

}  // namespace

bool HeardFrame::complete() const {
  return std::all_of(groups.begin(), groups.end(),
                     [](const GroupReading &g) { return g.readable; });
}

int HeardFrame::unreadableGroups() const {
  return int(std::count_if(groups.begin(), groups.end(),
                           [](const GroupReading &g) { return !g.readable; }));
}

bool HeardFrame::becomesRecord(bool wholeFramesOnly) const {
  // A complete frame passes here whatever its edges or fit shortfalls; the limits below apply only
  // to frames with gaps.
  if (complete()) return true;
  int inARow = 0, longestRow = 0;
  for (const GroupReading &group : groups) {
    // Counts by fit, not by readability, so a readable group can lengthen a row. Two broken, one
    // sound and one broken give a longest row of 2, which still passes; three together do not.
    inARow = group.fitShortfall > BrokenKeyingShortfall ? inARow + 1 : 0;
    longestRow = std::max(longestRow, inARow);
  }
  return !wholeFramesOnly && edgesSure && unreadableGroups() <= MostGapsInRecord &&
         longestRow <= MostBrokenInARow;
}

void HeardFrame::keepReadableOnlyInRecords() {
  // Asks with false so that a wish for whole frames only does not wipe the readings of a frame
  // with gaps. Texts and confidences stay as they were.
  if (becomesRecord(false)) return;
  for (GroupReading &group : groups) group.readable = false;
}

// Unreadable groups are left out of the product: 0.9, 0.8 and an unreadable one give 0.72. With no
// group readable it stays 1.
double HeardFrame::recordConfidence() const {
  double product = 1;
  for (const GroupReading &group : groups) {
    if (group.readable) product *= group.confidence;
  }
  return product;
}

QString HeardFrame::line() const {
  QString line = header(u"");
  for (const GroupReading &group : groups) {
    // Three characters either way, so later groups keep their position in the line.
    line += group.readable ? group.text : QStringLiteral("???");
  }
  return line + trailer(u"");
}

QString HeardFrame::displayText() const {
  QString text = header(u" ");
  for (const GroupReading &group : groups) {
    text += u' ';
    // Unlike the record line, this keeps the doubtful text visible.
    text += group.readable ? group.text : u'[' + group.text + u']';
  }
  return text + trailer(u" ");
}

}  // namespace varnock::audio::frame
