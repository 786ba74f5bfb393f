// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Readings of the records the program finds: heard in sound, or read in a text.

#include "archive/archiverecord.h"
#include "orbit/stationorbit.h"
#include "records/fromsound.h"

#include <QStringView>

namespace varnock::archive {

/// A frame heard in sound, with its source, its place in it and what was measured.
Reading HeardReading(const QString &normalizedLine, const FromSound &sound);

/// A line of a text (a log, the paste area), at `textKey` (TextKeys), at `utcMs` where the
/// user says when it was received.
Reading TextReading(const QString &normalizedLine, const Source &source, const QByteArray &textKey,
                    std::optional<qint64> utcMs = std::nullopt);

/// Gives a reading with a UTC where the satellite was then, from the station `orbit` is
/// made for, and the set that says so. A reading without a UTC, or at an instant the
/// model gives no position for, is left without: no geometry rather than a wrong one.
void AddGeometry(Reading &reading, const orbit::StationOrbit &orbit);

/// An element set as the archive keeps it.
KeptElementSet KeptSetOf(const orbit::ElementSet &set);

/// The normalised lines of a paste area's text (as FindTelemetryLines splits it), each
/// with its key in that text: the same text pasted again gives the same keys.
QList<std::pair<QString, QByteArray>> KeyedTelemetryLines(QStringView pasteText);

}  // namespace varnock::archive
