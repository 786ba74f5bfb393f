// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot.h"

#include "curvefiles.h"

#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace varnock::bench {

namespace {

// Turns the curve's data file into an SVG by writing a gnuplot script and running gnuplot on it.
// PlotCurve works out from the plan which of the two panels have anything to show, writes the
// shared settings, then each panel, and starts gnuplot only once the script is closed. Inside a
// panel, one plot command is built up entry by entry: every entry but the last ends in a comma and
// a continuation, so the closing entry has to be written whatever variants ran. Settings made for
// one panel stay in force for the next unless they are unset.
constexpr const char *Colours[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#8c564b", "#e377c2",
                                   "#9467bd", "#17becf", "#bcbd22", "#7f7f7f", "#d62728",
                                   "#393b79", "#637939", "#1f77b4", "#aec7e8"};
// The table is indexed by variant number, so it may be longer than the list of variants but not
// shorter.
static_assert(std::size(Colours) >= VariantCount);

/// What a line of the plot says of its variant.
QString variantTitle(int variant) {
  // Indexed by variant, so the order must follow the variants' numbers. A title too many does not
  // compile, but one too few does, and leaves a null pointer at the end.
  static const char *const Titles[VariantCount] = {"steady tone",
                                                   "drift ±20 Hz/s",
                                                   "drift and fading",
                                                   "carrier 350 Hz away, 0 dB",
                                                   "station 200 Hz away, +6 dB",
                                                   "the same, pitch given",
                                                   "station 200 Hz away, -3 dB, pitch given",
                                                   "VFO retunes of 170-600 Hz",
                                                   "impulses 20-40 dB over the noise",
                                                   "spin: 0.25 s notches every 4 s",
                                                   "spin: nulls 20 % of the time",
                                                   "chirp 30-60 Hz, 20-30 ms",
                                                   "I/Q, Doppler from the orbit",
                                                   "I/Q, Doppler searched for"};
  // The titles hold a character outside ASCII, the ± sign, so they are read as UTF-8.
  return QString::fromUtf8(Titles[variant]);
}

/// The terminal, the axes and the false records' target line, shared by both panels.
void writeSettings(QTextStream &gp, const QString &svgPath, int panels) {
  // The multiplot opened here is closed by PlotCurve after the last panel. The right axis ends at
  // 2 % or higher if the data need it, and the target line is placed in that axis's units: at 0.5
  // on an axis up to 2 it lies a quarter of the way up.
  gp << "set terminal svg size 900," << (panels == 2 ? 1260 : 680)
     << " font 'DejaVu Sans,13' background '#ffffff'\n"
     << "set output " << GnuplotQuoted(svgPath) << "\n"
     << "set multiplot layout " << panels << ",1\n"
     << "set xlabel 'SNR: tone key-down power over the noise in 2,500 Hz (dB)'\n"
     << "set ylabel 'frames read exactly (%)'\n"
     << "set y2label 'false records, of all records (%)'\n"
     << "set xrange [-12.5:10.5]\nset xtics 2\n"
     << "set yrange [0:100]\nset ytics 10 nomirror\n"
     << "set y2range [0:2<*]\nset y2tics\n"
     << "set grid xtics ytics lc rgb '#dddddd'\n"
     << "set key outside below center horizontal maxcols 2 spacing 1.1 samplen 3 height 1.2\n"
     << "set datafile missing 'NaN'\n"
     << "set arrow 1 from graph 0, second 0.5 to graph 1, second 0.5 nohead dt 3 "
        "lc rgb '#a00000'\n"
     << "set label 1 'false records: target 0.5 %' at graph 0.99, second 0.5 right "
        "offset 0,0.6 textcolor rgb '#a00000' font ',11'\n";
}

/// The ideal receiver's line on the steady tone, drawn in both panels.
QString limitLine(const QString &data) {
  // Ends in a comma and a continuation, so another plot entry must follow it.
  return QStringLiteral(
             "  %1 using 1:%2 with lines lw 2 dt 2 lc rgb '#000000' title "
             "'limit: ideal receiver, steady "
             "tone', \\\n")
      .arg(data)
      .arg(LimitColumn + Steady);
}

// The first plot entries depend on the plan, while the false records' entry is written regardless
// and closes the command.
void writeCleanPanel(QTextStream &gp, const QString &data, const Plan &plan, int frames) {
  gp << "set title \"XW-1 beacon frames read exactly, clean signal: 15 WPM, 5/9 spacing, " << frames
     << " frames a point\"\n"
     << "set arrow 2 from -12.5,90 to 10.5,90 nohead dt 3 lc rgb '#888888'\n"
     << "set object 1 circle at -8,90 radius char 0.6 fc rgb '#1f77b4' fs transparent solid "
        "0.3\n"
     << "set object 2 circle at -5,90 radius char 0.6 fc rgb '#2ca02c' fs transparent solid "
        "0.3\n"
     << "set label 2 'targets' at -6.5,93.5 center textcolor rgb '#555555'\n"
     << "plot \\\n";
  // Point types indexed by variant, which needs the three clean variants to be numbered 0 to 2. A
  // variant added to the loop below needs an entry here too.
  static const int Points[] = {7, 5, 9};
  for (int v : {Steady, Drift, DriftFading}) {
    if (!plan.variants[v]) continue;
    // Each variant has its own column, counted from ExactColumn; the sum is formed before the
    // streaming, as + binds tighter than <<.
    gp << "  " << data << " using 1:" << ExactColumn + v << " with linespoints lw 2 pt "
       << Points[v] << " lc rgb '" << Colours[v] << "' title "
       << GnuplotQuoted(QStringLiteral("Varnock, ") + variantTitle(v)) << ", \\\n";
  }
  // The sweep runs multimon-ng on the steady tone only, so without that variant there is nothing
  // to draw.
  if (plan.multimon && plan.variants[Steady]) {
    gp << "  " << data << " using 1:" << MultimonColumn + Wide
       << " with linespoints lw 2 pt 13 lc rgb '#9467bd' title 'multimon-ng, steady tone', \\\n"
       << "  " << data << " using 1:" << MultimonColumn + Filtered
       << " with linespoints lw 1.5 dt 4 pt 12 lc rgb '#9467bd' "
          "title 'multimon-ng, 250 Hz filter', \\\n";
  }
  if (plan.variants[Steady]) gp << limitLine(data);
  // No continuation here: the bare newline ends the plot command. The unset lines then clear the
  // target marks, which would otherwise show up in the second panel as well; arrow 1 and label 1
  // stay, since both panels use them.
  gp << "  " << data << " using 1:" << FalseCleanColumn
     << " axes x1y2 with lines lw 1.5 dt 2 lc rgb '#a00000' title 'false records (right axis)'\n"
     << "unset arrow 2\nunset object 1\nunset object 2\nunset label 2\n";
}

// Built like the clean panel, but it sets no marks of its own and so has nothing to unset.
void writeConditionsPanel(QTextStream &gp, const QString &data, const Plan &plan, int frames) {
  gp << "set title \"As real passes sound: " << frames << " frames a point\"\n"
     << "plot \\\n";
  for (int v = FirstCondition; v < VariantCount; ++v) {
    if (!plan.variants[v]) continue;
    // The point type runs from 1 to 13 and then starts again: the first condition gets 1, the
    // thirteenth 13 and a fourteenth would get 1.
    gp << "  " << data << " using 1:" << ExactColumn + v << " with linespoints lw 2 pt "
       << (v - FirstCondition) % 13 + 1 << " lc rgb '" << Colours[v] << "' title "
       << GnuplotQuoted(variantTitle(v)) << ", \\\n";
  }
  if (plan.variants[Steady]) gp << limitLine(data);
  gp << "  " << data << " using 1:" << FalseConditionsColumn
     << " axes x1y2 with lines lw 1.5 dt 2 lc rgb '#a00000' title 'false records (right axis)'\n";
}

}  // namespace

// Returns false without touching the script if the plan has no variant to draw, and also if the
// script cannot be opened or gnuplot fails.
bool PlotCurve(const PlotFiles &files, const Plan &plan, int cleanFrames, int conditionFrames) {
  const bool anyClean = plan.variants[Steady] || plan.variants[Drift] || plan.variants[DriftFading];
  const bool anyCondition = std::any_of(plan.variants.begin() + FirstCondition, plan.variants.end(),
                                        [](bool b) { return b; });
  if (!anyClean && !anyCondition) return false;
  QFile script(files.script);
  if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QTextStream gp(&script);
  // Each flag counts as 0 or 1, so the layout has one row for each panel written below, and at
  // least one after the check above.
  writeSettings(gp, files.svg, int(anyClean) + int(anyCondition));
  const QString data = GnuplotQuoted(files.data);
  if (anyClean) writeCleanPanel(gp, data, plan, cleanFrames);
  if (anyCondition) writeConditionsPanel(gp, data, plan, conditionFrames);
  gp << "unset multiplot\n";
  // gnuplot is another process that reads the script by its path, so everything buffered must be
  // in the file before it starts.
  gp.flush();
  script.close();
  return RunGnuplot(files.script);
}

// gnuplot interprets backslashes inside double quotes, so they are doubled, and an inner double
// quote, which would end the string, becomes a single one: a\b "c" comes out as "a\\b 'c'".
QString GnuplotQuoted(const QString &text) {
  return u'"' + QString(text).replace(u'\\', QStringLiteral("\\\\")).replace(u'"', u'\'') + u'"';
}

// Blocks the calling thread until gnuplot ends, for a minute at most.
bool RunGnuplot(const QString &scriptPath) {
  QProcess gnuplot;
  gnuplot.start(QStringLiteral("gnuplot"), {scriptPath});
  // A program that could not be started also makes the wait return false. The exit code means
  // something only after a normal exit, so the status is tested first.
  if (!gnuplot.waitForFinished(60000) || gnuplot.exitStatus() != QProcess::NormalExit ||
      gnuplot.exitCode() != 0) {
    std::fprintf(stderr, "audio bench: gnuplot failed: %s\n",
                 gnuplot.readAllStandardError().constData());
    return false;
  }
  return true;
}

}  // namespace varnock::bench
