// SPDX-License-Identifier: GPL-3.0-or-later
// The archive on a disk that fills up and on one that may only be read: real file
// systems of the test's own (owndisks.sh). Nothing is said stored that was not, and what
// was said stored is there.
#include "archive/archive.h"

#include "archive/schema.h"
#include "archivetesting.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

using namespace varnock;
using namespace varnock::archive;
using namespace varnock::testing;

namespace {

const qint64 T = Utc(2026, 2, 1, 6, 0);
const Source Radio = Input(QStringLiteral("USB Audio CODEC Analog Stereo"));

QList<QString> storedLines(const QString &path) {
  ArchiveProblem problem;
  auto archive = Archive::open(path, Archive::Purpose::Read, problem);
  if (!archive) {
    ADD_FAILURE() << problem.message().toStdString();
    return {};
  }
  QList<QString> lines;
  const auto found = archive->forEachRecord({}, [&](const ArchivedRecord &record) {
    lines.append(record.line);
    return true;
  });
  if (found) ADD_FAILURE() << found->message().toStdString();
  return lines;
}

Reading frame(int i) {
  // A frame every 40 s, a new day now and then, so that day blocks are rebuilt too.
  return Heard(FrameLine(i), T + i * 40'000 + (i / 50) * DayMilliseconds, Radio, i * 40.0);
}

}  // namespace

TEST(ArchiveOnAFullDisk, KeepsExactlyWhatItSaidItStored) {
  const QString disk = qEnvironmentVariable("VARNOCK_SMALL_DISK");
  if (disk.isEmpty()) GTEST_SKIP() << "no file system of its own here (owndisks.sh)";
  const QString path = QDir(disk).filePath(QStringLiteral("archive.sqlite"));
  ArchiveProblem problem;
  auto archive = Archive::open(path, Archive::Purpose::Store, problem);
  ASSERT_TRUE(archive) << problem.message().toStdString();

  QList<QString> said;
  std::optional<ArchiveProblem> stopped;
  for (int i = 0; i < 100'000 && !stopped; ++i) {
    const auto stored = archive->storeNow(frame(i));
    if (const ArchiveProblem *found = ProblemIn(stored)) {
      stopped = *found;
    } else {
      said.append(frame(i).line);
    }
  }
  ASSERT_TRUE(stopped) << "the disk never filled";
  EXPECT_EQ(stopped->kind, ArchiveProblem::Kind::DiskFull) << stopped->message().toStdString();
  EXPECT_EQ(stopped->message(), path + QStringLiteral(" cannot be written: the disk is full."));
  EXPECT_GT(said.size(), 10);
  // A second try fails the same way, and says so.
  EXPECT_TRUE(Failed(archive->storeNow(frame(int(said.size())))));
  archive.reset();
  EXPECT_EQ(storedLines(path), said);
}

TEST(ArchiveOnAReadOnlyDisk, RefusesToStoreAndStillReads) {
  const QString disk = qEnvironmentVariable("VARNOCK_SPARE_DISK");
  if (disk.isEmpty()) GTEST_SKIP() << "no file system of its own here (owndisks.sh)";
  const QString path = QDir(disk).filePath(QStringLiteral("archive.sqlite"));
  {
    ArchiveProblem problem;
    auto archive = Archive::open(path, Archive::Purpose::Store, problem);
    ASSERT_TRUE(archive) << problem.message().toStdString();
    for (int i = 0; i < 20; ++i) ASSERT_FALSE(Failed(archive->storeNow(frame(i))));
  }
  ASSERT_EQ(QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-o"), QStringLiteral("remount,ro"), disk}),
            0);
  ArchiveProblem problem;
  EXPECT_FALSE(Archive::open(path, Archive::Purpose::Store, problem));
  EXPECT_EQ(problem.kind, ArchiveProblem::Kind::CannotWrite) << problem.message().toStdString();
  EXPECT_TRUE(problem.message().startsWith(path));
  // A new archive cannot be made there either.
  const QString other = QDir(disk).filePath(QStringLiteral("new/archive.sqlite"));
  EXPECT_FALSE(Archive::open(other, Archive::Purpose::Store, problem));
  EXPECT_EQ(problem.kind, ArchiveProblem::Kind::CannotWrite) << problem.message().toStdString();
  EXPECT_EQ(storedLines(path).size(), 20);
}
