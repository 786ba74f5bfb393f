// SPDX-License-Identifier: GPL-3.0-or-later
#include "scoring.h"

#include "audio/frame/groupfit.h"
#include "recordjudge.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace varnock::bench {

namespace {

using audio::frame::HeardFrame;

// Scores one decoded pass against the frames sent in it, as totals in a Tally and as one outcome
// for each sent frame. ScorePass first lets judgeRecords go through the heard frames, which counts
// the records and picks the heard frame nearest each sent one; it then goes through the sent
// frames, and describeNearest fills in the details from those picks. The picks are pointers into
// the caller's list of heard frames, which must stay unchanged until scoring ends. The tally is
// added to and not reset, so it can gather more than one pass.
int editDistance(const QString &a, const QString &b) {
  // One row of the distance table is enough: row[j] is the distance from the characters of a taken
  // so far to the first j of b. The extra element stands for an empty b, so back() is valid even
  // then.
  std::vector<int> row(std::size_t(b.size()) + 1);
  std::iota(row.begin(), row.end(), 0);
  for (qsizetype i = 1; i <= a.size(); ++i) {
    // Keeps the value up and to the left, which the row is about to overwrite.
    int diagonal = row[0];
    row[0] = int(i);
    for (qsizetype j = 1; j <= b.size(); ++j) {
      const int above = row[std::size_t(j)];
      // The cheapest of dropping a character, adding one, or replacing one, which is free if they
      // match. For "AB" against "AC" the row goes from 0 1 2 to 1 0 1 and then 2 1 1, a distance
      // of 1.
      row[std::size_t(j)] = std::min(
          {above + 1, row[std::size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row.back();
}

// Takes the text of unreadable groups too, where recordText puts question marks, so the character
// errors also measure what was heard in those.
QString groupText(const HeardFrame &frame) {
  QString text;
  for (const auto &group : frame.groups) text += group.text;
  return text;
}

/// A frame as a record shows it: "???" for a group that is not readable.
QString recordText(const HeardFrame &frame) {
  QStringList groups;
  for (const auto &group : frame.groups)
    groups << (group.readable ? group.text : QStringLiteral("???"));
  return QStringLiteral("BJ1SA XW XW ") + groups.join(u' ') + QStringLiteral(" XW XW");
}

// Laid out like recordText, so that the two can be compared by eye in a false record's
// description.
QString sentText(const synth::SentFrame &frame) {
  return QStringLiteral("BJ1SA XW XW ") + frame.codes.join(u' ') + QStringLiteral(" XW XW");
}

/// The groups of a record unlike those sent, each with what the truth says happened while
/// it was keyed: "7", "7 in a spin null", "7 in a retune".
QString wrongGroups(const synth::Pass &pass, const synth::SentFrame &sent,
                    const HeardFrame &frame) {
  QStringList wrong;
  // Stops at the shorter of the two lists, so a group without a counterpart is not named.
  for (std::size_t g = 0; g < frame.groups.size() && g < sent.groups.size(); ++g) {
    // Unreadable groups are not wrong ones; falseRecordText gives their number separately.
    if (!frame.groups[g].readable || frame.groups[g].text == sent.codes[qsizetype(g)]) continue;
    const synth::KeyedSpan &span = sent.groups[g];
    // Spans that only touch do not overlap: a group keyed from 10 to 12 s is not in a null from 12
    // to 13 s.
    const auto over = [&span](double start, double end) {
      return start < span.endSeconds && end > span.startSeconds;
    };
    QString text = QString::number(g + 1);
    if (std::any_of(pass.spinNulls.begin(), pass.spinNulls.end(),
                    [&over](const synth::SpinNull &null) {
                      return over(null.startSeconds, null.endSeconds);
                    })) {
      text += QStringLiteral(" in a spin null");
    }
    // Tested apart from the nulls, so a group can carry both remarks.
    if (std::any_of(pass.pitchSteps.begin(), pass.pitchSteps.end(),
                    [&over](const synth::PitchStep &step) {
                      return over(step.startSeconds, step.endSeconds);
                    })) {
      text += QStringLiteral(" in a retune");
    }
    wrong << text;
  }
  return wrong.join(QStringLiteral(", "));
}

// A negative index means that no frame was being sent at that time, and words then take the place
// of the comparison, as there is no frame to look up.
QString falseRecordText(const synth::Pass &pass, int sentIndex, const HeardFrame &frame,
                        const testing::RecordJudgement &judgement) {
  return QStringLiteral(
             "%1 s: %2 (confidence %3; %4 unreadable; wrong: %5), "
             "sent %6")
      .arg(frame.startSeconds, 0, 'f', 2)
      .arg(recordText(frame))
      .arg(frame.confidence, 0, 'f', 4)
      .arg(judgement.unreadable)
      .arg(sentIndex < 0 ? QStringLiteral("every group")
                         : wrongGroups(pass, pass.frames[std::size_t(sentIndex)], frame))
      .arg(sentIndex < 0 ? QStringLiteral("nothing then")
                         : sentText(pass.frames[std::size_t(sentIndex)]));
}

/// Judges every record heard against the frame sent at its time, into `tally` and
/// `outcomes`; returns the heard frame nearest each sent one, for the character errors.
std::vector<const HeardFrame *> judgeRecords(const synth::Pass &pass,
                                             const std::vector<HeardFrame> &heard, Tally &tally,
                                             std::vector<FrameOutcome> &outcomes,
                                             QStringList &falseRecords) {
  const std::vector<synth::SentFrame> &sent = pass.frames;
  // An entry stays null if no heard frame belongs to that sent one.
  std::vector<const HeardFrame *> nearest(sent.size(), nullptr);
  for (const HeardFrame &frame : heard) {
    ++tally.heardFrames;
    const int i = testing::SentFrameAt(sent, frame.startSeconds);
    // The earlier of two equally near frames is kept. For a frame sent at 60.0 s, one heard at
    // 60.4 s is replaced by one at 59.8 s.
    if (i >= 0 && (!nearest[i] || std::abs(frame.startSeconds - sent[i].startSeconds) <
                                      std::abs(nearest[i]->startSeconds - sent[i].startSeconds))) {
      nearest[i] = &frame;
    }
    // Comes after the choice of the nearest, so that a frame too poor for a record still counts
    // towards the character errors.
    if (!testing::BecomesRecord(frame)) continue;
    ++tally.records;
    const testing::RecordJudgement judgement = testing::JudgeRecord(sent, frame);
    tally.groupsRight += judgement.right;
    tally.groupsWrong += judgement.wrong;
    tally.groupsUnreadable += judgement.unreadable;
    // False records must be sorted out first: the branches below use i as an index, so they rely
    // on a record with no sent frame being judged false here.
    if (judgement.isFalse()) {
      ++tally.falseRecords;
      falseRecords << falseRecordText(pass, i, frame, judgement);
    } else if (judgement.hasGaps()) {
      outcomes[i].withGaps = true;
    } else if (outcomes[i].exact) {
      // A sent frame counts as exact once; further exact records of it are repeats.
      ++tally.repeats;
    } else {
      outcomes[i].exact = true;
      ++tally.exact;
    }
  }
  return nearest;
}

/// What the log says of the frame heard nearest a sent one.
void describeNearest(const synth::SentFrame &sent, const HeardFrame &nearest,
                     FrameOutcome &outcome) {
  outcome.reported = true;
  // The cap equals the outcome's starting value, so a badly heard frame never costs more than one
  // not heard at all.
  outcome.charErrors =
      std::min(GroupCharacters, editDistance(sent.codes.join(QString()), groupText(nearest)));
  outcome.confidence = nearest.confidence;
  outcome.heardAsRecord = nearest.becomesRecord(false);
  outcome.trailerShortfall = nearest.trailerShortfall;
  for (std::size_t g = 0; g < nearest.groups.size(); ++g) {
    const auto &group = nearest.groups[g];
    outcome.readableGroups += group.readable;
    // An unreadable group gets "b" only above the threshold; a shortfall equal to it still gives
    // "u".
    const QChar letter =
        !group.readable ? (group.fitShortfall > audio::frame::BrokenKeyingShortfall ? u'b' : u'u')
                        : (group.text == sent.codes[qsizetype(g)] ? u'r' : u'w');
    outcome.groups += letter;
    if (g > 0) outcome.groupConfidence += u' ';
    // A confidence of 0.999 gives 3.0. At a confidence of 1 the floor of 1e-12 avoids the
    // logarithm of zero, and the resulting 12 is cut to 9.9.
    outcome.groupConfidence +=
        QString::number(std::min(9.9, -std::log10(std::max(1e-12, 1 - group.confidence))), 'f', 1);
  }
}

}  // namespace

// judgeRecords has to come before the loop, which reads the exact and withGaps flags it sets.
std::vector<FrameOutcome> ScorePass(const synth::Pass &pass, const std::vector<HeardFrame> &heard,
                                    Tally &tally, QStringList &falseRecords) {
  const std::vector<synth::SentFrame> &sent = pass.frames;
  std::vector<FrameOutcome> outcomes(sent.size());
  const std::vector<const HeardFrame *> nearest =
      judgeRecords(pass, heard, tally, outcomes, falseRecords);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    FrameOutcome &outcome = outcomes[i];
    outcome.frameIndex = int(i);
    outcome.startSeconds = sent[i].startSeconds;
    ++tally.frames;
    // A frame read both with gaps and exactly counts as exact only.
    tally.withGaps += outcome.withGaps && !outcome.exact;
    if (nearest[i]) {
      ++tally.reported;
      describeNearest(sent[i], *nearest[i], outcome);
    }
    // Added for unheard frames too, whose outcome still holds the full GroupCharacters.
    tally.charErrors += outcome.charErrors;
  }
  return outcomes;
}

}  // namespace varnock::bench
