// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/report.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

using namespace varnock;

namespace {

// Checks the text report from its padded columns to the bytes on disk. FormatReport() joins a
// title, the records and thirteen value lines, EncodeReport() turns the text into bytes, and
// WriteFileAtomically() stores them. The writer returns nothing on success and a message on
// failure, so has_value() being true means that the write failed. Regular files are replaced
// whole, while a FIFO or a device must be written into and stay what it is.
TEST(PadRight, PadsShortTextsOnly) {
  EXPECT_EQ(PadRight(QStringLiteral("abc"), 5), QStringLiteral("abc  "));
  EXPECT_EQ(PadRight(QStringLiteral("abcde"), 5), QStringLiteral("abcde"));
  EXPECT_EQ(PadRight(QStringLiteral("abcdefg"), 5), QStringLiteral("abcdefg"));
  EXPECT_EQ(PadRight(QString(), 3), QStringLiteral("   "));
  EXPECT_EQ(PadRight(QStringLiteral("Linear Transponder Up Conv "), 30),
            QStringLiteral("Linear Transponder Up Conv    "));
}

// Builds the value lines from a list that may be short: QStringList::value() gives an empty string
// past the end, so panel({}) is a panel with names and units but no values.
std::array<ReportValueLine, ChannelCount> panel(const QStringList &values) {
  std::array<ReportValueLine, ChannelCount> lines;
  for (int k = 0; k < ChannelCount; ++k) {
    lines[std::size_t(k)].name = ChannelName(k);
    lines[std::size_t(k)].value = values.value(k);
    // The first two channels hold status texts and get no unit. The report then ends right after
    // the value, whereas a line with a unit puts one more blank before it: an empty temperature
    // prints as ":  C".
    if (k >= 2) lines[std::size_t(k)].unit = ChannelUnit(k);
  }
  return lines;
}

const char *const ValueLinesOfEmptyPanel =
    "PA Output RF Switch Status    : \r\n"
    "Transponder Working Status    : \r\n"
    "Transponder Temperature       :  C\r\n"
    "Beacon RF Output Power        :  mW\r\n"
    "Beacon Power Supply Volts     :  V\r\n"
    "Receiver Power Supply Curr    :  mA\r\n"
    "Linear Transponder ACG Volts  :  V\r\n"
    "Transponder RF Output Power   :  mW\r\n"
    "Transponder PA Curr           :  mA\r\n"
    "Linear Transponder Up Conv    :  mA\r\n"
    "Linear Transponder Volts      :  V\r\n"
    "FM Dig S/F Transponder Curr   :  mA\r\n"
    "FM Dig S/F Transponder Volts  :  V\r\n";

TEST(FormatReport, RecordsThenTheValueLines) {
  const QStringList records = {
      QStringLiteral("BJ1SA XW XW TTT TTA TAV AUV EEE AUE TAT NNN AAA TTE AUV ETT T4T XW XW"),
      QStringLiteral("BJ1SA XW XW AAA TTT AUE AUV EEE AUE TAT NNN AAA TTE AUV ETT T4T XW XW")};
  // Values are texts by now and are printed as they come, so the "?" of an unreadable channel
  // still gets its unit: "? mA".
  const QStringList values = {"PA1 Works (Transponder and Beacon)",
                              "Beacon only",
                              "-13",
                              "123",
                              "5.55",
                              "125",
                              "0.1",
                              "2997",
                              "111",
                              "?",
                              "1.23",
                              "500",
                              "0.4"};
  const QString expected = QStringLiteral(
      "Varnock   XW-1 telemetry, decoded by the Varnock developers\r\n"
      "==================================================\r\n"
      "\r\n"
      "BJ1SA XW XW TTT TTA TAV AUV EEE AUE TAT NNN AAA TTE AUV ETT T4T XW XW\r\n"
      "BJ1SA XW XW AAA TTT AUE AUV EEE AUE TAT NNN AAA TTE AUV ETT T4T XW XW\r\n"
      "\r\n"
      "PA Output RF Switch Status    : PA1 Works (Transponder and Beacon)\r\n"
      "Transponder Working Status    : Beacon only\r\n"
      "Transponder Temperature       : -13 C\r\n"
      "Beacon RF Output Power        : 123 mW\r\n"
      "Beacon Power Supply Volts     : 5.55 V\r\n"
      "Receiver Power Supply Curr    : 125 mA\r\n"
      "Linear Transponder ACG Volts  : 0.1 V\r\n"
      "Transponder RF Output Power   : 2997 mW\r\n"
      "Transponder PA Curr           : 111 mA\r\n"
      "Linear Transponder Up Conv    : ? mA\r\n"
      "Linear Transponder Volts      : 1.23 V\r\n"
      "FM Dig S/F Transponder Curr   : 500 mA\r\n"
      "FM Dig S/F Transponder Volts  : 0.4 V\r\n");
  EXPECT_EQ(FormatReport(records, panel(values)), expected);
}

// One empty line follows the title block and another precedes the values. Both stay when no record
// stands between them, hence three CR LF pairs in a row after the rule.
TEST(FormatReport, NoRecordsLeavesTwoEmptyLines) {
  const QString expected = QStringLiteral(
                               "Varnock   XW-1 telemetry, decoded by the Varnock developers\r\n"
                               "==================================================\r\n\r\n\r\n") +
                           QLatin1StringView(ValueLinesOfEmptyPanel);
  EXPECT_EQ(FormatReport({}, panel({})), expected);
}

QByteArray readAll(const QString &path) {
  QFile file(path);
  // The marker keeps a file that cannot be opened from passing as an empty one.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

TEST(WriteFileAtomically, ReplacesTheWholeFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("varnock_telem.txt"));
  // The long first write matters: if the second only overwrote the start, 4993 of the 5000 old
  // bytes would still follow the seven new ones.
  ASSERT_FALSE(WriteFileAtomically(path, QByteArray(5000, 'a')).has_value());
  ASSERT_FALSE(WriteFileAtomically(path, "short\r\n").has_value());
  EXPECT_EQ(readAll(path), QByteArray("short\r\n"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"varnock_telem.txt"});
}

TEST(WriteFileAtomically, AFolderInTheWayIsReportedAndNothingIsLost) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("varnock_telem.txt"));
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("varnock_telem.txt")));
  // The file inside shows whether the folder was emptied or removed to make room for the report.
  QFile inside(path + QStringLiteral("/keep.txt"));
  ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
  inside.write("kept");
  // Closing flushes the text to disk, so the later comparison sees what was there before the
  // attempt.
  inside.close();

  const auto failure = WriteFileAtomically(path, "report");
  ASSERT_TRUE(failure.has_value());
  EXPECT_FALSE(failure->isEmpty());
  EXPECT_TRUE(QFileInfo(path).isDir());
  EXPECT_EQ(readAll(path + QStringLiteral("/keep.txt")), QByteArray("kept"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());  // no stray temp file
}

TEST(WriteFileAtomically, AMissingFolderIsReported) {
  QTemporaryDir dir;
  // The parent folder does not exist, so the write must fail with a message.
  EXPECT_TRUE(
      WriteFileAtomically(dir.filePath(QStringLiteral("gone/varnock_telem.txt")), "x").has_value());
}

TEST(WriteFileAtomically, WritesIntoAFifoAndLeavesItAFifo) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("report.fifo"));
  const QByteArray nativePath = QFile::encodeName(path);
  ASSERT_EQ(::mkfifo(nativePath.constData(), 0600), 0);
  // A reader that is there before the writer and never waits: the report fits in the
  // pipe, and a FIFO replaced by a file leaves it with nothing instead of hanging.
  const int reader = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const auto failure = WriteFileAtomically(path, "report\r\n");
  // GoogleTest evaluates the streamed message only when the expectation fails, so the empty
  // optional is not dereferenced on success.
  EXPECT_FALSE(failure.has_value()) << failure->toStdString();
  char received[64] = {};
  // The bytes wait in the pipe after the writer has closed its end, because this reader is still
  // open.
  const ssize_t count = ::read(reader, received, sizeof received);
  ::close(reader);
  // A failed read returns -1, which is clamped to 0 because QByteArray takes a negative size as a
  // request to measure the string itself.
  EXPECT_EQ(QByteArray(received, int(std::max<ssize_t>(count, 0))), QByteArray("report\r\n"));
  struct stat status {};
  ASSERT_EQ(::stat(nativePath.constData(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the FIFO was replaced";
}

TEST(WriteFileAtomically, WritesIntoADeviceAndSaysWhenItIsFull) {
  // Run as root, a rename would put a plain file where the device was. As root the test
  // makes devices of its own, so that a regression cannot take the system's /dev/null.
  QTemporaryDir dir;
  QString null = QStringLiteral("/dev/null"), full = QStringLiteral("/dev/full");
  if (::geteuid() == 0) {
    null = dir.filePath(QStringLiteral("null"));
    full = dir.filePath(QStringLiteral("full"));
    // Device numbers 1,3 and 1,7 are those of /dev/null and /dev/full on Linux, so the private
    // nodes behave like the system's. Creating them needs root's rights.
    ASSERT_EQ(::mknod(QFile::encodeName(null).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(::mknod(QFile::encodeName(full).constData(), S_IFCHR | 0666, makedev(1, 7)), 0);
  }
  EXPECT_FALSE(WriteFileAtomically(null, "report").has_value());
  struct stat status {};
  ASSERT_EQ(::stat(QFile::encodeName(null).constData(), &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode)) << "the device was replaced";
  // Writes to the full device fail with ENOSPC. A report this short can sit in a buffer, so the
  // error may first appear at the flush, and it must still reach the caller as the system's own
  // text.
  const auto failure = WriteFileAtomically(full, "report");
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(*failure, QString::fromLocal8Bit(std::strerror(ENOSPC)));
}

TEST(EncodeReport, WritesTheSystemEncoding) {
  // Linux systems run UTF-8; the bytes are what a text editor there expects.
  EXPECT_EQ(EncodeReport(QStringLiteral("a\r\n")), QByteArray("a\r\n"));
  // Sharp s is U+00DF, which UTF-8 splits into two bytes: the upper bits give C3, the lower six
  // give 9F.
  EXPECT_EQ(EncodeReport(QString::fromUtf8("ß")), QByteArray("\xC3\x9F"));
}

}  // namespace
