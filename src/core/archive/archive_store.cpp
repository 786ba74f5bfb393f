// SPDX-License-Identifier: GPL-3.0-or-later
// Storing a reading: finding the frame it is a reading of, if the archive holds it.
#include "archive/archive.h"
#include "archive/archive_statements.h"
#include "archive/sameframe.h"
#include "archive/sharequeue.h"
#include "records/telemetryline.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace varnock::archive {

namespace {

/// The last millisecond ISO 8601 can write with four digits of year.
constexpr qint64 LatestUtcMs = 253'402'300'799'999;

// Gives the first reason that applies, or none when the reading may go in. A bad line, time or
// offset turns the whole reading away, while a bad measurement or angle is later dropped alone. A
// missing time or offset is no reason to refuse, and 0 ms, the first instant of 1970, passes.
std::optional<QString> whyNotStorable(const Reading &reading) {
  if (!IsTelemetryLine(reading.line)) return QStringLiteral("it is not a beacon line");
  if (reading.utcMs && (*reading.utcMs < 0 || *reading.utcMs > LatestUtcMs)) {
    return QStringLiteral("its time lies before 1970 or after 9999");
  }
  if (reading.offsetSeconds && !std::isfinite(*reading.offsetSeconds)) {
    return QStringLiteral("its offset is not a number");
  }
  return std::nullopt;
}

/// A measurement that is not a number is none.
std::optional<double> finite(std::optional<double> value) {
  if (value && !std::isfinite(*value)) return std::nullopt;
  return value;
}

/// A value within [low, high], or none: an angle past its range is no angle.
std::optional<double> within(std::optional<double> value, double low, double high) {
  // This must come first: NaN compares false against both bounds, so the range test alone would
  // let it through. The bounds count as inside: an azimuth of 360 is kept, one of 360.5 becomes
  // none.
  value = finite(value);
  if (value && (*value < low || *value > high)) return std::nullopt;
  return value;
}

/// The geometry a reading brings that the archive may keep: only at a known UTC, and
/// only values that can be what they say.
Geometry storableGeometry(const Reading &reading) {
  // Without a UTC every field is none, so known() is false for the result. fillGeometry relies on
  // that before it dereferences the time.
  if (!reading.utcMs) return {};
  const Geometry &given = reading.geometry;
  return {within(given.azimuthDeg, 0, 360), within(given.elevationDeg, -90, 90),
          within(given.rangeKm, 0, std::numeric_limits<double>::max()), finite(given.dopplerHz)};
}

// Takes four places in a row, and the callers number their next value after them: addRecord starts
// at 3 and goes on at 7, fillGeometry starts at 2 and goes on at 6. A field that is none still
// uses up its place.
void bindGeometry(Statement &statement, int firstPlace, const Geometry &geometry) {
  statement.bindReal(firstPlace, geometry.azimuthDeg)
      .bindReal(firstPlace + 1, geometry.elevationDeg)
      .bindReal(firstPlace + 2, geometry.rangeKm)
      .bindReal(firstPlace + 3, geometry.dopplerHz);
}

// The key of the id cache. With a hash, kind and name play no part, so a renamed recording keeps
// its id. Without one, the kind comes before the name, so a log and a paste of the same name stay
// two sources.
QString sourceKey(const Source &source) {
  if (!source.sha256.isEmpty()) return QString::fromLatin1(source.sha256.toHex());
  return SourceKindName(source.kind) + u'\n' + source.name;
}

// Fills four places in a row, so a caller starting at 3 goes on at 7 and one starting at 7 goes on
// at 11. heardAs is not among them; the callers bind it themselves.
void bindMeasurements(Statement &statement, int firstPlace, const Measurements &measured) {
  statement.bindReal(firstPlace, finite(measured.pitchHz))
      .bindReal(firstPlace + 1, finite(measured.snrDb))
      .bindReal(firstPlace + 2, finite(measured.wpm))
      .bindReal(firstPlace + 3, finite(measured.confidence));
}

}  // namespace

// Checks the reading before a transaction is begun, so a refused one touches nothing. After that
// storeReading picks the record and the result, and the record is offered for sharing in the same
// transaction. Success does not mean committed: the transaction is still open on return.
std::variant<Stored, ArchiveProblem> Archive::store(const Reading &reading) {
  if (const auto why = whyNotStorable(reading)) {
    return ArchiveProblem{ArchiveProblem::Kind::Invalid, m_path, *why};
  }
  if (auto found = beginIfNeeded()) return *found;
  const std::optional<Stored> stored = storeReading(reading);
  // storeReading sets m_storedRecordId on each path that succeeds, so the id is good here once
  // `stored` holds a value. A reading that was AlreadyThere is offered too. Without m_sharing
  // nothing is offered, and that counts as success.
  const bool offered = !stored || !m_sharing ||
                       OfferForSharing(*m_database, m_storedRecordId, *m_sharing,
                                       QDateTime::currentMSecsSinceEpoch());
  if (!stored || !offered || m_database->failed()) {
    // Nothing of this transaction may be kept: a part of it failed.
    ArchiveProblem found = problemOfFailure();
    m_transaction.reset();
    return found;
  }
  return *stored;
}

// Looks in the cache, then in the database, and adds the source only if neither has it. None means
// the database failed. The search must use the same identity as sourceKey: the content where there
// is a hash, otherwise kind and name.
std::optional<qint64> Archive::sourceId(const Source &source) {
  const QString key = sourceKey(source);
  if (const auto known = m_sourceIds.constFind(key); known != m_sourceIds.cend()) return *known;
  Statement &find =
      source.sha256.isEmpty() ? m_statements->sourceByName : m_statements->sourceByContent;
  if (source.sha256.isEmpty()) {
    find.bindText(1, SourceKindName(source.kind)).bindText(2, source.name);
  } else {
    find.bindBlob(1, source.sha256);
  }
  std::optional<qint64> id;
  if (find.next()) {
    id = find.integer(0);
    // next() gives false for a failure as well as for no row. Only a search that truly found
    // nothing may lead to an insert.
    find.reset();
  } else if (!m_database->failed()) {
    // The first name a content was stored under stays its name.
    Statement &add = m_statements->addSource;
    add.bindText(1, SourceKindName(source.kind)).bindText(2, source.name);
    if (source.sha256.isEmpty()) {
      add.bindNull(3);
    } else {
      add.bindBlob(3, source.sha256);
    }
    if (add.run()) id = m_database->lastInsertId();
  }
  if (id) m_sourceIds.insert(key, *id);
  return id;
}

// Tries the surest identity first: the text key, then the offset within the same content, then the
// time. The first match decides, and a reading that matches nothing becomes a new record. None
// means that the database failed.
std::optional<Stored> Archive::storeReading(const Reading &reading) {
  const std::optional<qint64> source = sourceId(reading.source);
  if (!source) return std::nullopt;
  if (!reading.textKey.isEmpty()) {
    Statement &byKey = m_statements->readingByTextKey;
    byKey.bindBlob(1, reading.textKey);
    if (byKey.next()) {
      const qint64 recordId = byKey.integer(0);
      m_storedRecordId = recordId;
      byKey.reset();
      // The same key is the same reading, so its line and measurements are not compared or
      // replaced. Only geometry the record still lacks can be added.
      if (!fillGeometry(recordId, reading)) return std::nullopt;
      return Stored::AlreadyThere;
    }
    // Without this check a failed search would pass for "not found" and the reading would be
    // stored a second time.
    if (m_database->failed()) return std::nullopt;
  }
  // The same recording, decoded again: the frame at the same offset.
  if (!reading.source.sha256.isEmpty() && reading.offsetSeconds) {
    Statement &near = m_statements->readingNearOffset;
    near.bindInt(1, *source).bindReal(2, *reading.offsetSeconds).bindReal(3, SameOffsetSeconds);
    if (near.next()) {
      const qint64 readingId = near.integer(0);
      const qint64 recordId = near.integer(1);
      const QString line = near.text(2);
      // The columns are copied out before the reset, as the row is gone after it.
      near.reset();
      return improveReading(readingId, recordId, line, reading);
    }
    if (m_database->failed()) return std::nullopt;
  }
  if (reading.utcMs) return storeByTime(reading, *source);
  return storeWithoutTime(reading, *source);
}

// Adds the record first, since the reading refers to its id. storeByTime ends here too when no
// record fits, so the reading may well have a time.
std::optional<Stored> Archive::storeWithoutTime(const Reading &reading, qint64 source) {
  const std::optional<qint64> record = addRecord(reading);
  if (!record || !addReading(*record, source, reading)) return std::nullopt;
  m_storedRecordId = *record;
  return Stored::NewRecord;
}

// Looks for a record near the reading's time whose line does not contradict it. The first that
// fits gets the reading, either as an improvement of what this source already said or as a new
// source.
std::optional<Stored> Archive::storeByTime(const Reading &reading, qint64 source) {
  struct Candidate {
    qint64 id;
    QString line;
  };
  QList<Candidate> candidates;
  Statement &near = m_statements->recordsNearTime;
  // The times are in milliseconds, the tolerance in seconds. Multiplying before the cast keeps a
  // fraction of a second, if there is one.
  near.bindInt(1, *reading.utcMs).bindInt(2, qint64(SameFrameSeconds * 1000));
  while (near.next()) candidates.append({near.integer(0), near.text(1)});
  if (m_database->failed()) return std::nullopt;

  // The candidates are all read before this loop, because its body changes records and must not do
  // so under a running search.
  for (const Candidate &candidate : std::as_const(candidates)) {
    // Two frames can lie close in time. One whose line contradicts the reading is passed over, and
    // a later candidate may still fit.
    if (!CompatibleLines(candidate.line, reading.line)) continue;
    Statement &own = m_statements->readingOfSource;
    own.bindInt(1, candidate.id).bindInt(2, source);
    if (own.next()) {
      const qint64 readingId = own.integer(0);
      const QString line = own.text(1);
      own.reset();
      // A text's lines are told apart by their place (the text key), not by their time:
      // a paste given one time for many lines holds many frames.
      if (!reading.textKey.isEmpty()) continue;
      return improveReading(readingId, candidate.id, line, reading);
    }
    if (m_database->failed()) return std::nullopt;
    // The order matters: the merge reads the lines of all the record's readings, so the new one
    // must be in the table first.
    if (!addReading(candidate.id, source, reading) || !mergeRecordLine(candidate.id) ||
        !fillGeometry(candidate.id, reading)) {
      return std::nullopt;
    }
    m_storedRecordId = candidate.id;
    return Stored::NewSource;
  }
  return storeWithoutTime(reading, source);
}

std::optional<Stored> Archive::improveReading(qint64 readingId, qint64 recordId,
                                              const QString &oldLine, const Reading &reading) {
  // Done before the lines are compared, so a reading that is no better can still bring the
  // geometry. The result is AlreadyThere even then.
  if (!fillGeometry(recordId, reading)) return std::nullopt;
  // A later reading of the same place that reads more of the frame, and agrees with what
  // was read before, takes its place; anything else keeps what was stored first.
  m_storedRecordId = recordId;
  const int before = UnreadableGroups(oldLine);
  const int now = UnreadableGroups(reading.line);
  // Fewer unreadable groups are needed, not just as many: going from 3 to 1 replaces the line, 2
  // against 2 keeps the old one. Lines that contradict each other also keep the old one, however
  // complete the new one is.
  if (now >= before || !CompatibleLines(oldLine, reading.line)) return Stored::AlreadyThere;
  Statement &update = m_statements->improveReading;
  update.bindInt(1, readingId).bindText(2, reading.line);
  bindMeasurements(update, 3, reading.measured);
  update.bindInt(7, now).bindOptionalText(8, reading.measured.heardAs);
  // The record's line is built from its readings, so it must be merged again once one of them has
  // changed.
  if (!update.run() || !mergeRecordLine(recordId)) return std::nullopt;
  return Stored::BetterReading;
}

std::optional<qint64> Archive::addRecord(const Reading &reading) {
  const Geometry geometry = storableGeometry(reading);
  std::optional<qint64> set;
  // A set is kept only beside geometry that survived the checks. If each value was dropped, the
  // record gets no set either.
  if (geometry.known() && reading.elementSet) {
    set = elementSetId(*reading.elementSet);
    // elementSetId gives none for a set with an empty line as well as for a failure. Only the
    // failure stops the record.
    if (m_database->failed()) return std::nullopt;
  }
  Statement &add = m_statements->addRecord;
  add.bindInt(1, reading.utcMs).bindText(2, reading.line);
  bindGeometry(add, 3, geometry);
  add.bindInt(7, set);
  if (!add.run()) return std::nullopt;
  // To be read before the next insert, which would replace it. The element set is therefore added
  // earlier and the reading later.
  return m_database->lastInsertId();
}

// True means that nothing failed, not that something was filled. A reading without usable
// geometry, or a record that is not to be filled, is no error.
bool Archive::fillGeometry(qint64 record, const Reading &reading) {
  const Geometry geometry = storableGeometry(reading);
  if (!geometry.known()) return true;
  Statement &fillable = m_statements->recordToFill;
  fillable.bindInt(1, record).bindInt(2, *reading.utcMs);
  if (!fillable.next()) return !m_database->failed();
  fillable.reset();
  // Only now the set: none is kept that no record was worked out with.
  std::optional<qint64> set;
  if (reading.elementSet) {
    set = elementSetId(*reading.elementSet);
    if (m_database->failed()) return false;
  }
  Statement &fill = m_statements->fillGeometry;
  fill.bindInt(1, record);
  bindGeometry(fill, 2, geometry);
  fill.bindInt(6, set);
  return fill.run();
}

// Finds or adds the set by its two lines and remembers the id. None is an ordinary answer when a
// line is empty, so callers ask failed() to tell it from an error. The name and number of a set
// already there are not updated.
std::optional<qint64> Archive::elementSetId(const KeptElementSet &set) {
  if (set.line1.isEmpty() || set.line2.isEmpty()) return std::nullopt;
  const QString key = set.line1 + u'\n' + set.line2;
  if (const auto known = m_elementSetIds.constFind(key); known != m_elementSetIds.cend()) {
    return *known;
  }
  Statement &find = m_statements->elementSetByLines;
  find.bindText(1, set.line1).bindText(2, set.line2);
  std::optional<qint64> id;
  if (find.next()) {
    id = find.integer(0);
    find.reset();
  } else if (!m_database->failed()) {
    Statement &add = m_statements->addElementSet;
    add.bindInt(1, qint64(set.catalogueNumber))
        .bindOptionalText(2, set.name.isEmpty() ? std::nullopt : std::optional(set.name))
        .bindText(3, set.line1)
        .bindText(4, set.line2)
        .bindInt(5, set.epochUtcMs);
    if (add.run()) id = m_database->lastInsertId();
  }
  if (id) m_elementSetIds.insert(key, *id);
  return id;
}

// Puts the line in as this source read it, with its count of unreadable groups, which must match
// the line. The last place takes the time of storing, not the time of the frame.
bool Archive::addReading(qint64 record, qint64 source, const Reading &reading) {
  Statement &add = m_statements->addReading;
  add.bindInt(1, record).bindInt(2, source).bindText(3, reading.line).bindInt(4, reading.utcMs);
  add.bindReal(5, reading.offsetSeconds);
  if (reading.textKey.isEmpty()) {
    add.bindNull(6);
  } else {
    add.bindBlob(6, reading.textKey);
  }
  bindMeasurements(add, 7, reading.measured);
  add.bindInt(11, UnreadableGroups(reading.line))
      .bindOptionalText(12, reading.measured.heardAs)
      .bindInt(13, QDateTime::currentMSecsSinceEpoch());
  return add.run();
}

// Merges from all the readings rather than from the record's present line, so a reading that was
// replaced leaves no trace of its old text.
bool Archive::mergeRecordLine(qint64 record) {
  QList<QString> lines;
  Statement &readings = m_statements->readingLines;
  readings.bindInt(1, record);
  while (readings.next()) lines.append(readings.text(0));
  Statement &current = m_statements->recordLine;
  current.bindInt(1, record);
  if (!current.next()) return false;
  const QString line = current.text(0);
  current.reset();
  const QString merged = MergedLine(lines);
  // An unchanged line is not written, so the record does not count as changed and its day block
  // need not be rebuilt.
  if (merged == line) return !m_database->failed();
  Statement &update = m_statements->setRecordLine;
  update.bindInt(1, record).bindText(2, merged);
  return update.run();
}

}  // namespace varnock::archive
