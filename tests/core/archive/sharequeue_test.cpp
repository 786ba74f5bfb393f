// SPDX-License-Identifier: GPL-3.0-or-later
// The sharing queue in a real archive file: a record stored with sharing on is queued in
// the same transaction, once; what cannot go as it is waits held until it can; a claim
// keeps a second sender off the record on its way, unless its sender is gone; archives of
// the versions before come up with an empty queue. And the form a record goes as.
#include "archive/sharequeue.h"
#include "archive/schema.h"
#include "sharing/sidsform.h"

#include "archivetesting.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace varnock;
using namespace varnock::archive;
using namespace varnock::testing;

namespace {

// Readings are stored in an archive with a sharing stamp set, and a ShareQueue on the same archive
// then shows what was queued, held, claimed or sent. Times are passed in as arguments, so a claim
// can run out without waiting. Further tests migrate older schemas to the current one and check
// the text fields made from an entry. The stamp has to be set before a store, because it is what
// turns sharing on for the records that follow.
const qint64 T = Utc(2027, 1, 4, 10, 21, 33.56);
const qint64 Now = Utc(2027, 1, 4, 12, 0);
const Source Radio = Input(QStringLiteral("USB Audio CODEC"));
const ShareStamp Stamp{QStringLiteral("PA3XYZ"), 52.10417, 5.125, 36122, 435.790e6, false};

/// A sender's name as a process `pid` of this host has it.
QString senderOf(pid_t pid, const char *rest) {
  // One byte less than the zeroed buffer is offered, so the name stays terminated even if the host
  // name is cut short.
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  // Host, process id and a free part, joined by colons. With the real host name and pid, the queue
  // can tell whether a claim's holder still runs.
  return QStringLiteral("%1:%2:%3")
      .arg(QString::fromLocal8Bit(host))
      .arg(pid)
      .arg(QLatin1StringView(rest));
}

class ShareQueueTest : public ArchiveInFolder {
 protected:
  // Sets the stamp anew each time, so a test can mix stores with and without gaps allowed. Sharing
  // stays on in the archive afterwards; a test that needs a record left unshared has to call
  // store() first.
  void shareAndStore(const Reading &reading, bool withGaps = false) {
    ShareStamp stamp = Stamp;
    stamp.withGaps = withGaps;
    m_archive->shareStored(stamp);
    store(reading);
  }
  ShareQueue queue(const QString &sender = QStringLiteral("here:1:a")) {
    return ShareQueue(*m_archive, sender);
  }
  QList<ShareEntry> entries(std::optional<ShareState> state = std::nullopt) {
    // If the query failed, std::get throws and the test fails, so a failure can't pass for an
    // empty queue.
    return std::get<QList<ShareEntry>>(queue().latest(state, 100));
  }
};

TEST_F(ShareQueueTest, ARecordStoredWithSharingOnIsQueuedOnceWithWhoHeardIt) {
  store(Heard(FrameLine(1), T - 60'000, Radio, 0));  // sharing off: stays here
  shareAndStore(Heard(FrameLine(2), T, Radio, 60));
  // The same line half a second later from another source joins the record already queued. The
  // queue still holds one entry, with the first reading's time T.
  shareAndStore(Heard(FrameLine(2), T + 500, Input(QStringLiteral("second radio")), 1));
  const QList<ShareEntry> queued = entries();
  ASSERT_EQ(queued.size(), 1);
  const ShareEntry &entry = queued.first();
  EXPECT_EQ(entry.state, ShareState::Waiting);
  EXPECT_EQ(entry.utcMs, T);
  EXPECT_EQ(entry.line, FrameLine(2));
  EXPECT_EQ(entry.stamp.callsign, Stamp.callsign);
  EXPECT_EQ(entry.stamp.latitudeDeg, Stamp.latitudeDeg);
  EXPECT_EQ(entry.stamp.noradId, 36122);
  EXPECT_EQ(entry.stamp.downlinkHz, 435.790e6);
  EXPECT_EQ(entry.tries, 0);
}

TEST_F(ShareQueueTest, AStoreRolledBackQueuesNothing) {
  m_archive->shareStored(Stamp);
  // The store itself must succeed, or the empty queue below would prove nothing about the
  // rollback.
  ASSERT_FALSE(Failed(m_archive->store(Heard(FrameLine(1), T, Radio, 0))));
  m_archive->rollback();
  EXPECT_TRUE(entries().isEmpty());
  EXPECT_EQ(m_archive->database().queryInteger("SELECT count(*) FROM share"), 0);
}

TEST_F(ShareQueueTest, WhatCannotGoIsHeldUntilItCan) {
  const QString gapped = WithGaps(FrameLine(3), {4, 7});
  shareAndStore(Heard(gapped, T, Radio, 0));
  shareAndStore(Heard(FrameLine(4), std::nullopt, Input(QStringLiteral("no clock")), 5));
  QList<ShareEntry> held = entries(ShareState::Held);
  ASSERT_EQ(held.size(), 2);
  // The entry stored last comes first here: the reading without a clock precedes the gapped one.
  EXPECT_EQ(held[0].note, QStringLiteral("it has no UTC time, which the database needs"));
  EXPECT_EQ(held[1].note,
            QStringLiteral("2 groups were not read; only frames heard whole are shared"));

  // Another source reads the rest: the record is whole now, and goes.
  shareAndStore(Heard(FrameLine(3), T + 1000, Input(QStringLiteral("second radio")), 1));
  // The gaps at groups 4 and 7 are filled by the second reading, so the held entry moves to
  // waiting with the complete line.
  ASSERT_EQ(entries(ShareState::Waiting).size(), 1);
  EXPECT_EQ(entries(ShareState::Waiting).first().line, FrameLine(3));

  // Gaps allowed: a gapped record goes as it is; one without a time never does.
  shareAndStore(Heard(WithGaps(FrameLine(5), {1}), T + 60'000, Radio, 60));
  // Only the record just stored is released. With the one completed above that makes two waiting,
  // and the one without a time stays held.
  EXPECT_EQ(std::get<qint64>(queue().releaseHeld(true)), 1);
  EXPECT_EQ(entries(ShareState::Waiting).size(), 2);
  EXPECT_EQ(entries(ShareState::Held).size(), 1);
}

TEST_F(ShareQueueTest, ARecordStoredBeforeIsQueuedWhenGivenAgainWithSharingOn) {
  const QByteArray key = "line 1 of a log";
  Reading line = Heard(FrameLine(6), T, {SourceKind::Log, QStringLiteral("pass.log"), {}}, {});
  // The key identifies the log line, so giving it a second time finds the record already stored.
  line.textKey = key;
  store(line);
  EXPECT_TRUE(entries().isEmpty());
  shareAndStore(line);  // already there, and now to be shared
  EXPECT_EQ(entries(ShareState::Waiting).size(), 1);
}

TEST_F(ShareQueueTest, TheOldestGoesFirstAndAClaimKeepsOthersOff) {
  for (int i = 0; i < 3; ++i) shareAndStore(Heard(FrameLine(i), T + i * 60'000, Radio, i * 60.0));
  ShareQueue mine = queue(QStringLiteral("here:1:mine"));
  const auto first = std::get<ShareQueue::Next>(mine.claimNext(Now));
  ASSERT_TRUE(first.entry);
  EXPECT_EQ(first.entry->utcMs, T);

  // Another program of this host, alive, sees the claim; after the claim's time it does not.
  ShareQueue other = queue(senderOf(getppid(), "other"));
  EXPECT_TRUE(std::get<ShareQueue::Next>(other.claimNext(Now + 1000)).otherSender);
  // A sender on another host must respect the claim too.
  EXPECT_TRUE(std::get<ShareQueue::Next>(queue(QStringLiteral("elsewhere:1:x")).claimNext(Now))
                  .otherSender);
  // One millisecond past ClaimMs the claim no longer counts, and the same entry is handed to the
  // other sender.
  const auto late = std::get<ShareQueue::Next>(other.claimNext(Now + ShareQueue::ClaimMs + 1));
  ASSERT_TRUE(late.entry);
  EXPECT_EQ(late.entry->id, first.entry->id);

  // Sent: the next in line is the oldest still waiting.
  ASSERT_FALSE(other.markSent(late.entry->id, QStringLiteral("https://db.example/"),
                              QStringLiteral("201 Created"), Now + 5000));
  const auto second = std::get<ShareQueue::Next>(mine.claimNext(Now + 6000));
  ASSERT_TRUE(second.entry);
  EXPECT_EQ(second.entry->utcMs, T + 60'000);
  const ShareEntry sent = entries(ShareState::Sent).first();
  EXPECT_EQ(sent.note, QStringLiteral("201 Created"));
  EXPECT_EQ(sent.doneMs, Now + 5000);
  // The entry was claimed twice but sent once, so claiming alone doesn't count as a try.
  EXPECT_EQ(sent.tries, 1);
}

TEST_F(ShareQueueTest, TheClaimOfAProcessThatIsGoneHoldsNothing) {
  shareAndStore(Heard(FrameLine(1), T, Radio, 0));
  const pid_t child = fork();
  // _exit ends the child at once, without running the test program's exit handlers or flushing its
  // copied output buffers.
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  // Until it is waited for, an ended child remains as a zombie and its pid still exists. Reaping
  // it makes the process really gone.
  waitpid(child, nullptr, 0);
  ShareQueue gone(*m_archive, senderOf(child, "gone"));
  ASSERT_TRUE(std::get<ShareQueue::Next>(gone.claimNext(Now)).entry);
  // One second later the claim would still hold by its time alone, so it is the dead process that
  // frees the entry.
  EXPECT_TRUE(std::get<ShareQueue::Next>(queue().claimNext(Now + 1000)).entry);
}

struct EarlierVersion {
  int version;
  const char *name;
};

// Parameterized by the schema version at which the file is left before Archive opens it.
class FromAnEarlierVersion : public ::testing::TestWithParam<EarlierVersion> {};

// An archive written by an earlier version comes up with its records and an empty queue,
// and what is stored in it then is shared.
TEST_P(FromAnEarlierVersion, ComesUpWithAnEmptyQueue) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("archive.sqlite"));
  {
    // The inner block closes this connection before Archive opens the same file.
    SqliteFailure failure;
    auto db = Database::open(path, Database::Mode::ReadWriteCreate, failure);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("PRAGMA journal_mode = WAL"));
    // Migrates only as far as the given version, so the rows below go into the tables as that
    // version had them. They are written in plain SQL, since Archive would bring the schema up to
    // date first.
    ASSERT_TRUE(MigrateSchema(*db, GetParam().version));
    ASSERT_TRUE(db->exec("INSERT INTO source(kind, name) VALUES ('sound input', 'radio')"));
    Statement record = db->prepare("INSERT INTO record(utc_ms, line) VALUES (?1, ?2)");
    ASSERT_TRUE(record.bindInt(1, T).bindText(2, FrameLine(1)).run());
    ASSERT_TRUE(
        db->exec("INSERT INTO reading(record_id, source_id, line, utc_ms, offset_s, "
                 "unreadable_groups, stored_utc_ms) SELECT 1, 1, line, utc_ms, 0, 0, "
                 "utc_ms FROM record"));
  }
  ArchiveProblem problem;
  auto archive = Archive::open(path, Archive::Purpose::Store, problem);
  ASSERT_TRUE(archive) << problem.message().toStdString();
  // Opening for storing has to bring the schema up to the current version while keeping the old
  // record.
  EXPECT_EQ(archive->database().queryInteger("PRAGMA user_version"), CurrentSchemaVersion());
  EXPECT_EQ(archive->database().queryInteger("SELECT count(*) FROM record"), 1);
  ShareQueue queue(*archive, QStringLiteral("here:1:a"));
  EXPECT_EQ(std::get<ShareCounts>(queue.counts()).waiting, 0);
  // Setting the stamp queues nothing for the old record; the count rises from 0 to 1 only through
  // the new one.
  archive->shareStored(Stamp);
  ASSERT_FALSE(Failed(archive->storeNow(Heard(FrameLine(2), T + 60'000, Radio, 60))));
  EXPECT_EQ(std::get<ShareCounts>(queue.counts()).waiting, 1);
}

INSTANTIATE_TEST_SUITE_P(Archive, FromAnEarlierVersion,
                         ::testing::Values(EarlierVersion{1, "version1"},
                                           EarlierVersion{2, "version2"}),
                         ByCaseName());

// --- the form -------------------------------------------------------------------------

struct Place {
  const char *name;
  double latitude;
  double longitude;
  const char *sidsLatitude;
  const char *sidsLongitude;
};

// Five decimals, with the sign turned into a letter. The longitude -0.000001 rounds to zero and
// must read E, so the letter has to follow the rounded value, not the raw sign.
const Place Places[] = {
    {"north_east", 49.731454, 8.955644, "49.73145N", "8.95564E"},
    {"south_west", -33.8688, -151.20932, "33.86880S", "151.20932W"},
    {"equator_and_greenwich", 0.0, -0.000001, "0.00000N", "0.00000E"},
    {"poles_and_dateline", -90, 180, "90.00000S", "180.00000E"},
};

class SidsPlace : public ::testing::TestWithParam<Place> {};

TEST_P(SidsPlace, IsUnsignedWithItsHemisphere) {
  EXPECT_EQ(sharing::SidsLatitude(GetParam().latitude), QLatin1StringView(GetParam().sidsLatitude));
  EXPECT_EQ(sharing::SidsLongitude(GetParam().longitude),
            QLatin1StringView(GetParam().sidsLongitude));
}

INSTANTIATE_TEST_SUITE_P(Sharing, SidsPlace, ::testing::ValuesIn(Places), ByCaseName());

TEST(SidsForm, ARecordsFieldsInOrderEscapedForAForm) {
  ShareEntry entry;
  entry.stamp = Stamp;
  entry.stamp.callsign = QStringLiteral("DL1ABC/P");
  entry.utcMs = T;
  entry.line = FrameLine(7);
  // Both angles lie just beside a rounding edge: at one decimal 359.96 would become 360.0, and
  // -0.04 would become a negative zero.
  entry.geometry.azimuthDeg = 359.96;
  entry.geometry.elevationDeg = -0.04;
  entry.geometry.dopplerHz = 8765.5;
  const auto fields = sharing::SidsFields(entry, QStringLiteral("varnock-0.7"));
  ASSERT_TRUE(fields);
  QStringList names;
  for (const auto &field : *fields) names << field.first;
  EXPECT_EQ(names.join(u','), QStringLiteral("noradID,source,timestamp,frame,locator,longitude,"
                                             "latitude,azimuth,elevation,fDown,version"));
  EXPECT_EQ(fields->at(2).second, QStringLiteral("2027-01-04T10:21:33.560Z"));
  // The frame goes as upper-case hex of its Latin-1 bytes, two digits for each character.
  EXPECT_EQ(fields->at(3).second, QString::fromLatin1(FrameLine(7).toLatin1().toHex().toUpper()));
  EXPECT_EQ(fields->at(7).second, QStringLiteral("0.0"));  // north, not 360
  EXPECT_EQ(fields->at(8).second, QStringLiteral("0.0"));
  // Downlink plus Doppler: 435790000 + 8765.5 = 435798765.5, rounded to whole hertz.
  EXPECT_EQ(fields->at(9).second, QStringLiteral("435798766"));
  const QByteArray body = sharing::FormBody(*fields);
  EXPECT_TRUE(
      body.startsWith("noradID=36122&source=DL1ABC%2FP&timestamp=2027-01-04T10%3A21%3A33.560Z&"))
      << body.constData();

  // Without a UTC time there are no fields at all, rather than a form with an empty timestamp.
  entry.utcMs.reset();
  EXPECT_FALSE(sharing::SidsFields(entry, QStringLiteral("varnock-0.7")));
}

}  // namespace
