// SPDX-License-Identifier: GPL-3.0-or-later
#include "familyreport.h"

#include "familyplot.h"
#include "numbertext.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

namespace varnock::bench {

namespace {

using Share = std::function<double(const Tally &)>;

// Whole frames and frames with gaps count alike: 30 exact and 12 with gaps of 50 give 0.84. A
// point with no frames gives 0, so it lies below any positive level.
double recordShare(const Tally &t) {
  return t.frames ? double(t.exact + t.withGaps) / t.frames : 0;
}

// Sorts indices rather than the SNRs themselves, so the plan may list its points in any order and
// each result still addresses the matching Tally of the sweep.
std::vector<std::size_t> fromTheTop(const Plan &plan) {
  std::vector<std::size_t> order(plan.snrDb.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&plan](std::size_t a, std::size_t b) { return plan.snrDb[a] > plan.snrDb[b]; });
  return order;
}

/// Where a curve first falls below `level` from the top down, on the line between the
/// points either side; none if it is below at the top, the lowest SNR if it never is.
std::optional<double> crossingDb(const Plan &plan,
                                 const std::function<const Tally &(std::size_t)> &at,
                                 const Share &share, double level) {
  const std::vector<std::size_t> order = fromTheTop(plan);
  // The comparison is strict, so a top point exactly at the level still counts as reaching it.
  if (order.empty() || share(at(order[0])) < level) return std::nullopt;
  for (std::size_t i = 1; i < order.size(); ++i) {
    // The point above is at or over the level here, by the check on the top point and the
    // `continue` below. Once `below` is under the level the two shares therefore differ, and the
    // division cannot be by zero.
    const double above = share(at(order[i - 1])), below = share(at(order[i]));
    if (below >= level) continue;
    const double t = (level - below) / (above - below);
    // With 0.96 at -6 dB, 0.80 at -8 dB and a level of 0.9, t is 0.10 / 0.16 = 0.625, and the
    // crossing is -8 + 0.625 * 2 = -6.75 dB.
    return plan.snrDb[order[i]] + t * (plan.snrDb[order[i - 1]] - plan.snrDb[order[i]]);
  }
  // A bound rather than a crossing: the curve was still at or above the level at the weakest point
  // measured.
  return plan.snrDb[order.back()];
}

/// The largest drop in records from a weaker point to a stronger one, frames.
struct Inversion {
  int frames = 0;
  double weakerDb = 0, strongerDb = 0;
};

// Compares each pair of points, not just neighbours, so a slow decline adds up: 41 records at -10
// dB, 38 at -8 and 36 at -6 give a drop of 5 from -10 to -6. It subtracts counts, not shares, so
// the points need equal numbers of frames to compare fairly.
Inversion worstInversion(const Plan &plan,
                         const std::vector<std::array<Tally, synth::FamilyCount>> &points,
                         std::size_t family) {
  Inversion worst;
  for (std::size_t weak = 0; weak < plan.snrDb.size(); ++weak) {
    for (std::size_t strong = 0; strong < plan.snrDb.size(); ++strong) {
      if (plan.snrDb[strong] <= plan.snrDb[weak]) continue;
      const auto read = [&](std::size_t s) {
        return points[s][family].exact + points[s][family].withGaps;
      };
      const int drop = read(weak) - read(strong);
      // Only a drop above zero is stored, so `frames` stays 0 when no stronger point reads fewer.
      // Of equal drops the first found stays.
      if (drop > worst.frames) worst = {drop, plan.snrDb[weak], plan.snrDb[strong]};
    }
  }
  return worst;
}

// Stands for "no crossing" in a plain double. It must be tested with std::isnan, since NaN
// compares unequal even to itself.
constexpr double None = std::numeric_limits<double>::quiet_NaN();

QString dbText(double db) {
  return std::isnan(db) ? QStringLiteral("never") : QString::asprintf("%+.1f dB", db);
}

/// "+0.4 dB (met)": how far the family's crossing lies above the steady one's.
QString costText(double family, double steady, double withinDb, bool &met) {
  // With no crossing on either side there is no difference to take, and the target counts as not
  // met.
  if (std::isnan(family) || std::isnan(steady)) {
    met = false;
    return QStringLiteral("-");
  }
  const double cost = family - steady;
  // Judged on the unrounded cost: 1.04 dB prints as +1.0 dB yet exceeds a limit of 1. A family
  // that crosses at a lower SNR than the steady tone has a negative cost and meets the limit.
  met = cost <= withinDb;
  return QString::asprintf("%+.1f dB", cost);
}

void printCurves(const Plan &plan, const SweepResult &sweep, const std::vector<int> &families) {
  std::printf(
      "\nFamilies of conditions%s: records (whole or with gaps), whole, false, of the "
      "frames sent\n%7s |",
      plan.heldOut ? ", HELD OUT" : "", "SNR dB");
  for (int f : families) std::printf(" %-18s|", qPrintable(synth::FamilyName(synth::Family(f))));
  std::printf(" %-18s\n", "steady");
  for (std::size_t s = 0; s < plan.snrDb.size(); ++s) {
    std::printf("%+7.0f |", plan.snrDb[s]);
    // Each cell fills the same 20 characters as its heading, bar included, so the two formats must
    // change together. The false records stand over the frames sent, not over the records read.
    const auto cell = [](const Tally &t) {
      std::printf(" %5s %5s %2d/%-3d|", qPrintable(Percent(recordShare(t), 0)),
                  qPrintable(Percent(t.exactShare(), 0)), t.falseRecords, t.frames);
    };
    for (int f : families) cell(sweep.familyPoints[s][std::size_t(f)]);
    cell(sweep.points[s][Steady]);
    std::printf("\n");
  }
}

// Writes raw counts, one row for each family and SNR, so that shares can be worked out later. The
// `set` column keeps tuning and held-out rows apart if files are joined.
bool writeFile(const Plan &plan, const SweepResult &sweep, const std::vector<int> &families,
               const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
  QTextStream out(&file);
  out << "family,set,snr_db,frames,exact,with_gaps,records,false_records,groups_right,"
         "groups_wrong,groups_unreadable\n";
  for (int f : families) {
    for (std::size_t s = 0; s < plan.snrDb.size(); ++s) {
      const Tally &t = sweep.familyPoints[s][std::size_t(f)];
      out << synth::FamilyName(synth::Family(f)) << ',' << (plan.heldOut ? "held-out" : "tuning")
          << ',' << plan.snrDb[s] << ',' << t.frames << ',' << t.exact << ',' << t.withGaps << ','
          << t.records << ',' << t.falseRecords << ',' << t.groupsRight << ',' << t.groupsWrong
          << ',' << t.groupsUnreadable << '\n';
    }
  }
  // The stream has its own buffer, so it is flushed before its status is asked. The file's flush
  // then pushes out what QFile still holds, so that a late write error also gives false.
  out.flush();
  return out.status() == QTextStream::Ok && file.flush();
}

}  // namespace

namespace {

/// One row a family: its false records, where its records and its whole frames fall below
/// `level` beside the steady curve, and the largest drop of records as the signal grows.
void printVerdicts(const Plan &plan, const SweepResult &sweep, const std::vector<int> &families,
                   double level) {
  // The return type is spelled out because a lambda would otherwise return a copy, and the
  // reference handed on through crossingDb's std::function would dangle.
  const auto steadyAt = [&sweep](std::size_t s) -> const Tally & {
    return sweep.points[s][Steady];
  };
  const Share exact = [](const Tally &t) { return t.exactShare(); };
  const bool steady = plan.variants[Steady];
  // Worked out once, as the yardstick for all the rows. Without a steady run both stay None, and
  // each family's cost then prints as "-".
  const double steadyRecords =
      steady ? crossingDb(plan, steadyAt, recordShare, level).value_or(None) : None;
  const double steadyExact =
      steady ? crossingDb(plan, steadyAt, exact, level).value_or(None) : None;
  std::printf(
      "\nEach family against the steady curve at %s of the frames (steady: records to "
      "%s, whole to %s)%s\n",
      qPrintable(Percent(level, 0)), qPrintable(dbText(steadyRecords)),
      qPrintable(dbText(steadyExact)), plan.heldOut ? ", HELD OUT from tuning" : "");
  std::printf("%-10s %10s %10s %16s %10s %16s  %s\n", "family", "false", "records to",
              "<= steady +1 dB", "whole to", "<= steady +2 dB", "stronger reads fewer");
  for (int f : families) {
    const auto at = [&sweep, f](std::size_t s) -> const Tally & {
      return sweep.familyPoints[s][std::size_t(f)];
    };
    // Summed over all SNR points: the false records are judged as a total, and the frames also
    // give the average per point used below.
    int falseRecords = 0, frames = 0;
    for (std::size_t s = 0; s < plan.snrDb.size(); ++s) {
      falseRecords += at(s).falseRecords;
      frames += at(s).frames;
    }
    const double records = crossingDb(plan, at, recordShare, level).value_or(None);
    const double whole = crossingDb(plan, at, exact, level).value_or(None);
    bool recordsMet = false, wholeMet = false;
    // The limits of 1 and 2 dB are also written out in the column headings above; change both
    // together.
    const QString recordsCost = costText(records, steadyRecords, 1, recordsMet);
    const QString wholeCost = costText(whole, steadyExact, 2, wholeMet);
    const Inversion inversion = worstInversion(plan, sweep.familyPoints, std::size_t(f));
    const int framesAPoint = frames / std::max<int>(1, int(plan.snrDb.size()));
    // The larger allowance applies. At 50 frames a point the share gives 5, so a drop of 5 is
    // within noise and 6 is missed; at 10 frames the share gives only 1, and the fixed 2 holds
    // instead.
    const bool inverted =
        inversion.frames > std::max(InversionFrames, int(InversionShare * framesAPoint));
    const QString inversionText =
        inversion.frames == 0
            ? QStringLiteral("none, met")
            : QString::asprintf("%d frames, %+.0f to %+.0f dB, %s", inversion.frames,
                                inversion.weakerDb, inversion.strongerDb,
                                inverted ? "MISSED" : "within noise");
    std::printf("%-10s %4d/%-5d %10s %9s %-6s %10s %9s %-6s  %s\n",
                qPrintable(synth::FamilyName(synth::Family(f))), falseRecords, frames,
                qPrintable(dbText(records)), qPrintable(recordsCost), recordsMet ? "met" : "MISSED",
                qPrintable(dbText(whole)), qPrintable(wholeCost), wholeMet ? "met" : "MISSED",
                qPrintable(inversionText));
  }
}

/// Each pass with a false record as a case file, for tests/core/audio/falserecords/.
void keepCases(const std::vector<KeptCase> &cases, const QString &dir) {
  // Leaves no empty directory behind when there is nothing to keep.
  if (cases.empty()) return;
  QDir().mkpath(dir);
  for (const KeptCase &kept : cases) {
    const QString path = QDir(dir).filePath(kept.fileName);
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
      file.write(kept.text.toUtf8());
      // QSaveFile puts the file in place only on commit, which also fails after an earlier write
      // error, so the result of write() needs no check of its own. A failed open or commit falls
      // through to the message, and the loop goes on with the next case.
      if (file.commit()) continue;
    }
    std::fprintf(stderr, "audio bench: could not write %s: %s\n", qPrintable(path),
                 qPrintable(file.errorString()));
  }
  std::printf(
      "The %lld passes with a false record, as cases to keep in "
      "tests/core/audio/falserecords/: %s\n",
      static_cast<long long>(cases.size()), qPrintable(dir));
}

}  // namespace

// Collects the chosen families' indices in enum order, which sets the order of columns and rows
// throughout. Failures to write go to stderr and do not stop the later steps, and the caller gets
// no result.
void ReportFamilies(const Plan &plan, const SweepResult &sweep, const QString &outDir,
                    const QString &svgPath) {
  std::vector<int> families;
  for (int f = 0; f < synth::FamilyCount; ++f) {
    if (plan.families[std::size_t(f)]) families.push_back(f);
  }
  // Nothing is printed or written unless a family was chosen and the curve is part of the plan.
  if (families.empty() || !plan.curve) return;
  printCurves(plan, sweep, families);
  // One table for each level. The false records and the drop of records do not depend on the
  // level, so those columns are the same in each.
  for (double level : FamilyLevels) printVerdicts(plan, sweep, families, level);
  std::printf(
      "(never: below the level even at the top; false: any at all misses; a drop of records "
      "counts beyond %d frames or %s of a point's)\n",
      InversionFrames, qPrintable(Percent(InversionShare, 0)));
  if (!plan.heldOut) {
    std::printf("Held out from tuning, not run: other seeds, and %s (--held-out)\n",
                qPrintable(synth::HeldOutShapes().join(QStringLiteral("; "))));
  }
  const QString path = QDir(outDir).filePath(QStringLiteral("audio-families.csv"));
  if (writeFile(plan, sweep, families, path)) {
    std::printf("Families' curves: %s\n", qPrintable(path));
  } else {
    std::fprintf(stderr, "audio bench: could not write %s\n", qPrintable(path));
  }
  keepCases(sweep.falseCases, QDir(outDir).filePath(QStringLiteral("audio-false-cases")));
  // The path is announced only if the plot was drawn; nothing is printed here otherwise.
  if (PlotFamilies(plan, sweep, outDir, svgPath))
    std::printf("Families' plot: %s\n", qPrintable(svgPath));
}

}  // namespace varnock::bench
