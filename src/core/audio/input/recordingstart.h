// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// When a recording began, from the tags its recorder wrote (the name it gave the file is
// read in recordingname.h).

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

}  // namespace varnock::audio::input
