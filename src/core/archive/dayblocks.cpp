// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/dayblocks.h"

#include "archive/schema.h"
#include "beaconframe.h"

#include <QByteArray>
#include <QHash>
#include <QtEndian>

#include <array>

namespace varnock::archive {

namespace {

// Finds the days whose blocks are out of date and rebuilds one from its records and readings. The
// records are read in order of time and id, and each one's place in that order ties the blobs
// together: times and codes follow it, and sources names it. The blobs are written little-endian,
// so they read the same on any machine.
template <typename T>
void appendLittleEndian(QByteArray &bytes, T value) {
  const qsizetype at = bytes.size();
  bytes.resize(at + qsizetype(sizeof(T)));
  qToLittleEndian(value, bytes.data() + at);
}

}  // namespace

QList<qint64> StaleDays(Database &database, int limit) {
  Statement stale = database.prepare("SELECT day FROM day_block WHERE stale ORDER BY day LIMIT ?1");
  stale.bindInt(1, limit);
  QList<qint64> days;
  while (stale.next()) days.append(stale.integer(0));
  return days;
}

void RebuildDayBlock(Database &database, qint64 day) {
  // The day runs from its first millisecond up to, but not including, the first of the next, so a
  // record at midnight belongs to one day only. Day 1 covers 86,400,000 to 172,799,999.
  const qint64 start = day * DayMilliseconds;
  Statement records = database.prepare(
      "SELECT id, utc_ms, line FROM record WHERE utc_ms >= ?1 AND utc_ms < ?2 "
      "ORDER BY utc_ms, id");
  records.bindInt(1, start).bindInt(2, start + DayMilliseconds);
  QByteArray times;
  std::array<QByteArray, beacon::GroupCount> codes;
  QHash<qint64, quint32> placeOf;
  while (records.next()) {
    // The size before the insert is the place: the first record gets 0, the second 1.
    placeOf.insert(records.integer(0), quint32(placeOf.size()));
    appendLittleEndian(times, records.integer(1));
    const QString line = records.text(2);
    for (int g = 0; g < beacon::GroupCount; ++g) {
      for (int c = 0; c < beacon::GroupLength; ++c) {
        // A line is 52 characters by the archive's own check; a shorter one written by
        // another program reads as unreadable groups, never as someone else's digits.
        const qsizetype at = beacon::GroupOffset(g) + c;
        appendLittleEndian(codes[std::size_t(g)],
                           char16_t(at < line.size() ? line[at].unicode() : u'?'));
      }
    }
  }
  // A failed read may have ended early. Returning here keeps a partial day from replacing the
  // block, or an empty one from deleting it.
  if (database.failed()) return;

  if (placeOf.isEmpty()) {
    Statement drop = database.prepare("DELETE FROM day_block WHERE day = ?1");
    drop.bindInt(1, day).run();
    Statement dropCodes = database.prepare("DELETE FROM day_codes WHERE day = ?1");
    dropCodes.bindInt(1, day).run();
    return;
  }

  Statement readings = database.prepare(
      "SELECT g.record_id, g.source_id FROM reading g JOIN record r ON r.id = g.record_id "
      "WHERE r.utc_ms >= ?1 AND r.utc_ms < ?2 ORDER BY r.utc_ms, r.id, g.source_id");
  readings.bindInt(1, start).bindInt(2, start + DayMilliseconds);
  QByteArray sources;
  // One pair a reading, so a record heard by two sources appears twice with the same place.
  while (readings.next()) {
    appendLittleEndian(sources, placeOf.value(readings.integer(0)));
    appendLittleEndian(sources, quint32(readings.integer(1)));
  }

  Statement block = database.prepare(
      "INSERT OR REPLACE INTO day_block(day, stale, record_count, times, sources) "
      "VALUES (?1, 0, ?2, ?3, ?4)");
  // Writing the block also clears its stale mark, so the day is not listed again until it changes.
  block.bindInt(1, day).bindInt(2, placeOf.size()).bindBlob(3, times).bindBlob(4, sources).run();
  Statement channel =
      database.prepare("INSERT OR REPLACE INTO day_codes(day, channel, codes) VALUES (?1, ?2, ?3)");
  for (int g = 0; g < beacon::GroupCount; ++g) {
    channel.bindInt(1, day).bindInt(2, g).bindBlob(3, codes[std::size_t(g)]).run();
  }
}

}  // namespace varnock::archive
