// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/readings.h"

#include "archive/textkeys.h"
#include "records/telemetryline.h"

#include <cmath>

namespace varnock::archive {

// Builds readings from sound or from text and adds the satellite's geometry to those with a time.
// Text lines get their keys from KeyedTelemetryLines first, and AddGeometry needs utcMs already
// set.
Reading HeardReading(const QString &normalizedLine, const FromSound &sound) {
  Reading reading;
  reading.line = normalizedLine;
  if (sound.utc) reading.utcMs = sound.utc->toMSecsSinceEpoch();
  reading.source = {sound.source.live ? SourceKind::SoundInput : SourceKind::Recording,
                    sound.source.name, sound.source.sha256};
  reading.offsetSeconds = sound.seconds;
  reading.measured = {sound.pitchHz, sound.snrDb, sound.wpm, sound.confidence,
                      sound.heardAs.isEmpty() ? std::nullopt : std::optional(sound.heardAs)};
  return reading;
}

Reading TextReading(const QString &normalizedLine, const Source &source, const QByteArray &textKey,
                    std::optional<qint64> utcMs) {
  Reading reading;
  reading.line = normalizedLine;
  reading.source = source;
  reading.textKey = textKey;
  reading.utcMs = utcMs;
  return reading;
}

void AddGeometry(Reading &reading, const orbit::StationOrbit &orbit) {
  // Cleared first, so that a reading whose time or position is unknown does not keep geometry from
  // an earlier call.
  reading.geometry = {};
  reading.elementSet.reset();
  if (!reading.utcMs) return;
  const std::optional<orbit::RecordGeometry> geometry =
      orbit::GeometryAt(orbit, double(*reading.utcMs) / 1000.0);
  if (!geometry) return;
  reading.geometry = {geometry->azimuthDeg, geometry->elevationDeg, geometry->rangeKm,
                      geometry->dopplerHz};
  reading.elementSet = KeptSetOf(orbit.set);
}

KeptElementSet KeptSetOf(const orbit::ElementSet &set) {
  // The epoch goes from seconds to milliseconds; rounding matters because a product a hair below a
  // whole number would lose a millisecond if truncated.
  return {set.catalogueNumber, set.name, set.line1, set.line2,
          qint64(std::llround(set.epoch * 1000.0))};
}

QList<std::pair<QString, QByteArray>> KeyedTelemetryLines(QStringView pasteText) {
  QList<std::pair<QString, QByteArray>> lines;
  TextKeys keys;
  qsizetype start = 0;
  for (;;) {
    const qsizetype end = pasteText.indexOf(u"\r\n", start);
    const QStringView piece = pasteText.sliced(start, (end < 0 ? pasteText.size() : end) - start);
    // Pieces that are not telemetry are fed to the keys too. The order is addPiece, nextKey,
    // endLine for each piece, and only CR LF ends one: "A\r\nB" gives "A", then start = 3 and "B".
    keys.addPiece(piece);
    if (const std::optional<QString> line = AcceptTelemetryLine(piece)) {
      lines.append({*line, keys.nextKey(*line)});
    }
    keys.endLine();
    if (end < 0) break;
    start = end + 2;
  }
  return lines;
}

}  // namespace varnock::archive
