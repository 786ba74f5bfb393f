// SPDX-License-Identifier: GPL-3.0-or-later
#include "curvefiles.h"

#include "numbertext.h"
#include "plot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace varnock::bench {

namespace {

// Prints the clean variants side by side, with multimon-ng and the ideal receiver on the steady
// tone at the right. A clean variant not in the plan gets no column, and with none of them planned
// there is no table.
void printCurve(const Plan &plan, const SweepResult &sweep) {
  std::vector<int> clean;
  for (int v : {Steady, Drift, DriftFading}) {
    if (plan.variants[v]) clean.push_back(v);
  }
  if (clean.empty()) return;
  std::printf(
      "\nFrames read exactly, character error rate and false records against SNR (the "
      "tone's key-down power over the noise in 2,500 Hz)\n");
  // The header, the line under it and the rows keep the same widths by hand. A variant's column
  // takes 26 characters in all three; "%6.1f%%" matches "%7s" because the percent sign is the
  // seventh character.
  std::printf("%7s |", "");
  for (int v : clean) std::printf(" Varnock, %-15s|", qPrintable(VariantName(v)));
  std::printf(" multimon-ng, steady              | limit\n");
  std::printf("%7s |", "SNR dB");
  for (std::size_t i = 0; i < clean.size(); ++i) {
    std::printf(" %7s %7s %7s |", "exact", "CER", "false");
  }
  std::printf(" %7s %7s %9s %7s | %7s\n", "exact", "false", "250 Hz:", "exact", "steady");
  for (std::size_t s = 0; s < plan.snrDb.size(); ++s) {
    // The points run parallel to plan.snrDb, with one set of tallies for each SNR, indexed by
    // variant.
    const auto &point = sweep.points[s];
    std::printf("%+7.0f |", plan.snrDb[s]);
    for (int v : clean) {
      const Tally &t = point[v];
      std::printf(" %6.1f%% %6.1f%% %6.2f%% |", 100 * t.exactShare(), 100 * t.charErrorRate(),
                  100 * t.falseShare());
    }
    const Tally &steady = point[Steady];
    // multimon-ng's figures are read from the steady variant, so they need both it and multimon in
    // the plan; otherwise a dash and blanks hold the columns' place. Its false frames are a count,
    // not a share.
    if (plan.multimon && plan.variants[Steady]) {
      std::printf(" %6.1f%% %7d %9s %6.1f%% |", 100 * steady.multimonShare(Wide),
                  steady.multimon[Wide].falseFrames, "", 100 * steady.multimonShare(Filtered));
    } else {
      std::printf(" %7s %7s %9s %7s |", "-", "", "", "");
    }
    std::printf(" %7s\n", qPrintable(LimitText(steady)));
  }
  // The frame counts come from the first SNR and stand for the others, so the sweep must have at
  // least one point.
  const auto &front = sweep.points.front();
  std::printf(
      "%d steady, %d drift and %d drift+fading frames at each SNR. exact: of the frames "
      "sent; CER: of their group characters;\nfalse: of the records, those unlike the "
      "frame sent at their time (multimon-ng: the number of frames found that match "
      "none sent).\nmultimon-ng hears the same sound; \"250 Hz\": behind a 250 Hz "
      "band-pass on the tone, which it is told. limit: an ideal receiver that knows the\n"
      "pitch, the level and where each character starts, deciding each by noncoherent "
      "maximum likelihood over the ten symbols.\n",
      front[Steady].frames, front[Drift].frames, front[DriftFading].frames);
}

/// Every variant run, SNR by SNR: what was sent, read, and read wrongly.
void printConditions(const Plan &plan, const SweepResult &sweep) {
  std::printf(
      "\nEach variant against SNR: frames sent, read exactly, read only as right records "
      "with unreadable groups;\nthe groups of every record (right, wrong, unreadable); "
      "records and false records; the ideal receiver's exact frames\n");
  std::printf("%-19s %4s %5s %7s %5s %8s %7s %7s %8s %7s %7s\n", "variant", "SNR", "sent", "exact",
              "gaps", "records", "false", "right", "wrong", "unread", "limit");
  for (int v = 0; v < VariantCount; ++v) {
    if (!plan.variants[v]) continue;
    for (std::size_t s = 0; s < plan.snrDb.size(); ++s) {
      const Tally &t = sweep.points[s][v];
      std::printf("%-19s %+4.0f %5d %6.1f%% %5d %8d %7d %7d %8d %7d %7s\n",
                  qPrintable(VariantName(v)), plan.snrDb[s], t.frames, 100 * t.exactShare(),
                  t.withGaps, t.records, t.falseRecords, t.groupsRight, t.groupsWrong,
                  t.groupsUnreadable, qPrintable(LimitText(t)));
    }
  }
}

bool writeConditions(const QString &path, const Plan &plan, const SweepResult &sweep) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // The stream is declared after the file, so it is destroyed first and flushes its buffer while
  // the file is still open.
  QTextStream out(&file);
  out << "variant,snr_db,frames,exact,with_gaps,records,false_records,groups_right,"
         "groups_wrong,groups_unreadable,limit_frames,limit_exact\n";
  for (int v = 0; v < VariantCount; ++v) {
    if (!plan.variants[v]) continue;
    for (std::size_t s = 0; s < plan.snrDb.size(); ++s) {
      const Tally &t = sweep.points[s][v];
      // The fields must follow the header's order. They are raw counts, from which shares can be
      // worked out and rows added up afterwards.
      out << VariantName(v) << ',' << plan.snrDb[s] << ',' << t.frames << ',' << t.exact << ','
          << t.withGaps << ',' << t.records << ',' << t.falseRecords << ',' << t.groupsRight << ','
          << t.groupsWrong << ',' << t.groupsUnreadable << ',' << t.limitFrames << ','
          << t.limitExact << '\n';
    }
  }
  return true;
}

// The column order is a contract with ExactColumn, LimitColumn and the other constants in
// curvefiles.h. Variants that did not run still get their columns, filled with NaN, so the column
// numbers do not shift with the plan.
bool writeCurveData(const QString &path, const Plan &plan, const SweepResult &sweep) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QTextStream out(&file);
  out << "# percent: snr_db";
  for (int v = 0; v < VariantCount; ++v) out << " exact_" << VariantName(v);
  for (int v = 0; v < VariantCount; ++v) out << " limit_" << VariantName(v);
  out << " exact_multimon exact_multimon_250hz false_records_clean false_records_conditions\n";
  const QString missing = QStringLiteral("NaN");
  // Gives a share as a percentage, 0.425 as 42.5, or NaN where the input was not run or the share
  // is undefined. An absent point thus stays distinct from a measured 0.
  const auto share = [&missing](bool run, double value) {
    return run && !std::isnan(value) ? QString::number(100 * value) : missing;
  };
  for (std::size_t s = 0; s < plan.snrDb.size(); ++s) {
    const auto &point = sweep.points[s];
    Tally clean, conditions;
    // Variants below FirstCondition are the clean ones. The conditional yields one of the two
    // tallies itself, not a copy, so += adds to it. The false share is then taken once over the
    // pooled tally, not averaged over the variants' shares.
    for (int v = 0; v < VariantCount; ++v) (v < FirstCondition ? clean : conditions) += point[v];
    out << plan.snrDb[s];
    for (int v = 0; v < VariantCount; ++v)
      out << ' ' << share(plan.variants[v], point[v].exactShare());
    for (int v = 0; v < VariantCount; ++v)
      out << ' ' << share(plan.variants[v], point[v].limitShare());
    for (int input = 0; input < MultimonInputs; ++input) {
      out << ' '
          << share(plan.multimon && plan.variants[Steady], point[Steady].multimonShare(input));
    }
    // Without a single record there is no false share to speak of, so NaN is written rather than
    // 0.
    out << ' ' << share(clean.records > 0, clean.falseShare()) << ' '
        << share(conditions.records > 0, conditions.falseShare()) << '\n';
  }
  return true;
}

void writeFrameLog(const QString &path, const SweepResult &sweep) {
  QFile log(path);
  if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  log.write(
      "variant,snr_db,pass,frame,start_s,pitch_hz,drift_hz_per_s,exact,reported,"
      "readable_groups,char_errors,confidence,multimon_exact,multimon_filtered_exact,"
      "heard_as_record,trailer_shortfall,groups,group_confidence\n");
  // The entries of frameLog are finished rows without line ends. The header above is kept apart
  // from the code that builds them, so a changed field has to be changed in both.
  log.write(sweep.frameLog.join(u'\n').toUtf8() + '\n');
}

/// The fewest frames any variant drawn has at a point: what the plot's titles promise.
int fewestFrames(const Plan &plan, const SweepResult &sweep, int from, int to) {
  // Looks at the variants from the first bound up to, but not including, the second, at the first
  // SNR. Zero serves as "none yet" and is returned if none of them is planned: 120, not planned,
  // 80 gives 80.
  int fewest = 0;
  for (int v = from; v < to; ++v) {
    const int frames = sweep.points.front()[v].frames;
    if (plan.variants[v] && (fewest == 0 || frames < fewest)) fewest = frames;
  }
  return fewest;
}

}  // namespace

CurveFiles WriteCurve(const Plan &plan, const SweepResult &sweep, const QString &outDir,
                      const QString &svgPath) {
  printCurve(plan, sweep);
  printConditions(plan, sweep);
  const QDir out(outDir);
  CurveFiles files;
  files.dataPath = out.filePath(QStringLiteral("audio-accuracy.dat"));
  const QString logPath = out.filePath(QStringLiteral("audio-frames.csv"));
  // QFile makes no folders, so outDir has to exist by now. The plot may lie elsewhere, and its
  // folder is made below.
  writeFrameLog(logPath, sweep);
  if (writeCurveData(files.dataPath, plan, sweep)) {
    QDir().mkpath(QFileInfo(svgPath).absolutePath());
    // The plot is drawn from the data file, so it is tried only once that is written. svgPath is
    // filled in only on success, which is how PrintSweepSummary knows whether there is a plot to
    // name.
    if (PlotCurve({files.dataPath, out.filePath(QStringLiteral("audio-accuracy.gp")), svgPath},
                  plan, fewestFrames(plan, sweep, 0, FirstCondition),
                  fewestFrames(plan, sweep, FirstCondition, VariantCount))) {
      files.svgPath = svgPath;
    }
  }
  const QString conditionsPath = out.filePath(QStringLiteral("audio-conditions.csv"));
  if (writeConditions(conditionsPath, plan, sweep)) {
    std::printf("each variant and SNR: %s\n", qPrintable(conditionsPath));
  }
  std::printf("every sent frame: %s\n", qPrintable(logPath));
  const QString falsePath = out.filePath(QStringLiteral("audio-false-records.txt"));
  QFile falseFile(falsePath);
  if (falseFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    for (const QString &line : sweep.falseRecords) falseFile.write(line.toUtf8() + '\n');
    std::printf("the %lld false records: %s\n", static_cast<long long>(sweep.falseRecords.size()),
                qPrintable(falsePath));
  }
  return files;
}

void PrintSweepSummary(const Plan &plan, const SweepResult &sweep, const CurveFiles &files) {
  Tally all;
  for (const auto &point : sweep.points) {
    for (const Tally &t : point) all += t;
  }
  // The speed divides by the decoder's CPU time, not by the wall time: 7,200 s of sound in 36 s is
  // 200 x, however many threads shared the work. The floor of 1e-9 avoids a division by zero when
  // nothing was decoded.
  std::printf(
      "\nsweep: %.1f h of sound decoded in %.0f s on %d threads; the decoder alone "
      "%.0f x real time on one core (8 kHz input, CPU time)\n",
      all.audioSeconds / 3600, sweep.wallSeconds, plan.threads,
      all.audioSeconds / std::max(all.decodeCpuSeconds, 1e-9));
  std::printf("curve data: %s\n", qPrintable(files.dataPath));
  if (!files.svgPath.isEmpty())
    std::printf("plot: %s\n", qPrintable(QFileInfo(files.svgPath).absoluteFilePath()));
}

}  // namespace varnock::bench
