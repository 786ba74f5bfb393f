// SPDX-License-Identifier: GPL-3.0-or-later
#include "figures.h"

#include "numbertext.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>
#include <optional>

namespace varnock::bench {

namespace {

/// A figure as measured.
struct Reading {
  QString measured;
  QString reference;
  QString ratio;
  bool met = false;
  QStringList notes;  ///< lines under its row
};

/// The part of the plan a figure belongs to: its row is left out where that did not run.
enum class Part { Curve, Noise, Speed, Memory };

struct Figure {
  Part part;
  const char *label;  ///< %1: the minutes of sound it is measured on, if `seconds` says
  double Plan::*seconds;
  const char *target;
  /// None where it could not be measured: the row says "not run".
  std::optional<Reading> (*measure)(const Measured &);
  const char *notRunLabel = nullptr;  ///< the label then, if not the same
};

const QString None = QStringLiteral("-");

std::optional<std::size_t> snrIndex(const Plan &plan, double snr) {
  for (std::size_t s = 0; s < plan.snrDb.size(); ++s) {
    if (plan.snrDb[s] == snr) return s;
  }
  return std::nullopt;
}

/// The lowest SNR from which every point up reads at least 90 % exactly.
std::optional<double> ninetyPercentPoint(const Measured &run,
                                         const std::function<double(const Tally &)> &share) {
  const Plan &plan = run.plan;
  std::optional<double> lowest;
  std::vector<std::size_t> order(plan.snrDb.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&plan](std::size_t a, std::size_t b) { return plan.snrDb[a] > plan.snrDb[b]; });
  for (std::size_t s : order) {
    if (share(run.sweep.points[s][Steady]) < 0.9) break;
    lowest = plan.snrDb[s];
  }
  return lowest;
}

std::optional<Reading> exactSteady(const Measured &run) {
  const auto s = run.plan.variants[Steady] ? snrIndex(run.plan, -8) : std::nullopt;
  if (!s) return std::nullopt;
  const Tally &t = run.sweep.points[*s][Steady];
  const QString multimon =
      run.plan.multimon ? QStringLiteral("multimon-ng ") + Percent(t.multimonShare(Wide)) : None;
  return Reading{Percent(t.exactShare()), multimon, None, t.exactShare() >= 0.9, {}};
}

std::optional<Reading> exactDriftFading(const Measured &run) {
  const auto s = run.plan.variants[DriftFading] ? snrIndex(run.plan, -5) : std::nullopt;
  if (!s) return std::nullopt;
  const Tally &t = run.sweep.points[*s][DriftFading];
  return Reading{Percent(t.exactShare()),
                 QStringLiteral("steady ") + Percent(run.sweep.points[*s][Steady].exactShare()),
                 None,
                 t.exactShare() >= 0.9,
                 {}};
}

std::optional<Reading> lowestNinetyPercent(const Measured &run) {
  if (!run.plan.variants[Steady]) return std::nullopt;
  const auto ours = ninetyPercentPoint(run, [](const Tally &t) { return t.exactShare(); });
  const auto theirs = ninetyPercentPoint(run, [](const Tally &t) { return t.multimonShare(Wide); });
  const auto at = [](const std::optional<double> &snr) {
    return snr ? SignedDb(*snr) : QStringLiteral("none");
  };
  return Reading{at(ours),
                 run.plan.multimon ? QStringLiteral("multimon-ng ") + at(theirs) : None,
                 ours && theirs ? QStringLiteral("%1 dB").arg(*theirs - *ours) : None,
                 ours && *ours <= -8,
                 {}};
}

/// The false records at each SNR over the variants from `from` to `to`, as the plot has
/// them: the worst point, and the share over all points. With some fifty records a point
/// one false record is already 2 %, so only none meets the target; the share over all
/// points says how rare they are.
std::optional<Reading> falseRecords(const Measured &run, int from, int to) {
  const Plan &plan = run.plan;
  if (std::none_of(plan.variants.begin() + from, plan.variants.begin() + to,
                   [](bool ran) { return ran; })) {
    return std::nullopt;
  }
  Tally all, worst;
  std::optional<std::size_t> worstAt;
  for (std::size_t s = 0; s < plan.snrDb.size(); ++s) {
    Tally point;
    for (int v = from; v < to; ++v) point += run.sweep.points[s][v];
    all += point;
    if (point.falseShare() > worst.falseShare()) {
      worst = point;
      worstAt = s;
    }
  }
  Reading reading{Percent(worst.falseShare(), 2),
                  QStringLiteral("%1 of %2 in all: %3")
                      .arg(all.falseRecords)
                      .arg(all.records)
                      .arg(Percent(all.falseShare(), 2)),
                  None,
                  worst.falseShare() <= 0.005,
                  {}};
  if (worstAt) {
    reading.notes << QStringLiteral("worst at %1: %2 of %3 records")
                         .arg(SignedDb(plan.snrDb[*worstAt]))
                         .arg(worst.falseRecords)
                         .arg(worst.records);
  }
  if (all.repeats > 0) {
    reading.notes
        << QStringLiteral("%1 right records repeated a frame already read").arg(all.repeats);
  }
  return reading;
}

std::optional<Reading> falseRecordsClean(const Measured &run) {
  return falseRecords(run, 0, FirstCondition);
}

std::optional<Reading> falseRecordsConditions(const Measured &run) {
  return falseRecords(run, FirstCondition, VariantCount);
}

std::optional<Reading> noiseRecords(const Measured &run) {
  const Tally &noise = run.sweep.noise;
  return Reading{QString::number(noise.records),
                 QStringLiteral("%1 frames reported").arg(noise.heardFrames),
                 None,
                 noise.records == 0,
                 {}};
}

/// In processor time of the one thread: on a shared machine the wall clock also counts
/// the others' work.
std::optional<Reading> decodeSpeed(const Measured &run) {
  const Timing &decode = run.speed.decode, &read = run.speed.readOnly;
  if (!decode.measured() || !read.measured()) return std::nullopt;
  const double decodeRate = run.plan.speedSeconds / decode.cpuSeconds;
  const double readRate = run.plan.speedSeconds / read.cpuSeconds;
  return Reading{QStringLiteral("%1 x real time").arg(decodeRate, 0, 'f', 0),
                 QStringLiteral("%1 x read+resample").arg(readRate, 0, 'f', 0),
                 QString::number(readRate / decodeRate, 'f', 1),
                 decodeRate >= 300,
                 {QString::asprintf("decode %.2f s CPU (%.2f s wall), %d records; read and "
                                    "resample %.2f s CPU (%.2f s wall); best of %d",
                                    decode.cpuSeconds, decode.wallSeconds, decode.records,
                                    read.cpuSeconds, read.wallSeconds, run.plan.speedRepeats)}};
}

QString mebibytes(long kib) { return QStringLiteral("%1 MiB").arg(double(kib) / 1024, 0, 'f', 1); }

/// The long recording's peak beside the short one's: it may hold more only by its records.
std::optional<Reading> peakMemory(const Measured &run) {
  const ProbeResult &shortPass = run.memory.shortPass, &middle = run.memory.middlePass,
                    &longPass = run.memory.longPass;
  if (!shortPass.ran || !longPass.ran) return std::nullopt;
  // Each record's 52 characters as UTF-16 in a list: generous. The peak of the resident
  // memory also moves by a page or two with whatever happens to be in flight at its
  // moment: 1 % of it is allowed for that.
  const long recordsKiB = long((longPass.records - shortPass.records) * 128 / 1024 + 1);
  const long slackKiB = shortPass.peakKiB / 100;
  return Reading{
      mebibytes(longPass.peakKiB),
      QStringLiteral("%1 min: %2")
          .arg(run.plan.shortSeconds / 60)
          .arg(mebibytes(shortPass.peakKiB)),
      QString::number(double(longPass.peakKiB) / double(shortPass.peakKiB), 'f', 2),
      longPass.peakKiB <= shortPass.peakKiB + recordsKiB + slackKiB,
      {QStringLiteral("before decoding %1; %2 min: %3; records %4 / %5 / %6")
           .arg(mebibytes(shortPass.startKiB), QString::number(run.plan.middleSeconds / 60),
                middle.ran ? mebibytes(middle.peakKiB) : QStringLiteral("not run"))
           .arg(shortPass.records)
           .arg(middle.records)
           .arg(longPass.records)}};
}

/// The figures in the order the table lists them.
const Figure Figures[] = {
    {Part::Curve, "6 exact frames, steady, -8 dB", nullptr, ">= 90 %", exactSteady},
    {Part::Curve, "7 exact frames, drift+fading, -5 dB", nullptr, ">= 90 %", exactDriftFading},
    {Part::Curve, "8 lowest SNR with >= 90 % exact, steady", nullptr, "<= -8 dB",
     lowestNinetyPercent},
    {Part::Curve, "9 false records, worst SNR", nullptr, "<= 0.5 % at every SNR",
     falseRecordsClean},
    {Part::Curve, "9 the same, as real passes sound", nullptr, "<= 0.5 % at every SNR",
     falseRecordsConditions},
    {Part::Noise, "10 records in %1 min of noise alone", &Plan::noiseSeconds, "0", noiseRecords},
    {Part::Speed, "11 decode, %1 min 48 kHz WAV, one core", &Plan::speedSeconds,
     ">= 300 x real time", decodeSpeed, "11 decode speed"},
    {Part::Memory, "12 peak memory, %1 min recording", &Plan::longSeconds,
     "<= short + records + 1 %", peakMemory, "12 peak memory"},
};

bool ran(const Plan &plan, Part part) {
  switch (part) {
    case Part::Curve: return plan.curve;
    case Part::Noise: return plan.noise;
    case Part::Speed: return plan.speed;
    case Part::Memory: return plan.memory;
  }
  return false;
}

void printRow(const QString &label, const Reading &reading, const char *target) {
  std::printf("%-40s %18s %26s %7s  %-26s %s\n", qPrintable(label), qPrintable(reading.measured),
              qPrintable(reading.reference), qPrintable(reading.ratio), target,
              reading.met ? "met" : "MISSED");
  for (const QString &note : reading.notes) std::printf("%40s %s\n", "", qPrintable(note));
}

}  // namespace

void PrintFigures(const Measured &run) {
  std::printf("\n%-40s %18s %26s %7s  %-26s %s\n", "figure", "measured", "reference", "ratio",
              "target", "");
  for (const Figure &figure : Figures) {
    if (!ran(run.plan, figure.part)) continue;
    QString label = QString::fromUtf8(figure.label);
    if (figure.seconds) label = label.arg(run.plan.*figure.seconds / 60);
    if (const std::optional<Reading> reading = figure.measure(run)) {
      printRow(label, *reading, figure.target);
    } else {
      std::printf("%-40s %18s\n", figure.notRunLabel ? figure.notRunLabel : qPrintable(label),
                  "not run");
    }
  }
}

}  // namespace varnock::bench
