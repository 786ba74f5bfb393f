// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// When a recording began, from the tags its recorder wrote, or else from the name it
// gave the file.

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace varnock::audio::input {

/// The value of a recording's tag by its name ("date", "origination_date"), without
/// regard to case; empty when it has none.
using TagLookup = std::function<QString(const char *name)>;

/// When the recording began, where its tags say so with a time of day: a "date" or
/// "creation_time" in ISO 8601 (taken as UTC where it names no zone: logs of passes are
/// kept in UTC), or a Broadcast WAV origination date and time (a date alone and a time
/// alone). A date with its zone is
/// surest, the Broadcast WAV time next, a zone-less date last.
std::optional<QDateTime> RecordingStart(const TagLookup &tag);

/// When the recording began, where its file name carries it as a recorder writes it:
/// gqrx "gqrx_20240501_120000_145980000.wav", SDR Console "01-May-2024 120000.000
/// 435.790MHz.wav", SatDump "2024-05-01_12-00-00-000_..." (milliseconds optional) and
/// SatNOGS "satnogs_1234567_2024-05-01T12-00-00.ogg". These recorders write the time
/// in UTC, and it is taken as UTC. A name that holds no such time, or an impossible one,
/// gives none.
std::optional<QDateTime> RecordingStartFromName(const QString &fileName);

}  // namespace varnock::audio::input
