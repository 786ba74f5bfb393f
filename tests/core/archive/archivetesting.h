// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Readings for the archive's tests, and an archive in a folder of its own.

#include "archive/archive.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace varnock::testing {

/// A normalised beacon line from its thirteen codes.
inline QString NormalizedLine(const QStringList &codes) {
  // Nine characters, then thirteen codes of three, then four more: 52 in all. WithGaps counts on
  // the nine in front. The number and length of the codes are not checked.
  return QStringLiteral("BJ1SAXWXW") + codes.join(QString()) + QStringLiteral("XWXW");
}

/// A frame as sent; `n` changes the temperature (channel 2) and the supply volts (4).
inline QString FrameLine(int n) {
  // The place of a letter here is the digit it stands for. For n = 37 the third code is AVB and
  // the fifth DBE. Lines repeat after 100, and n must not be negative.
  const QString cut = QStringLiteral("TAUV4E6BDN");
  auto digit = [&cut](int d) { return QString(cut[d % 10]); };
  return NormalizedLine({"TTT", "TTA", "A" + digit(n / 10) + digit(n), "AUV", "D" + digit(n) + "E",
                         "AUE", "TAT", "NNN", "AAA", "TTE", "AUV", "ETT", "T4T"});
}

/// The same line with groups g (0-based) not read.
inline QString WithGaps(QString line, std::initializer_list<int> groups) {
  // Group 0 covers characters 9 to 11, group 12 characters 45 to 47. Three characters replace
  // three, so the later groups keep their places.
  for (int g : groups) line.replace(9 + 3 * g, 3, QStringLiteral("???"));
  return line;
}

inline qint64 Utc(int year, int month, int day, int hour, int minute, double second = 0) {
  // The seconds are added as milliseconds, so fractions count: 3.5 adds 3500.
  return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toMSecsSinceEpoch() +
         qint64(second * 1000);
}

inline archive::Source Recording(const QString &name, const QByteArray &content) {
  // The hash is of the content alone, so the same bytes under two names share it.
  return {archive::SourceKind::Recording, name,
          QCryptographicHash::hash(content, QCryptographicHash::Sha256)};
}

inline archive::Source Input(const QString &name) {
  return {archive::SourceKind::SoundInput, name, {}};
}

inline archive::Reading Heard(const QString &line, std::optional<qint64> utcMs,
                              const archive::Source &source, std::optional<double> offset,
                              double confidence = 0.999) {
  archive::Reading reading;
  reading.line = line;
  reading.utcMs = utcMs;
  reading.source = source;
  reading.offsetSeconds = offset;
  // Fixed values, so that readings differ only in what the caller passes; geometry and element set
  // stay unset.
  reading.measured.pitchHz = 812.4;
  reading.measured.snrDb = 11.5;
  reading.measured.wpm = 19.8;
  reading.measured.confidence = confidence;
  return reading;
}

/// An archive file in a fresh folder, opened to store.
class ArchiveInFolder : public ::testing::Test {
 protected:
  // The order of these members matters: the path is made from the folder, and the archive is
  // closed before the folder is removed.
  QTemporaryDir m_folder;
  QString m_path = m_folder.filePath(QStringLiteral("archive.sqlite"));
  std::unique_ptr<archive::Archive> m_archive;

  void SetUp() override { m_archive = openArchive(archive::Archive::Purpose::Store); }

  // Assigned to m_archive, the new connection is open before the old one closes. On failure the
  // test is marked failed and gets null.
  std::unique_ptr<archive::Archive> openArchive(archive::Archive::Purpose purpose) {
    archive::ArchiveProblem problem;
    auto opened = archive::Archive::open(m_path, purpose, problem);
    if (!opened) ADD_FAILURE() << problem.message().toStdString();
    return opened;
  }

  archive::Stored store(const archive::Reading &reading) {
    const auto stored = m_archive->storeNow(reading);
    if (const auto *problem = archive::ProblemIn(stored)) {
      ADD_FAILURE() << problem->message().toStdString();
      // A value has to be returned, but the test has already failed by now.
      return archive::Stored::AlreadyThere;
    }
    return std::get<archive::Stored>(stored);
  }

  QList<archive::ArchivedRecord> history(const archive::RecordFilter &filter = {}) {
    QList<archive::ArchivedRecord> records;
    const auto problem = m_archive->forEachRecord(filter, [&](const archive::ArchivedRecord &r) {
      records.append(r);
      return true;
    });
    // The records read before the problem are still returned.
    if (problem) ADD_FAILURE() << problem->message().toStdString();
    return records;
  }
};

}  // namespace varnock::testing
