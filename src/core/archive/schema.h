// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The archive's tables, version by version. A new version is one more step at the end
// of the list: the step's SQL brings an archive of the version before up to it, and a new
// archive runs every step from the first. Steps are never changed once released, since
// archives of every earlier version must still come up through them.

#include "archive/sqlite.h"

namespace varnock::archive {

/// Marks a SQLite file as ours (PRAGMA application_id): "VRNK".
inline constexpr qint32 ApplicationId = 0x56524E4B;

/// The newest version this program writes.
int CurrentSchemaVersion();

/// Brings the archive up to `toVersion`, from the version it is at (0 for an empty file),
/// in one transaction; false, with the failure kept by the connection, if any step
/// fails, and then the file is as it was. Another program bringing it up at the same time
/// does it first, or after.
bool MigrateSchema(Database &database, int toVersion);

/// The milliseconds of a UTC day, the unit of the archive's day blocks.
inline constexpr qint64 DayMilliseconds = 86'400'000;

}  // namespace varnock::archive
