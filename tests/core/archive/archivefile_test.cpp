// SPDX-License-Identifier: GPL-3.0-or-later
// What is at the archive's path: another program's file, a damaged or newer archive, an
// archive of the first version. Whatever cannot be used is left byte for byte as it was.
#include "archive/archive.h"

#include "archive/schema.h"
#include "archivetesting.h"
#include "rownames.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace varnock;
using namespace varnock::archive;
using namespace varnock::testing;

namespace {

// All the small archives here start from this moment, and 30 records a minute apart end at
// 10:50:33, so they stay within one UTC day.
const qint64 T = Utc(2026, 1, 4, 10, 21, 33);
const Source Radio = Input(QStringLiteral("USB Audio CODEC Analog Stereo"));

// A file that cannot be opened gives the same empty array as a file with no bytes.
QByteArray contentOf(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An ASSERT in a helper like this one returns from the helper alone; the test that called it goes
// on. The file is closed when the helper returns, so its bytes are on the path before an archive
// is opened there.
void writeFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

/// An archive with a day of records, closed and checkpointed into its one file.
void makeArchive(const QString &path, int records = 200) {
  ArchiveProblem problem;
  auto archive = Archive::open(path, Archive::Purpose::Store, problem);
  ASSERT_TRUE(archive);
  // FrameLine repeats after 100 values of i, so with 200 records each line occurs twice and only
  // the UTC, a minute further each time, tells the two apart.
  for (int i = 0; i < records; ++i) {
    ASSERT_FALSE(Failed(archive->store(Heard(FrameLine(i), T + i * 60'000, Radio, i * 60.0))));
  }
  // The records went in through store() as one batch, and this ends it. commit() gives back a
  // problem if there is one, so false means that it worked.
  ASSERT_FALSE(archive->commit());
}

void makeOtherDatabase(const QString &path, int applicationId) {
  SqliteFailure failure;
  auto db = Database::open(path, Database::Mode::ReadWriteCreate, failure);
  ASSERT_TRUE(db);
  ASSERT_TRUE(
      db->exec("CREATE TABLE contacts(callsign TEXT); INSERT INTO contacts VALUES ('DL1AB')"));
  ASSERT_TRUE(db->exec(
      QByteArray("PRAGMA application_id = " + QByteArray::number(applicationId)).constData()));
}

// Only the version number in the file changes; the tables stay those of the current schema. The
// number is all that makes such an archive a newer one.
void setVersion(const QString &path, int version) {
  SqliteFailure failure;
  auto db = Database::open(path, Database::Mode::ReadWrite, failure);
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->exec(("PRAGMA user_version = " + QByteArray::number(version)).constData()));
}

/// Garbage over the records' pages, past the file's header and its schema.
void damage(const QString &path) {
  // ReadWrite keeps the content, where WriteOnly alone would cut the file to nothing. The garbage
  // runs from byte 49152 for 32768 bytes and ends at 81920, the very size the file must exceed, so
  // it overwrites pages and never lengthens the file.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_GT(file.size(), 20 * 4096);
  file.seek(12 * 4096);
  file.write(QByteArray(8 * 4096, '\x5a'));
}

// One thing to find at the path: make() puts it there, in a fresh folder, and kind is what opening
// or reading must then report, for both purposes alike.
struct ProblemCase {
  const char *name;
  std::function<void(const QString &path)> make;
  ArchiveProblem::Kind kind;
};

// The 16 bytes of the short file are SQLite's magic string with its closing zero, which the
// explicit length keeps; a whole header has 100 bytes.
const ProblemCase ProblemCases[] = {
    {"a text file", [](const QString &p) { writeFile(p, "BJ1SA XW XW TTT TTA TAV\n"); },
     ArchiveProblem::Kind::NotAnArchive},
    {"a file shorter than a database header",
     [](const QString &p) { writeFile(p, QByteArray("SQLite format 3\0", 16)); },
     ArchiveProblem::Kind::NotAnArchive},
    {"another program's database", [](const QString &p) { makeOtherDatabase(p, 0); },
     ArchiveProblem::Kind::NotAnArchive},
    {"another program's marked database",
     [](const QString &p) { makeOtherDatabase(p, 0x4c4f4731); },
     ArchiveProblem::Kind::NotAnArchive},
    {"a folder", [](const QString &p) { QDir().mkpath(p + QStringLiteral("/inside")); },
     ArchiveProblem::Kind::NotAnArchive},
    {"a damaged archive",
     [](const QString &p) {
       // The default 200 records might not fill the 20 pages that damage() asks for, hence 2000.
       makeArchive(p, 2000);
       damage(p);
     },
     ArchiveProblem::Kind::Damaged},
    {"an archive of a newer version",
     [](const QString &p) {
       makeArchive(p);
       // Counted from the current version, so the case stays one step ahead when the schema moves
       // on.
       setVersion(p, CurrentSchemaVersion() + 1);
     },
     ArchiveProblem::Kind::Newer},
};

/// Every file in the folder, with its bytes: nothing may change, and nothing may appear
/// beside the file (a journal, a log).
QMap<QString, QByteArray> folderContent(const QString &folder) {
  // Only files directly in the folder are listed. For the case that makes a folder at the path the
  // map is empty, and comparing it shows that no file appeared beside that folder.
  QMap<QString, QByteArray> files;
  for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
    files.insert(name, contentOf(QDir(folder).filePath(name)));
  }
  return files;
}

class AtThePath : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(AtThePath, IsNamedAndLeftAsItWas) {
  const ProblemCase &c = GetParam();
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("archive.sqlite"));
  c.make(path);
  // Taken after make() has closed its own connection, so whatever making the case left behind
  // counts as there before.
  const QMap<QString, QByteArray> before = folderContent(folder.path());

  // Both purposes meet the same file in turn, and the folder is compared once after both, so a
  // change made by either one shows.
  for (const auto purpose : {Archive::Purpose::Store, Archive::Purpose::Read}) {
    ArchiveProblem problem;
    std::unique_ptr<Archive> archive = Archive::open(path, purpose, problem);
    if (archive && purpose == Archive::Purpose::Read) {
      // Damage may lie where opening does not look; reading the records meets it.
      const auto found = archive->forEachRecord({}, [](const ArchivedRecord &) { return true; });
      // The callback never stops the walk, so it runs until it meets the damage; a walk that ends
      // without a problem fails the case.
      ASSERT_TRUE(found);
      problem = *found;
      archive.reset();
    }
    // Opening to store must refuse at once. Only opening to read may succeed, and then the problem
    // comes from the walk above.
    EXPECT_FALSE(archive && purpose == Archive::Purpose::Store);
    EXPECT_EQ(problem.kind, c.kind);
    EXPECT_TRUE(problem.message().startsWith(path)) << problem.message().toStdString();
    EXPECT_TRUE(problem.message().contains(QStringLiteral("left as it is")));
  }
  EXPECT_EQ(folderContent(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Archive, AtThePath, ::testing::ValuesIn(ProblemCases), ByCaseName());

TEST(ArchiveFile, MadeWhereThereIsNoneAndInAnEmptyFile) {
  QTemporaryDir folder;
  const QString nested = folder.filePath(QStringLiteral("share/varnock/archive.sqlite"));
  const QString empty = folder.filePath(QStringLiteral("empty.sqlite"));
  writeFile(empty, {});
  // An empty file counts as no archive. Reading comes first, since opening to store makes the
  // archive and Missing could not be seen afterwards; for the nested path that also means making
  // its folders.
  for (const QString &path : {nested, empty}) {
    ArchiveProblem problem;
    EXPECT_FALSE(Archive::open(path, Archive::Purpose::Read, problem));
    EXPECT_EQ(problem.kind, ArchiveProblem::Kind::Missing);
    auto archive = Archive::open(path, Archive::Purpose::Store, problem);
    ASSERT_TRUE(archive) << problem.message().toStdString();
    EXPECT_EQ(archive->schemaVersion(), CurrentSchemaVersion());
    EXPECT_FALSE(Failed(archive->storeNow(Heard(FrameLine(1), T, Radio, 1))));
  }
}

// An archive as the first version wrote it, with its records, comes up to this version
// and keeps every one of them.
TEST(ArchiveFile, TheFirstVersionIsBroughtUpToDate) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("archive.sqlite"));
  {
    // This block closes the database before the archive opens the same file.
    SqliteFailure failure;
    auto db = Database::open(path, Database::Mode::ReadWriteCreate, failure);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("PRAGMA journal_mode = WAL"));
    ASSERT_TRUE(MigrateSchema(*db, 1));
    // The first row of the new table gets id 1, which the reading statement below writes as a
    // fixed source_id.
    Statement source = db->prepare("INSERT INTO source(kind, name) VALUES ('sound input', ?1)");
    ASSERT_TRUE(source.bindText(1, Radio.name).run());
    Statement record = db->prepare("INSERT INTO record(utc_ms, line) VALUES (?1, ?2)");
    Statement reading = db->prepare(
        "INSERT INTO reading(record_id, source_id, line, utc_ms, offset_s, pitch_hz, "
        "unreadable_groups, stored_utc_ms) VALUES (?1, 1, ?2, ?3, ?4, 801.5, 0, ?3)");
    for (int i = 0; i < 30; ++i) {
      ASSERT_TRUE(record.bindInt(1, T + i * 60'000).bindText(2, FrameLine(i)).run());
      // lastInsertId() is the record just inserted; it has to be taken before this statement runs
      // and adds a row of its own.
      ASSERT_TRUE(reading.bindInt(1, db->lastInsertId())
                      .bindText(2, FrameLine(i))
                      .bindInt(3, T + i * 60'000)
                      .bindReal(4, i * 60.0)
                      .run());
    }
    EXPECT_EQ(db->queryInteger("PRAGMA user_version"), 1);
  }

  ArchiveProblem problem;
  auto archive = Archive::open(path, Archive::Purpose::Store, problem);
  ASSERT_TRUE(archive) << problem.message().toStdString();
  EXPECT_EQ(archive->schemaVersion(), CurrentSchemaVersion());
  // The archive's own answer and the number in the file are checked apart, so the upgrade must
  // have been written down too.
  EXPECT_EQ(archive->database().queryInteger("PRAGMA user_version"), CurrentSchemaVersion());
  QList<ArchivedRecord> records;
  ASSERT_FALSE(archive->forEachRecord({}, [&](const ArchivedRecord &r) {
    records.append(r);
    return true;
  }));
  ASSERT_EQ(records.size(), 30);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(records[i].utcMs, T + i * 60'000);
    EXPECT_EQ(records[i].line, FrameLine(i));
    EXPECT_EQ(records[i].readings.front().source, Radio);
    // 801.5 has an exact binary form, so plain equality holds after the round trip.
    EXPECT_EQ(records[i].readings.front().measured.pitchHz, 801.5);
    EXPECT_FALSE(records[i].geometry.elevationDeg);
  }
  // The first version's records chart from their day blocks, built on opening, and new
  // ones go in beside them.
  EXPECT_EQ(archive->database().queryInteger("SELECT count(*) FROM day_block WHERE stale = 0"), 1);
  // 40 minutes after T is 11:01:33, still the day of the old records, and the line is one already
  // stored 39 minutes earlier.
  EXPECT_FALSE(Failed(archive->storeNow(Heard(FrameLine(1), T + 40 * 60'000, Radio, 2400))));
  EXPECT_EQ(archive->database().queryInteger("SELECT count(*) FROM element_set"), 0);
}

}  // namespace
