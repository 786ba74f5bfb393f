// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/schema.h"

#include <QByteArray>

#include <iterator>

namespace varnock::archive {

namespace {

// Version 1: records, the sources they were heard from, and the day blocks that let a
// channel over a year be read in a few milliseconds.
//
// A record is one frame the beacon sent; each source that heard it adds a reading of its
// own, and the record's line is every group any of them read. Times are milliseconds
// since 1970 UTC. A day block copies, for one UTC day, its records' times and codes in
// time order; the triggers mark a day stale whenever anything it copies changes, and a
// stale day is read from the records themselves until its block is built again, so a
// block never disagrees with the records.
constexpr const char *Version1 = R"sql(
CREATE TABLE source (
  id INTEGER PRIMARY KEY,
  kind TEXT NOT NULL,
  name TEXT NOT NULL,
  sha256 BLOB
);
CREATE UNIQUE INDEX source_by_content ON source(sha256) WHERE sha256 IS NOT NULL;
CREATE UNIQUE INDEX source_by_name ON source(kind, name) WHERE sha256 IS NULL;

CREATE TABLE record (
  id INTEGER PRIMARY KEY,
  utc_ms INTEGER CHECK (utc_ms >= 0),
  line TEXT NOT NULL
);
CREATE INDEX record_by_time ON record(utc_ms);

CREATE TABLE reading (
  id INTEGER PRIMARY KEY,
  record_id INTEGER NOT NULL REFERENCES record(id),
  source_id INTEGER NOT NULL REFERENCES source(id),
  line TEXT NOT NULL,
  utc_ms INTEGER,
  offset_s REAL,
  text_key BLOB,
  pitch_hz REAL,
  snr_db REAL,
  wpm REAL,
  confidence REAL,
  unreadable_groups INTEGER NOT NULL,
  heard_as TEXT,
  stored_utc_ms INTEGER NOT NULL
);
CREATE INDEX reading_by_record ON reading(record_id);
CREATE INDEX reading_by_place ON reading(source_id, offset_s);
CREATE UNIQUE INDEX reading_by_text_key ON reading(text_key) WHERE text_key IS NOT NULL;

CREATE TABLE day_block (
  day INTEGER PRIMARY KEY,
  stale INTEGER NOT NULL,
  record_count INTEGER NOT NULL DEFAULT 0,
  times BLOB,
  sources BLOB
);
CREATE TABLE day_codes (
  day INTEGER NOT NULL,
  channel INTEGER NOT NULL,
  codes BLOB NOT NULL,
  PRIMARY KEY (day, channel)
);

CREATE TRIGGER record_added AFTER INSERT ON record WHEN NEW.utc_ms IS NOT NULL BEGIN
  INSERT OR IGNORE INTO day_block(day, stale) VALUES (NEW.utc_ms / 86400000, 1);
  UPDATE day_block SET stale = 1 WHERE day = NEW.utc_ms / 86400000;
END;
CREATE TRIGGER record_changed AFTER UPDATE OF utc_ms, line ON record BEGIN
  UPDATE day_block SET stale = 1 WHERE day = OLD.utc_ms / 86400000;
  INSERT OR IGNORE INTO day_block(day, stale)
    SELECT NEW.utc_ms / 86400000, 1 WHERE NEW.utc_ms IS NOT NULL;
  UPDATE day_block SET stale = 1 WHERE day = NEW.utc_ms / 86400000;
END;
CREATE TRIGGER record_removed AFTER DELETE ON record BEGIN
  UPDATE day_block SET stale = 1 WHERE day = OLD.utc_ms / 86400000;
END;
CREATE TRIGGER reading_added AFTER INSERT ON reading BEGIN
  UPDATE day_block SET stale = 1
    WHERE day = (SELECT utc_ms / 86400000 FROM record WHERE id = NEW.record_id);
END;
CREATE TRIGGER reading_changed AFTER UPDATE OF record_id, source_id ON reading BEGIN
  UPDATE day_block SET stale = 1
    WHERE day IN (SELECT utc_ms / 86400000 FROM record WHERE id IN (OLD.record_id, NEW.record_id));
END;
CREATE TRIGGER reading_removed AFTER DELETE ON reading BEGIN
  UPDATE day_block SET stale = 1
    WHERE day = (SELECT utc_ms / 86400000 FROM record WHERE id = OLD.record_id);
END;
)sql";

// Version 2: where the satellite was at each frame, and the orbital element sets that
// say so, kept so that the geometry can be worked out again.
constexpr const char *Version2 = R"sql(
CREATE TABLE element_set (
  id INTEGER PRIMARY KEY,
  catalogue_number INTEGER NOT NULL,
  name TEXT,
  line1 TEXT NOT NULL,
  line2 TEXT NOT NULL,
  epoch_utc_ms INTEGER NOT NULL,
  UNIQUE (line1, line2)
);
ALTER TABLE record ADD COLUMN azimuth_deg REAL;
ALTER TABLE record ADD COLUMN elevation_deg REAL;
ALTER TABLE record ADD COLUMN range_km REAL;
ALTER TABLE record ADD COLUMN doppler_hz REAL;
ALTER TABLE record ADD COLUMN element_set_id INTEGER REFERENCES element_set(id);
)sql";

// Version 3: the records to share with a telemetry database (sharequeue.h), in the order
// they are to go. Each keeps who heard it and from where, so that it goes as it was heard
// whatever the settings say by the time it is sent; `claimed_*` names the sender that has
// it on the way, so that two programs sending from one archive never send it twice.
constexpr const char *Version3 = R"sql(
CREATE TABLE share (
  id INTEGER PRIMARY KEY,
  record_id INTEGER NOT NULL UNIQUE REFERENCES record(id),
  state TEXT NOT NULL CHECK (state IN ('waiting', 'sent', 'refused', 'held')),
  callsign TEXT NOT NULL,
  latitude_deg REAL NOT NULL CHECK (latitude_deg BETWEEN -90 AND 90),
  longitude_deg REAL NOT NULL CHECK (longitude_deg BETWEEN -180 AND 180),
  norad_id INTEGER NOT NULL,
  downlink_hz REAL,
  queued_utc_ms INTEGER NOT NULL,
  tries INTEGER NOT NULL DEFAULT 0,
  tried_utc_ms INTEGER,
  done_utc_ms INTEGER,
  server TEXT,
  note TEXT,
  claimed_by TEXT,
  claimed_utc_ms INTEGER
);
CREATE INDEX share_by_state ON share(state, id);
)sql";

/// Step n brings version n - 1 to version n.
constexpr const char *Steps[] = {Version1, Version2, Version3};

}  // namespace

int CurrentSchemaVersion() { return int(std::size(Steps)); }

bool MigrateSchema(Database &database, int toVersion) {
  Transaction transaction(database);
  // Read under the write lock: what was read before it may be old by now.
  const int fromVersion = int(database.queryInteger("PRAGMA user_version").value_or(-1));
  if (fromVersion < 0 || toVersion > CurrentSchemaVersion() || fromVersion > toVersion) {
    return false;
  }
  if (fromVersion == toVersion) return transaction.commit();
  for (int version = fromVersion + 1; version <= toVersion; ++version) {
    database.exec(Steps[version - 1]);
  }
  database.exec(QByteArray("PRAGMA application_id = " + QByteArray::number(ApplicationId) +
                           "; PRAGMA user_version = " + QByteArray::number(toVersion))
                    .constData());
  return transaction.commit();
}

}  // namespace varnock::archive
