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

/// The SNR at which `variant` reads `level` of its frames exactly: from the top down, the
/// last point at or above it and the first below, the line between them; the lowest point
/// where it never falls below.
std::optional<double> crossingDb(const Measured &run, int variant, double level) {
  const Plan &plan = run.plan;
  if (!plan.variants[variant] || plan.snrDb.size() < 2) return std::nullopt;
  std::vector<std::size_t> order(plan.snrDb.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&plan](std::size_t a, std::size_t b) { return plan.snrDb[a] > plan.snrDb[b]; });
  const auto share = [&](std::size_t s) { return run.sweep.points[s][variant].exactShare(); };
  if (share(order[0]) < level) return std::nullopt;
  for (std::size_t i = 1; i < order.size(); ++i) {
    const std::size_t above = order[i - 1], below = order[i];
    if (share(below) >= level) continue;
    const double t = (level - share(below)) / (share(above) - share(below));
    return plan.snrDb[below] + t * (plan.snrDb[above] - plan.snrDb[below]);
  }
  return plan.snrDb[order.back()];
}

/// An I/Q variant's curve beside the steady tone's it was made from: where each reads
/// half of the frames exactly, and where 90 %.
std::optional<Reading> iqAgainstSteady(const Measured &run, int variant, double withinDb) {
  const auto steady = crossingDb(run, Steady, 0.5), iq = crossingDb(run, variant, 0.5);
  if (!steady || !iq) return std::nullopt;
  const auto steady90 = crossingDb(run, Steady, 0.9), iq90 = crossingDb(run, variant, 0.9);
  Reading reading{QString::asprintf("%+.2f dB", *iq),
                  QString::asprintf("steady %+.2f dB", *steady),
                  QString::asprintf("%+.2f dB", *iq - *steady),
                  *iq - *steady <= withinDb,
                  {}};
  if (steady90 && iq90) {
    reading.notes << QString::asprintf("90 %% exact: %+.2f dB, steady %+.2f dB, %+.2f dB apart",
                                       *iq90, *steady90, *iq90 - *steady90);
  }
  return reading;
}

std::optional<Reading> iqThroughDoppler(const Measured &run) {
  return iqAgainstSteady(run, IqDoppler, 0.5);
}

std::optional<Reading> iqSearched(const Measured &run) {
  return iqAgainstSteady(run, IqSearched, 1.0);
}

/// The I/Q pass decoded from its file at each rate, in the one thread's processor time,
/// beside the same pass as sound.
std::optional<Reading> iqSpeed(const Measured &run) {
  const SpeedResult &speed = run.speed;
  const auto at250 = std::find_if(speed.iq.begin(), speed.iq.end(),
                                  [](const IqTiming &t) { return t.rateHz == 250000; });
  if (at250 == speed.iq.end() || !at250->doppler.measured() || !speed.iqAsSound.measured())
    return std::nullopt;
  const double seconds = run.plan.iqSpeedSeconds;
  const auto rate = [seconds](const Timing &t) { return seconds / t.cpuSeconds; };
  Reading reading{
      QStringLiteral("%1 x real time").arg(rate(at250->doppler), 0, 'f', 0),
      QStringLiteral("as sound %1 x").arg(rate(speed.iqAsSound), 0, 'f', 0),
      QString::number(rate(speed.iqAsSound) / rate(at250->doppler), 'f', 1),
      rate(at250->doppler) >= 100 && at250->searched.measured() && rate(at250->searched) >= 100,
      {}};
  for (const IqTiming &t : speed.iq) {
    if (!t.doppler.measured() || !t.searched.measured()) continue;
    reading.notes << QString::asprintf(
        "%.0f kHz: Doppler given %.0f x (%.2f s CPU, %d records), searched for %.0f x (%.2f s, "
        "%d records)",
        t.rateHz / 1000, rate(t.doppler), t.doppler.cpuSeconds, t.doppler.records, rate(t.searched),
        t.searched.cpuSeconds, t.searched.records);
  }
  reading.notes << QString::asprintf("the same pass as a 48 kHz WAV: %.2f s CPU, %d records",
                                     speed.iqAsSound.cpuSeconds, speed.iqAsSound.records);
  return reading;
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
    {Part::Curve, "13 I/Q through its Doppler, 50 % exact", nullptr, "<= steady + 0.5 dB",
     iqThroughDoppler},
    {Part::Curve, "13 I/Q searched for, 50 % exact", nullptr, "<= steady + 1 dB", iqSearched},
    {Part::Speed, "14 decode, %1 min I/Q 250 kHz from file", &Plan::iqSpeedSeconds,
     ">= 100 x real time, searched too", iqSpeed, "14 I/Q decode speed"},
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
