// SPDX-License-Identifier: GPL-3.0-or-later
#include "familyplot.h"

#include "plot.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cmath>

namespace varnock::bench {

namespace {

// Indexed by family number, so a family keeps its colour in both panels, whichever others are left
// out.
constexpr const char *Colours[] = {"#1f77b4", "#ff7f0e", "#2ca02c",
                                   "#8c564b", "#e377c2", "#9467bd"};
// A family added without a colour stops the build here; otherwise Colours[f] would read past the
// end.
static_assert(std::size(Colours) >= synth::FamilyCount);

double percent(double share) { return 100 * share; }

// Frames read whole or with gaps, among those sent: 3 whole and 1 with gaps out of 8 give 0.5.
// With none sent the share is NaN, which the plot leaves out.
double recordShare(const Tally &t) {
  return t.frames ? double(t.exact + t.withGaps) / t.frames : std::nan("");
}

/// Columns from 1: SNR; each family's records, then its whole frames; the steady tone's
/// records, whole frames and limit.
bool writeData(const Plan &plan, const SweepResult &sweep, const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
  QTextStream out(&file);
  out << "# snr";
  for (int f = 0; f < synth::FamilyCount; ++f)
    out << ' ' << synth::FamilyName(synth::Family(f)) << "_records";
  for (int f = 0; f < synth::FamilyCount; ++f)
    out << ' ' << synth::FamilyName(synth::Family(f)) << "_whole";
  out << " steady_records steady_whole limit\n";
  for (std::size_t s = 0; s < plan.snrDb.size(); ++s) {
    out << plan.snrDb[s];
    const auto &families = sweep.familyPoints[s];
    // Families that were not run are written too, to keep the column numbers fixed. NaN comes out
    // as "nan", the text PlotFamilies declares as missing, so no point is drawn there.
    for (const Tally &t : families) out << ' ' << (t.frames ? percent(recordShare(t)) : NAN);
    for (const Tally &t : families) out << ' ' << (t.frames ? percent(t.exactShare()) : NAN);
    const Tally &steady = sweep.points[s][Steady];
    out << ' ' << (steady.frames ? percent(recordShare(steady)) : NAN) << ' '
        << (steady.frames ? percent(steady.exactShare()) : NAN) << ' '
        << percent(steady.limitShare()) << '\n';
  }
  out.flush();
  // Flushed by hand because a write error would otherwise surface only in the destructors, after
  // the result had been returned.
  return out.status() == QTextStream::Ok && file.flush();
}

void writePanel(QTextStream &gp, const Plan &plan, const QString &data, bool whole) {
  gp << "set title "
     << GnuplotQuoted(whole ? QStringLiteral("Frames read whole")
                            : QStringLiteral("Records: frames read whole or "
                                             "with gaps"))
     << "\nset ylabel " << GnuplotQuoted(whole ? "frames read whole (%)" : "records (%)")
     << "\nplot \\\n";
  // With six families, say, the records are in columns 2 to 7 and the whole frames in 8 to 13, so
  // family 2 is read from column 4 or 10.
  const int first = 2 + (whole ? synth::FamilyCount : 0);
  for (int f = 0; f < synth::FamilyCount; ++f) {
    if (!plan.families[std::size_t(f)]) continue;
    // Ends in a comma and a continued line, which gnuplot accepts only because the steady tone's
    // curves follow in any case.
    gp << "  " << data << " using 1:" << first + f << " with linespoints lw 2 pt " << f + 4
       << " lc rgb '" << Colours[f] << "' title "
       << GnuplotQuoted(synth::FamilyName(synth::Family(f))) << ", \\\n";
  }
  // The steady tone comes after both blocks of families: with six, column 14 is its records, 15
  // its whole frames and 16 the limit, which both panels draw.
  const int steady = 2 + 2 * synth::FamilyCount;
  gp << "  " << data << " using 1:" << steady + (whole ? 1 : 0)
     << " with linespoints lw 3 pt 7 lc rgb '#000000' title 'steady tone', \\\n"
     << "  " << data << " using 1:" << steady + 2
     << " with lines lw 2 dt 2 lc rgb '#000000' title 'limit: ideal receiver, steady tone'\n";
}

}  // namespace

// Writes the data, then the script, then runs gnuplot on it, and returns false at the first step
// that fails. outDir has to exist, as nothing here makes it.
bool PlotFamilies(const Plan &plan, const SweepResult &sweep, const QString &outDir,
                  const QString &svgPath) {
  const QString dataPath = QDir(outDir).filePath(QStringLiteral("audio-families.dat"));
  const QString scriptPath = QDir(outDir).filePath(QStringLiteral("audio-families.gp"));
  if (!writeData(plan, sweep, dataPath)) return false;
  QFile script(scriptPath);
  if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QTextStream gp(&script);
  const QString data = GnuplotQuoted(dataPath);
  // What is set before the first panel holds for both, so their axes agree. The title counts two
  // frames for each family pass: 50 passes make 100 frames a point.
  gp << "set terminal svg size 900,1260 font 'DejaVu Sans,13' background '#ffffff'\n"
     << "set output " << GnuplotQuoted(svgPath) << "\n"
     << "set multiplot layout 2,1 title "
     << GnuplotQuoted(QStringLiteral("Each condition as a family of shapes, drawn afresh each "
                                     "pass: %1 frames a point%2")
                          .arg(2 * plan.familyPasses)
                          .arg(plan.heldOut ? QStringLiteral(", held out from tuning") : QString()))
     << "\nset xlabel 'SNR: tone key-down power over the noise in 2,500 Hz (dB)'\n"
     << "set xrange [-12.5:10.5]\nset xtics 2\nset yrange [0:100]\nset ytics 10\n"
     << "set grid xtics ytics lc rgb '#dddddd'\n"
     << "set key outside below center horizontal maxcols 4 spacing 1.1 samplen 3\n"
     << "set datafile missing 'nan'\n";
  writePanel(gp, plan, data, false);
  writePanel(gp, plan, data, true);
  gp << "unset multiplot\n";
  // gnuplot opens the script by its name, so the text has to be flushed and the file closed before
  // it runs.
  gp.flush();
  script.close();
  return RunGnuplot(scriptPath);
}

}  // namespace varnock::bench
