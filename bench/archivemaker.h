// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Archives for the benchmarks and the screenshots: a year of passes whose channels move
// as a satellite's do, over the seasons, the orbit and the pass.

#include "archive/archive.h"
#include "archive/readings.h"
#include "beaconframe.h"

#include <QDateTime>
#include <QString>

#include <cmath>
#include <optional>

namespace varnock::bench {

/// How the passes of a made archive lie.
struct ArchiveLayout {
  qint64 startMs = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
  int days = 365;
  int passesADay = 24;
  int framesAPass = 114;
  qint64 frameSpacingMs = 10'000;  ///< more than the archive's 5 s, so frames stay apart
  /// Now and then a group not read, as over a real pass.
  bool gaps = false;
  /// With it, each record keeps where the satellite was then.
  const orbit::StationOrbit *orbit = nullptr;
};

/// A cut-number group for a value 0..999.
inline QString GroupOf(int value) {
  QString text;
  for (int divisor : {100, 10, 1}) {
    const QChar digit(char16_t(u'0' + (value / divisor) % 10));
    const qsizetype cut = beacon::CutDigits.indexOf(digit);
    text += cut >= 0 ? beacon::CutLetters[cut] : digit;
  }
  return text;
}

/// The frame sent at `ms`, `day` days and `inPass` frames into a pass.
inline QString FrameAt(qint64 ms, int day, int inPass, bool gaps) {
  const double season = std::sin(2 * M_PI * (day - 80) / 365.0);
  const double orbit = std::sin(2 * M_PI * double(ms % 6'540'000) / 6'540'000.0);
  const int temperature = std::clamp(int(std::lround(12 + 9 * season + 4 * orbit)), -30, 99);
  const int volts = int(std::lround(812 - day * 0.3 + 3 * orbit));            // V × 100, falls
  const int current = int(std::lround(180 + 40 * (1 + orbit) + inPass % 3));  // mA
  const int power = int(std::lround(120 + 20 * season));                      // mW
  const QString temperatureGroup = temperature < 0 ? u'T' + GroupOf(-temperature).right(2)
                                                   : u'A' + GroupOf(temperature).right(2);
  QString groups = QStringLiteral("TTT") +
                   (day % 30 < 20 ? QStringLiteral("TTA") : QStringLiteral("TAT")) +
                   temperatureGroup + GroupOf(power) + GroupOf(volts) + GroupOf(current) +
                   GroupOf(176) + GroupOf(300 + inPass % 7) + GroupOf(current / 2) + GroupOf(5) +
                   GroupOf(123) + GroupOf(500) + GroupOf(40);
  if (gaps && (ms / 10'000) % 17 == 3)
    groups.replace(3 * (1 + (ms / 10'000) % 11), 3, QStringLiteral("???"));
  return QStringLiteral("BJ1SAXWXW") + groups + QStringLiteral("XWXW");
}

/// Makes the archive at `path`, a transaction every 20,000 records; its day blocks built.
inline std::optional<QString> MakeArchive(const QString &path, const ArchiveLayout &layout) {
  archive::ArchiveProblem problem;
  auto made = archive::Archive::open(path, archive::Archive::Purpose::Store, problem);
  if (!made) return problem.message();
  const archive::Source input{
      archive::SourceKind::SoundInput, QStringLiteral("USB Audio CODEC Analog Stereo"), {}};
  qint64 stored = 0;
  const qint64 passSpacing = 86'400'000 / layout.passesADay;
  for (int day = 0; day < layout.days; ++day) {
    for (int pass = 0; pass < layout.passesADay; ++pass) {
      // Each pass a little later than the one the day before, as an orbit precesses.
      const qint64 passStart = layout.startMs + day * 86'400'000LL + pass * passSpacing +
                               (day * 97'000LL) % (passSpacing / 4);
      for (int frame = 0; frame < layout.framesAPass; ++frame) {
        archive::Reading reading;
        reading.utcMs = passStart + frame * layout.frameSpacingMs;
        reading.line = FrameAt(*reading.utcMs, day, frame, layout.gaps);
        reading.source = input;
        reading.offsetSeconds = frame * layout.frameSpacingMs / 1000.0;
        reading.measured = {812.0 + frame % 5, 8.0 + frame % 9, 19.5, 0.9991, std::nullopt};
        if (layout.orbit) archive::AddGeometry(reading, *layout.orbit);
        const auto result = made->store(reading);
        if (const auto *found = archive::ProblemIn(result)) return found->message();
        if (++stored % 20'000 == 0) {
          if (const auto found = made->commit()) return found->message();
        }
      }
    }
  }
  if (const auto found = made->commit()) return found->message();
  if (const auto found = made->rebuildStaleDays()) return found->message();
  return std::nullopt;
}

}  // namespace varnock::bench
