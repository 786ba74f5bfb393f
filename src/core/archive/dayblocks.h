// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Day blocks: for each UTC day, its records' times, sources and codes, each a blob in
// time order, so that a year is read as 365 rows rather than a million. A block copies
// what the records hold and nothing else; the values are decoded from the codes when read,
// as from the records' lines. The schema's triggers mark a day stale when its records
// change, and a stale day is read from the records themselves (timeline.cpp).
//
//   times    one little-endian int64 a record: milliseconds since 1970 UTC
//   sources  two little-endian uint32 a reading: the record's place in the day, the
//            source's id
//   codes    one row a channel: three UTF-16 units a record, the code as in its line

#include "archive/sqlite.h"

#include <QList>

namespace varnock::archive {

/// Up to `limit` days whose blocks are stale, oldest first.
QList<qint64> StaleDays(Database &database, int limit);

/// Builds the block of `day` (days since 1970 UTC) from its records, or drops it when
/// the day has none. Runs inside the caller's write transaction; a failure is kept by
/// the connection.
void RebuildDayBlock(Database &database, qint64 day);

}  // namespace varnock::archive
