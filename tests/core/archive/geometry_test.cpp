// SPDX-License-Identifier: GPL-3.0-or-later
// Where the satellite was at each record, in a real archive file: what the tracker says
// for the record's UTC and the station, kept with the element set that says so, each set
// once; a record without a UTC or without an orbit keeps none.
#include "archive/archive.h"
#include "archive/geometrytext.h"
#include "archive/readings.h"

#include "archivetesting.h"
#include "rownames.h"
#include "xw1sets.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace varnock;
using namespace varnock::archive;
using namespace varnock::testing;

namespace {

const orbit::Station Munich{48.137, 11.575, 520};
const Source Radio = Input(QStringLiteral("USB Audio CODEC Analog Stereo"));
const Source PassWav = Recording(QStringLiteral("pass.wav"), "the bytes of a recording");

/// The set of 2015-03-27, older than the one of xw1sets.h.
const QString Line1Of2015 =
    QStringLiteral("1 36122U 09072B   15086.08104948 -.00000060  00000-0 -43517-4 0  9998");
const QString Line2Of2015 =
    QStringLiteral("2 36122 100.2040 133.7805 0007170 310.4492  49.6026 13.16325179253654");

orbit::StationOrbit orbitOf(const orbit::ElementSet &set, const orbit::Station &station) {
  QString problem;
  const std::optional<orbit::Sgp4> model = orbit::Sgp4::FromElements(set, problem);
  EXPECT_TRUE(model) << problem.toStdString();
  return {set, orbit::Tracker(*model, station), orbit::Xw1BeaconHz};
}

orbit::ElementSet setOf2015() {
  return orbit::ReadElementSets(QStringLiteral("XW-1\n") + Line1Of2015 + u'\n' + Line2Of2015)
      .sets.value(0);
}

/// What the tracker says at `utcMs`, as the archive should keep it.
Geometry trackerSays(const orbit::Tracker &tracker, qint64 utcMs) {
  const std::optional<orbit::LookAngles> look = tracker.look(double(utcMs) / 1000.0);
  EXPECT_TRUE(look);
  return {look->azimuthDeg, look->elevationDeg, look->rangeKm,
          orbit::DopplerShiftHz(orbit::Xw1BeaconHz, look->rangeRateKmPerS)};
}

QHash<qint64, KeptElementSet> keptSets(Archive &archive) {
  auto sets = archive.elementSets();
  if (const ArchiveProblem *problem = ProblemIn(sets)) {
    ADD_FAILURE() << problem->message().toStdString();
    return {};
  }
  return std::get<QHash<qint64, KeptElementSet>>(std::move(sets));
}

/// Hours after the set's epoch, a millisecond off the second.
qint64 afterEpoch(double hours) {
  return qint64(std::llround(Xw1Set().epoch * 1000.0 + hours * 3'600'000.0)) + 7;
}

using RecordGeometry = ArchiveInFolder;

TEST_F(RecordGeometry, IsWhatTheTrackerSaysForTheRecordsUtcWithTheSetKept) {
  const orbit::StationOrbit orbit = orbitOf(Xw1Set(), Munich);
  QList<qint64> times;
  for (double hours : {0.0, 1.5, 7.25, 30.0, 240.0}) times << afterEpoch(hours);
  for (qsizetype i = 0; i < times.size(); ++i) {
    Reading reading = Heard(FrameLine(int(i)), times[i], Radio, 60.0 * double(i));
    AddGeometry(reading, orbit);
    EXPECT_EQ(store(reading), Stored::NewRecord);
  }
  // Read back through a connection of its own, as another program would.
  m_archive = openArchive(Archive::Purpose::Read);
  const QList<ArchivedRecord> records = history();
  ASSERT_EQ(records.size(), times.size());
  const QHash<qint64, KeptElementSet> kept = keptSets(*m_archive);
  ASSERT_EQ(kept.size(), 1);  // one set, stored once, for every record worked out with it
  for (qsizetype i = 0; i < records.size(); ++i) {
    const ArchivedRecord &record = records[i];
    EXPECT_EQ(record.geometry, trackerSays(orbit.tracker, times[i])) << "record " << i;
    ASSERT_TRUE(record.elementSetId && kept.contains(*record.elementSetId));
  }
  const KeptElementSet &set = kept.begin().value();
  EXPECT_EQ(set.catalogueNumber, orbit::Xw1CatalogueNumber);
  EXPECT_EQ(set.line1, Xw1Line1);
  EXPECT_EQ(set.line2, Xw1Line2);
  // Day 353.21947918 of 2016 is 2016-12-18 05:16:03.0012 UTC.
  EXPECT_EQ(set.epochUtcMs, Utc(2016, 12, 18, 5, 16) + 3'001);

  // Worked out again from what was kept: the set's own lines and the station.
  const orbit::ElementSet again =
      orbit::ReadElementSets(set.line1 + u'\n' + set.line2).sets.value(0);
  const orbit::StationOrbit redone = orbitOf(again, Munich);
  for (qsizetype i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].geometry, trackerSays(redone.tracker, times[i])) << "record " << i;
  }
}

struct WithoutCase {
  const char *name;
  std::optional<qint64> utcMs;
  bool orbitKnown;
  Geometry given;  ///< what the reading brings besides, if anything
};

const WithoutCase WithoutCases[] = {
    {"no UTC, an orbit known", {}, true, {}},
    {"a UTC, no orbit", afterEpoch(1), false, {}},
    // A reading that says where the satellite was but not when: kept nowhere.
    {"no UTC, but a geometry given", {}, false, {120.5, 33.2, 1450.2, -2100}},
    {"angles that cannot be", afterEpoch(1), false, {361, 95, -4, std::nan("")}},
};

class WithoutGeometry : public ArchiveInFolder,
                        public ::testing::WithParamInterface<WithoutCase> {};

TEST_P(WithoutGeometry, TheColumnsStayEmpty) {
  const WithoutCase &c = GetParam();
  Reading reading = Heard(FrameLine(3), c.utcMs, PassWav, 43.25);
  if (c.orbitKnown) AddGeometry(reading, orbitOf(Xw1Set(), Munich));
  if (c.given.known()) {
    reading.geometry = c.given;
    reading.elementSet = KeptSetOf(Xw1Set());
  }
  EXPECT_EQ(store(reading), Stored::NewRecord);
  const QList<ArchivedRecord> records = history();
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(records.front().geometry, Geometry());
  EXPECT_FALSE(records.front().elementSetId);
  Statement row = m_archive->database().prepare(
      "SELECT azimuth_deg IS NULL AND elevation_deg IS NULL AND range_km IS NULL AND "
      "doppler_hz IS NULL AND element_set_id IS NULL FROM record");
  ASSERT_TRUE(row.next());
  EXPECT_EQ(row.integer(0), 1);
  row.reset();
  EXPECT_TRUE(keptSets(*m_archive).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Archive, WithoutGeometry, ::testing::ValuesIn(WithoutCases), ByCaseName());

TEST_F(RecordGeometry, ARecordWithoutIsGivenItOnlyAtItsOwnUtc) {
  const orbit::StationOrbit orbit = orbitOf(Xw1Set(), Munich);
  const qint64 t = afterEpoch(2);
  // Heard live without an orbit, then in another recording 0.8 s later with one: the
  // record's UTC is the first, and the second's geometry is not of it.
  store(Heard(FrameLine(1), t, Radio, 100));
  Reading later = Heard(FrameLine(1), t + 800, PassWav, 20);
  AddGeometry(later, orbit);
  EXPECT_EQ(store(later), Stored::NewSource);
  EXPECT_EQ(history().front().geometry, Geometry());
  // The live input's reading again, now with the orbit, at the record's own UTC.
  Reading again = Heard(FrameLine(1), t, Radio, 100);
  AddGeometry(again, orbit);
  EXPECT_EQ(store(again), Stored::AlreadyThere);
  EXPECT_EQ(history().front().geometry, trackerSays(orbit.tracker, t));

  // A record that has its geometry keeps it, whatever set a later reading brings.
  const orbit::StationOrbit other = orbitOf(setOf2015(), Munich);
  Reading withOther = Heard(FrameLine(1), t, Radio, 100);
  AddGeometry(withOther, other);
  ASSERT_NE(withOther.geometry, trackerSays(orbit.tracker, t));
  store(withOther);
  const ArchivedRecord record = history().front();
  EXPECT_EQ(record.geometry, trackerSays(orbit.tracker, t));
  ASSERT_TRUE(record.elementSetId);
  const QHash<qint64, KeptElementSet> sets = keptSets(*m_archive);
  EXPECT_EQ(sets.value(*record.elementSetId).line1, Xw1Line1);
  EXPECT_EQ(sets.size(), 1);  // the other set made nothing and was not kept
}

TEST_F(RecordGeometry, EachSetKeptOnceAndNoneOfARolledBackBatch) {
  const orbit::StationOrbit older = orbitOf(setOf2015(), Munich);
  const orbit::StationOrbit newer = orbitOf(Xw1Set(), Munich);
  auto reading = [](int n, const orbit::StationOrbit &orbit) {
    Reading r = Heard(FrameLine(n), afterEpoch(n), Radio, 3600.0 * n);
    AddGeometry(r, orbit);
    return r;
  };
  // A batch that holds a set and is rolled back: the set is not kept, and is stored
  // again with the next record that needs it.
  ASSERT_FALSE(Failed(m_archive->store(reading(1, older))));
  m_archive->rollback();
  EXPECT_EQ(store(reading(1, older)), Stored::NewRecord);
  EXPECT_EQ(store(reading(2, newer)), Stored::NewRecord);
  EXPECT_EQ(store(reading(3, older)), Stored::NewRecord);
  m_archive = openArchive(Archive::Purpose::Store);  // a fresh connection knows no ids
  EXPECT_EQ(store(reading(4, newer)), Stored::NewRecord);

  const QHash<qint64, KeptElementSet> sets = keptSets(*m_archive);
  ASSERT_EQ(sets.size(), 2);
  const QList<ArchivedRecord> records = history();
  ASSERT_EQ(records.size(), 4);
  const QStringList expected = {Line1Of2015, Xw1Line1, Line1Of2015, Xw1Line1};
  for (qsizetype i = 0; i < records.size(); ++i) {
    ASSERT_TRUE(records[i].elementSetId);
    EXPECT_EQ(sets.value(*records[i].elementSetId).line1, expected[i]) << "record " << i;
  }
  const KeptElementSet named = sets.value(*records[0].elementSetId);
  EXPECT_EQ(named.name, QStringLiteral("XW-1"));
  EXPECT_EQ(named.epochUtcMs, std::llround(setOf2015().epoch * 1000.0));
}

struct TextCase {
  const char *name;
  Geometry geometry;
  QChar separator;
  const char *cells;  ///< csv's four cells, joined by commas
  const char *text;   ///< for a person
};

const TextCase TextCases[] = {
    {"a pass coming",
     {27.4604, 26.2623, 2172.0251, 7769.67},
     u'.',
     "27.5,26.3,2172.0,7770",
     "azimuth 27.5°, elevation 26.3°, 2172.0 km away, Doppler +7770 Hz"},
    {"going, with a decimal comma",
     {359.96, 5.05, 3100.44, -8421.5},
     u',',
     "360.0,5.1,3100.4,-8422",
     "azimuth 360,0°, elevation 5,1°, 3100,4 km away, Doppler -8422 Hz"},
    // Rounded to nothing, a value has no sign: -0 would read as another number.
    {"right overhead",
     {181.2, 89.96, 1210.0, -0.3},
     u'.',
     "181.2,90.0,1210.0,0",
     "azimuth 181.2°, elevation 90.0°, 1210.0 km away, Doppler 0 Hz"},
    {"at the horizon, the rest not known", {{}, -0.04, {}, {}}, u'.', ",0.0,,", "elevation 0.0°"},
};

class GeometryWritten : public ::testing::TestWithParam<TextCase> {};

TEST_P(GeometryWritten, ToTheSameDigitsEverywhere) {
  const TextCase &c = GetParam();
  EXPECT_EQ(GeometryCells(c.geometry).join(u',').toStdString(), c.cells);
  EXPECT_EQ(GeometryText(c.geometry, c.separator), QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(Archive, GeometryWritten, ::testing::ValuesIn(TextCases), ByCaseName());

}  // namespace
