// SPDX-License-Identifier: GPL-3.0-or-later
// Storing readings in a real archive file and reading them back: nothing twice, one
// frame heard by several sources is one record, and the record shows the whole reading.
#include "archive/archive.h"

#include "archivetesting.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <thread>

using namespace varnock;
using namespace varnock::archive;
using namespace varnock::testing;

namespace {

// Stores readings through the archive and reads them back as records, checking both the outcome
// reported for each reading and what the history then shows. The table IdentityCases drives the
// first test: it says which readings are repeats, which join a record and which start one. The
// tests after it cover the stored fields, the order and time limits of the history, refused
// readings, batches that are not committed and two writers at once. The fixture ArchiveInFolder
// supplies the archive and the helpers store(), history() and openArchive(). Times are offsets in
// milliseconds from T, so T + 45'000 is 45 seconds later.
const qint64 T = Utc(2026, 1, 4, 10, 21, 33.56);
const QByteArray PassContent = "the bytes of a recording";
const Source PassWav = Recording(QStringLiteral("pass.wav"), PassContent);
// Shares PassContent with PassWav under another name. A reading from it counts as already there,
// so a recording is known by its bytes and not by its file name.
const Source SameContentOtherName = Recording(QStringLiteral("copy of pass.flac"), PassContent);
const Source OtherRecording = Recording(QStringLiteral("other.wav"), "another recording");
const Source Radio = Input(QStringLiteral("USB Audio CODEC Analog Stereo"));
const Source SecondRadio = Input(QStringLiteral("Built-in Audio Analog Stereo"));

// Makes a reading of pasted text, which has no place in a recording to be known by. The key does
// that work: the same key again is a repeat, while different keys stay apart even where line and
// time are equal.
Reading fromText(const QString &line, std::optional<qint64> utcMs, const QByteArray &key) {
  Reading reading;
  reading.line = line;
  reading.utcMs = utcMs;
  reading.source = {SourceKind::Paste, QStringLiteral("pasted in the window"), {}};
  reading.textKey = key;
  return reading;
}

// What the history should show of one record: its merged line and how many readings stand behind
// it. A repeat from the same source adds nothing to that number.
struct ExpectedRecord {
  QString line;
  int readings;
};

// Readings and outcomes run in step, the outcome at an index being that of the reading at the same
// index. Records can be fewer, as several readings may share one.
struct IdentityCase {
  const char *name;
  QList<Reading> readings;
  QList<Stored> outcomes;
  QList<ExpectedRecord> records;  // in the history's order
};

// Two different frames, used where readings must not merge. They stand above IdentityCases because
// that table copies them while the globals are initialised, which happens in the order of
// definition.
const QString A = FrameLine(23);
const QString B = FrameLine(24);

const IdentityCase IdentityCases[] = {
    {"the same recording decoded again",
     {Heard(A, T, PassWav, 10), Heard(B, T + 45'000, PassWav, 55), Heard(A, T, PassWav, 10),
      Heard(B, T + 45'000, PassWav, 55.2)},
     {Stored::NewRecord, Stored::NewRecord, Stored::AlreadyThere, Stored::AlreadyThere},
     {{A, 1}, {B, 1}}},
    {"the same recording under another name",
     {Heard(A, T, PassWav, 10), Heard(A, T, SameContentOtherName, 10)},
     {Stored::NewRecord, Stored::AlreadyThere},
     {{A, 1}}},
    {"the same recording without a time, decoded again",
     {Heard(A, {}, PassWav, 10), Heard(A, {}, PassWav, 10.4), Heard(A, {}, PassWav, 60)},
     {Stored::NewRecord, Stored::AlreadyThere, Stored::NewRecord},
     {{A, 1}, {A, 1}}},
    {"one frame heard live and in a recording",
     {Heard(A, T, Radio, 100), Heard(A, T + 1'200, OtherRecording, 20)},
     {Stored::NewRecord, Stored::NewSource},
     {{A, 2}}},
    {"one frame heard by two receivers",
     {Heard(A, T, Radio, 100), Heard(A, T - 800, SecondRadio, 7)},
     {Stored::NewRecord, Stored::NewSource},
     {{A, 2}}},
    {"gaps first, then the whole reading",
     {Heard(WithGaps(A, {3, 4}), T, Radio, 100), Heard(A, T + 500, OtherRecording, 20)},
     {Stored::NewRecord, Stored::NewSource},
     {{A, 2}}},
    {"the whole reading first, then one with gaps",
     {Heard(A, T, Radio, 100), Heard(WithGaps(A, {3, 4}), T + 500, OtherRecording, 20)},
     {Stored::NewRecord, Stored::NewSource},
     {{A, 2}}},
    {"two readings with gaps make the whole line",
     {Heard(WithGaps(A, {1, 2}), T, Radio, 100), Heard(WithGaps(A, {8}), T + 500, PassWav, 20)},
     {Stored::NewRecord, Stored::NewSource},
     {{A, 2}}},
    {"a group none read stays unread",
     {Heard(WithGaps(A, {1, 2}), T, Radio, 100), Heard(WithGaps(A, {2}), T + 500, PassWav, 20)},
     {Stored::NewRecord, Stored::NewSource},
     {{WithGaps(A, {2}), 2}}},
    {"readings that disagree are two frames",
     {Heard(A, T, Radio, 100), Heard(B, T + 1'000, PassWav, 20)},
     {Stored::NewRecord, Stored::NewRecord},
     {{A, 1}, {B, 1}}},
    {"frames alike, one after the other",
     {Heard(A, T, Radio, 100), Heard(A, T + 40'000, Radio, 140), Heard(A, T + 40'000, PassWav, 40)},
     {Stored::NewRecord, Stored::NewRecord, Stored::NewSource},
     {{A, 1}, {A, 2}}},
    {"the same input hearing one frame twice",
     {Heard(A, T, Radio, 100), Heard(A, T + 300, Radio, 100.3)},
     {Stored::NewRecord, Stored::AlreadyThere},
     {{A, 1}}},
    {"the same recording decoded again, reading more",
     {Heard(WithGaps(A, {5, 6}), T, PassWav, 10), Heard(WithGaps(A, {6}), T, PassWav, 10.1),
      Heard(WithGaps(A, {5, 6, 7}), T, PassWav, 10)},
     {Stored::NewRecord, Stored::BetterReading, Stored::AlreadyThere},
     {{WithGaps(A, {6}), 1}}},
    {"the same recording decoded again, reading otherwise",
     {Heard(WithGaps(A, {5}), T, PassWav, 10), Heard(WithGaps(B, {5}), T, PassWav, 10)},
     {Stored::NewRecord, Stored::AlreadyThere},
     {{WithGaps(A, {5}), 1}}},
    {"a paste added again",
     {fromText(A, {}, "key 1"), fromText(B, {}, "key 2"), fromText(A, {}, "key 1"),
      fromText(B, {}, "key 2")},
     {Stored::NewRecord, Stored::NewRecord, Stored::AlreadyThere, Stored::AlreadyThere},
     {{A, 1}, {B, 1}}},
    {"a paste of alike lines given one time",
     {fromText(A, T, "key 1"), fromText(A, T, "key 2"), fromText(A, T, "key 3")},
     {Stored::NewRecord, Stored::NewRecord, Stored::NewRecord},
     {{A, 1}, {A, 1}, {A, 1}}},
    {"a paste of a frame heard live",
     {Heard(A, T, Radio, 100), fromText(A, T + 2'000, "key 1")},
     {Stored::NewRecord, Stored::NewSource},
     {{A, 2}}},
};

// GoogleTest builds a new fixture object for each case. The expected records are complete lists,
// so a case must start from an empty archive.
class Identity : public ArchiveInFolder, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(Identity, NothingTwiceAndOneRecordAFrame) {
  const IdentityCase &c = GetParam();
  QList<Stored> outcomes;
  // Stored one at a time in the table's order, because an outcome depends on what is already
  // there: the first of two equal readings is the new record and the second the repeat.
  for (const Reading &reading : c.readings) outcomes.append(store(reading));
  EXPECT_EQ(outcomes, c.outcomes);

  // Read back through a connection of its own, as another program would.
  m_archive = openArchive(Archive::Purpose::Read);
  const QList<ArchivedRecord> records = history();
  // Has to be an ASSERT: the loop below uses one index for both lists and would run past the end
  // of the expected ones if the history held more.
  ASSERT_EQ(records.size(), c.records.size());
  for (qsizetype i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].line, c.records[i].line) << "record " << i;
    EXPECT_EQ(records[i].readings.size(), c.records[i].readings) << "record " << i;
  }
}

// The last argument makes the test names from the parameters. GoogleTest wants them unique, so a
// new case needs a name of its own.
INSTANTIATE_TEST_SUITE_P(Archive, Identity, ::testing::ValuesIn(IdentityCases), ByCaseName());

using ArchiveReadBack = ArchiveInFolder;

TEST_F(ArchiveReadBack, EverythingStoredComesBackWithItsSource) {
  // The reading with a gap goes in first and the whole one second, so the order checked below
  // cannot simply be the order of storing.
  Reading heard = Heard(WithGaps(A, {3}), T, PassWav, 43.25, 0.9931);
  heard.measured.heardAs = QStringLiteral("BJ1SA XW XW ... [6?E] ...");
  store(heard);
  store(Heard(A, T + 900, Radio, 1020.5));

  const QList<ArchivedRecord> records = history();
  ASSERT_EQ(records.size(), 1);
  const ArchivedRecord &record = records.front();
  // The record keeps T, the time of the first and earlier reading, although its line comes from
  // the whole reading at T + 900.
  EXPECT_EQ(record.utcMs, T);
  EXPECT_EQ(record.line, A);
  // No geometry was given to the archive, so the field must come back empty and not as an azimuth
  // of 0.
  EXPECT_FALSE(record.geometry.azimuthDeg);
  ASSERT_EQ(record.readings.size(), 2);
  // The whole reading first.
  const ArchivedReading &live = record.readings[0];
  EXPECT_EQ(live.source, Radio);
  EXPECT_EQ(live.utcMs, T + 900);
  // An exact comparison is fine for a double here, since 1020.5 has an exact binary form.
  EXPECT_EQ(live.offsetSeconds, 1020.5);
  EXPECT_EQ(live.unreadableGroups, 0);
  const ArchivedReading &recorded = record.readings[1];
  EXPECT_EQ(recorded.source, PassWav);
  EXPECT_EQ(recorded.line, WithGaps(A, {3}));
  EXPECT_EQ(recorded.unreadableGroups, 1);
  // Compares the measurements as one value, so what was set in heardAs, brackets and dots
  // included, must return unchanged.
  EXPECT_EQ(recorded.measured, heard.measured);
}

TEST_F(ArchiveReadBack, TimesFromAndToBothIncludedAndUntimedRecordsLast) {
  // The record without a time is stored first and expected last, so the order of storing cannot
  // pass for the right one.
  store(Heard(FrameLine(1), {}, OtherRecording, 5));
  for (int i = 0; i < 5; ++i) store(Heard(FrameLine(10 + i), T + i * 60'000, Radio, i * 60.0));
  store(Heard(FrameLine(2), T - 3'600'000, PassWav, 5));  // stored later, heard earlier

  auto lines = [](const QList<ArchivedRecord> &records) {
    QStringList out;
    for (const ArchivedRecord &record : records) out << record.line;
    return out;
  };
  EXPECT_EQ(lines(history()),
            QStringList({FrameLine(2), FrameLine(10), FrameLine(11), FrameLine(12), FrameLine(13),
                         FrameLine(14), FrameLine(1)}));
  // The limits fall exactly on the frames at one and three minutes, and both are in the result.
  EXPECT_EQ(lines(history({T + 60'000, T + 180'000})),
            QStringList({FrameLine(11), FrameLine(12), FrameLine(13)}));
  // An open end takes what is left after T + 200'000, which is the frame at T + 240'000. The
  // record without a time stays out as soon as a limit is set.
  EXPECT_EQ(lines(history({T + 200'000, {}})), QStringList({FrameLine(14)}));
  // One millisecond before T leaves out the frame at T itself, so just the one heard an hour
  // earlier remains.
  EXPECT_EQ(lines(history({{}, T - 1})), QStringList({FrameLine(2)}));

  // Seven records are 1 untimed + 5 a minute apart + 1 an hour early. The last time is T + 4 *
  // 60'000, as the untimed record has no part in first and last.
  const auto counts = std::get<ArchiveCounts>(m_archive->counts());
  EXPECT_EQ(counts.records, 7);
  EXPECT_EQ(counts.untimed, 1);
  EXPECT_EQ(counts.firstMs, T - 3'600'000);
  EXPECT_EQ(counts.lastMs, T + 240'000);
}

TEST_F(ArchiveReadBack, WhatCannotGoInIsRefusedAndSpoilsNothing) {
  store(Heard(A, T, Radio, 1));
  const Reading notALine = Heard(QStringLiteral("BJ1SAXWXW"), T, Radio, 2);
  // The line is a good one here, so the refusal can come only from the time, which lies before the
  // epoch.
  const Reading beforeTime = Heard(B, -5, Radio, 2);
  for (const Reading &bad : {notALine, beforeTime}) {
    const auto stored = m_archive->storeNow(bad);
    // Must stop the test if there is no problem, as the next line dereferences it.
    ASSERT_TRUE(ProblemIn(stored));
    EXPECT_EQ(ProblemIn(stored)->kind, ArchiveProblem::Kind::Invalid);
  }
  // A good reading must go in straight after the refusals, over the same connection; a refusal
  // that left a transaction open or broken would show here.
  EXPECT_EQ(store(Heard(B, T + 60'000, Radio, 61)), Stored::NewRecord);
  EXPECT_EQ(history().size(), 2);
}

TEST_F(ArchiveReadBack, NothingOfAnUncommittedBatchIsKept) {
  // Calls the archive's own store(), which leaves the reading in an open batch, where storeNow()
  // also commits it.
  ASSERT_FALSE(Failed(m_archive->store(Heard(A, T, Radio, 1))));
  ASSERT_FALSE(Failed(m_archive->store(Heard(B, T + 60'000, Radio, 61))));
  m_archive->rollback();
  EXPECT_TRUE(history().isEmpty());
  // Storing again after the rollback shows that the connection can start a new batch.
  ASSERT_FALSE(Failed(m_archive->store(Heard(B, T + 60'000, Radio, 61))));
  m_archive.reset();  // closed before committing: a program killed halfway
  m_archive = openArchive(Archive::Purpose::Read);
  EXPECT_TRUE(history().isEmpty());
}

TEST_F(ArchiveReadBack, TwoWritersAtOnceLoseNothing) {
  constexpr int EachStores = 150;
  // Each thread opens a connection of its own and shares no more than the path with the test. A
  // failed open returns with the count at 0, which the checks after the joins then report.
  auto writer = [this](const Source &source, qint64 firstMs, int *stored) {
    ArchiveProblem problem;
    auto archive = Archive::open(m_path, Archive::Purpose::Store, problem);
    if (!archive) return;
    for (int i = 0; i < EachStores; ++i) {
      // Frames a minute apart, the two writers' frames half a minute apart.
      const auto result =
          archive->storeNow(Heard(FrameLine(i % 50), firstMs + i * 60'000, source, i * 60.0));
      if (!ProblemIn(result)) ++*stored;
    }
  };
  int first = 0, second = 0;
  std::thread a(writer, Radio, T, &first);
  std::thread b(writer, SecondRadio, T + 30'000, &second);
  // Both joins must come before the counts are read, since the threads write to them without a
  // lock.
  a.join();
  b.join();
  EXPECT_EQ(first, EachStores);
  EXPECT_EQ(second, EachStores);
  EXPECT_EQ(history().size(), 2 * EachStores);
}

}  // namespace
