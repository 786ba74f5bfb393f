// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The statements the archive stores with, prepared once for its connection.

#include "archive/archive.h"

namespace varnock::archive {

// SQLite checks tables and columns when it prepares, so the schema must be in place before this is
// built. Archive declares m_statements after m_database, so the statements are destroyed before
// their connection.
struct Archive::Statements {
  explicit Statements(Database &db)
      : sourceByContent(db.prepare("SELECT id FROM source WHERE sha256 = ?1")),
        sourceByName(
            db.prepare("SELECT id FROM source WHERE kind = ?1 AND name = ?2 AND sha256 IS NULL")),
        addSource(db.prepare("INSERT INTO source(kind, name, sha256) VALUES (?1, ?2, ?3)")),
        readingByTextKey(db.prepare("SELECT record_id FROM reading WHERE text_key = ?1")),
        readingNearOffset(
            db.prepare("SELECT id, record_id, line FROM reading WHERE source_id = ?1 AND offset_s "
                       "BETWEEN ?2 - ?3 AND ?2 + ?3 ORDER BY abs(offset_s - ?2), id LIMIT 1")),
        recordsNearTime(
            db.prepare("SELECT id, line FROM record WHERE utc_ms BETWEEN ?1 - ?2 AND ?1 + ?2 "
                       "ORDER BY abs(utc_ms - ?1), id")),
        readingOfSource(
            db.prepare("SELECT id, line FROM reading WHERE record_id = ?1 AND source_id = ?2 "
                       "ORDER BY id LIMIT 1")),
        addRecord(db.prepare(
            "INSERT INTO record(utc_ms, line, azimuth_deg, elevation_deg, range_km, doppler_hz, "
            "element_set_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")),
        // Only a record without any geometry, and only at its own time.
        recordToFill(db.prepare(
            "SELECT 1 FROM record WHERE id = ?1 AND utc_ms = ?2 AND azimuth_deg IS NULL AND "
            "elevation_deg IS NULL AND range_km IS NULL AND doppler_hz IS NULL")),
        fillGeometry(db.prepare("UPDATE record SET azimuth_deg = ?2, elevation_deg = ?3, "
                                "range_km = ?4, doppler_hz = ?5, element_set_id = ?6 "
                                "WHERE id = ?1")),
        elementSetByLines(db.prepare("SELECT id FROM element_set WHERE line1 = ?1 AND line2 = ?2")),
        addElementSet(db.prepare("INSERT INTO element_set(catalogue_number, name, line1, line2, "
                                 "epoch_utc_ms) VALUES (?1, ?2, ?3, ?4, ?5)")),
        addReading(db.prepare(
            "INSERT INTO reading(record_id, source_id, line, utc_ms, offset_s, text_key, "
            "pitch_hz, snr_db, wpm, confidence, unreadable_groups, heard_as, stored_utc_ms) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)")),
        improveReading(
            db.prepare("UPDATE reading SET line = ?2, pitch_hz = ?3, snr_db = ?4, wpm = ?5, "
                       "confidence = ?6, unreadable_groups = ?7, heard_as = ?8 WHERE id = ?1")),
        readingLines(db.prepare("SELECT line FROM reading WHERE record_id = ?1 "
                                "ORDER BY unreadable_groups, confidence DESC, id")),
        recordLine(db.prepare("SELECT line FROM record WHERE id = ?1")),
        setRecordLine(db.prepare("UPDATE record SET line = ?2 WHERE id = ?1")) {}

  Statement sourceByContent;
  // Matches only sources stored without a hash; one with the same kind and name but with a hash is
  // not found here.
  Statement sourceByName;
  Statement addSource;
  Statement readingByTextKey;
  // The nearest reading of one source within ?3 seconds either side. With readings at 10.0 and
  // 10.4, an offset of 10.3 and a tolerance of 0.5, it gives the one at 10.4.
  Statement readingNearOffset;
  // Has no LIMIT: it gives each record in the window, nearest first, and the lower id first where
  // two are equally near.
  Statement recordsNearTime;
  Statement readingOfSource;
  Statement addRecord;
  // NULL equals nothing in SQL, so a record without a time never gives a row.
  Statement recordToFill;
  // Overwrites whatever is there; the conditions are in recordToFill, which has to be asked first.
  Statement fillGeometry;
  Statement elementSetByLines;
  Statement addElementSet;
  Statement addReading;
  // Leaves the record, source, time, offset, text key and storing time as they were first stored.
  Statement improveReading;
  // Best first, in the same order as ReadingOrder in archive_read.cpp; change the two together.
  Statement readingLines;
  Statement recordLine;
  Statement setRecordLine;
};

}  // namespace varnock::archive
