// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One pass through the decoder, scored against what the synthesiser says it sent.

#include "audio/frame/heardframe.h"
#include "beaconsynth.h"
#include "tally.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace varnock::bench {

/// A sent frame as the bench saw it decoded, for the per-frame log.
struct FrameOutcome {
  int frameIndex = 0;
  double startSeconds = 0;
  bool exact = false;
  bool withGaps = false;  // a right record with unreadable groups
  bool reported = false;
  int readableGroups = 0;
  bool heardAsRecord = false;  // the frame heard nearest it would be a record
  // Its groups, one letter each: "r" readable and right, "w" readable and wrong, "u"
  // unreadable, "b" unreadable and broken (BrokenKeyingShortfall).
  QString groups;
  QString groupConfidence;  // each group's -log10(1 - confidence), 9.9 at most
  double trailerShortfall = 0;
  int charErrors = GroupCharacters;
  double confidence = 0;
  std::array<std::optional<bool>, MultimonInputs> multimonExact;
};

/// Scores what was heard against what was sent, into `tally`; each false record is
/// described in `falseRecords`. One outcome for each frame sent.
std::vector<FrameOutcome> ScorePass(const synth::Pass &pass,
                                    const std::vector<audio::frame::HeardFrame> &heard,
                                    Tally &tally, QStringList &falseRecords);

}  // namespace varnock::bench
