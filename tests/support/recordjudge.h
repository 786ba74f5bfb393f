// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What counts as a record of the decoder, and how one is judged against the frame sent:
// the audio bench's sweep and the test of false records judge by this one rule.

#include "audio/cwdecoder.h"
#include "beaconsynth.h"

#include <QStringList>

#include <cmath>
#include <vector>

namespace varnock::testing {

/// A heard frame belongs to the sent one that starts this near it.
constexpr double MatchSeconds = 1;

/// Whether the decoder's frame becomes a record, as it does by default: whole, or with a
/// few unreadable groups written "???".
inline bool BecomesRecord(const audio::frame::HeardFrame &frame) {
  return frame.becomesRecord(false);
}

/// The sent frame starting nearest `startSeconds`, within MatchSeconds; -1 if none.
inline int SentFrameAt(const std::vector<synth::SentFrame> &sent, double startSeconds) {
  int best = -1;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const double off = std::abs(sent[i].startSeconds - startSeconds);
    if (off <= MatchSeconds && (best < 0 || off < std::abs(sent[best].startSeconds - startSeconds)))
      best = int(i);
  }
  return best;
}

/// A record against what was sent at its time, group by group.
struct RecordJudgement {
  int sentIndex = -1;  ///< -1: nothing was sent then
  int right = 0;       ///< readable and equal to the group sent
  int wrong = 0;       ///< readable and not (every readable group, if nothing was sent)
  int unreadable = 0;

  /// Unlike the frame sent: a readable group differs, or nothing was sent then.
  bool isFalse() const { return sentIndex < 0 || wrong > 0; }
  bool exact() const { return !isFalse() && unreadable == 0; }
  bool hasGaps() const { return !isFalse() && unreadable > 0; }
};

inline RecordJudgement JudgeRecord(const std::vector<synth::SentFrame> &sent,
                                   const audio::frame::HeardFrame &frame) {
  RecordJudgement judgement;
  judgement.sentIndex = SentFrameAt(sent, frame.startSeconds);
  const QStringList *codes = judgement.sentIndex < 0 ? nullptr : &sent[judgement.sentIndex].codes;
  for (std::size_t g = 0; g < frame.groups.size(); ++g) {
    const audio::frame::GroupReading &group = frame.groups[g];
    if (!group.readable) {
      ++judgement.unreadable;
    } else if (codes && qsizetype(g) < codes->size() && group.text == (*codes)[qsizetype(g)]) {
      ++judgement.right;
    } else {
      ++judgement.wrong;
    }
  }
  return judgement;
}

/// A false record in words: where it starts, its groups ("???" for a gap), and what was
/// sent then.
inline QString DescribeFalseRecord(const std::vector<synth::SentFrame> &sent,
                                   const audio::frame::HeardFrame &frame,
                                   const RecordJudgement &judgement) {
  QStringList groups;
  for (const audio::frame::GroupReading &group : frame.groups) {
    groups << (group.readable ? group.text : QStringLiteral("???"));
  }
  return QStringLiteral("at %1 s: %2, sent %3")
      .arg(frame.startSeconds, 0, 'f', 2)
      .arg(groups.join(u' '))
      .arg(judgement.sentIndex < 0 ? QStringLiteral("nothing")
                                   : sent[std::size_t(judgement.sentIndex)].codes.join(u' '));
}

}  // namespace varnock::testing
