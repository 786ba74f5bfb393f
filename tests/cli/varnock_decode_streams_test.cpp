// SPDX-License-Identifier: GPL-3.0-or-later
// varnock-decode where the input or the output is no plain file: sound from a pipe as it
// arrives and Ctrl+C on it, a log followed as it grows, is cut back, replaced or removed,
// a full or closed standard output, -o onto a FIFO or device, and inputs that are no
// recording at all.
#include "beaconlines.h"
#include "beaconsynth.h"
#include "decoderun.h"
#include "writefile.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <random>

using varnock::testing::BeaconLine;
using varnock::testing::DecodeCodes;
using varnock::testing::WriteFile;
using namespace varnock::synth;

namespace {

constexpr int RateHz = 8000;

/// A WAV header as a recorder writes it to a pipe, before it knows the length: sox's
/// placeholder of 0x7FFFF000 bytes.
QByteArray StreamingWavHeader() {
  const auto le32 = [](quint32 value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
  };
  return QByteArray("RIFF") + le32(0x7FFFF024) + QByteArray("WAVEfmt ") + le32(16) +
         QByteArray("\x01\0\x01\0", 4) + le32(RateHz) + le32(RateHz * 2) +
         QByteArray("\x02\0\x10\0", 4) + QByteArray("data") + le32(0x7FFFF000);
}

QByteArray Pcm16(const std::vector<float> &samples, std::size_t from, std::size_t to) {
  QByteArray bytes;
  bytes.reserve(qsizetype(2 * (to - from)));
  for (std::size_t n = from; n < to; ++n) {
    const auto value = qint16(std::clamp(samples[n] * 32767.0f, -32768.0f, 32767.0f));
    bytes += char(value & 0xFF);
    bytes += char((value >> 8) & 0xFF);
  }
  return bytes;
}

/// Whether the thing at `path` is still a FIFO or a character device.
bool StillSpecial(const QString &path) {
  struct stat status {};
  return ::stat(QFile::encodeName(path).constData(), &status) == 0 &&
         (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode));
}

}  // namespace

class VarnockDecodeStreamsTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  Pass m_pass;  ///< two frames

  /// Runs the decoder through the shell, for redirections QProcess cannot make.
  static std::tuple<int, QByteArray, QByteArray> shell(const QString &command) {
    QProcess process;
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    if (!process.waitForFinished(60000)) qFatal("%s did not end", qPrintable(command));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
  }
  static QString decoder() { return QStringLiteral(VARNOCK_DECODE); }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    PassSettings settings;
    settings.sampleRateHz = RateHz;
    settings.wpm = 20;
    settings.snrDb = 10;
    settings.leadInSeconds = 1;
    settings.leadOutSeconds = 1;
    std::mt19937_64 random(3);
    m_pass = RenderPass({RandomCodes(random), RandomCodes(random)}, settings);
  }

  // The pipe stays open after the first frame: a decoder that waited for its end would
  // print nothing. Ctrl+C then ends the decoding, and what was heard is kept.
  void decodesAPipeAsItArrivesAndKeepsItOnCtrlC() {
    QProcess process;
    process.start(decoder(), {QStringLiteral("--audio"), QStringLiteral("--format"),
                              QStringLiteral("csv"), QStringLiteral("-")});
    QVERIFY(process.waitForStarted());
    const SentFrame &first = m_pass.frames[0];
    const auto firstPart = std::size_t((first.endSeconds + 3) * RateHz);
    process.write(StreamingWavHeader());
    // In pieces of a quarter of a second, as a sound card delivers them.
    for (std::size_t at = 0; at < firstPart; at += RateHz / 4) {
      process.write(Pcm16(m_pass.samples, at, std::min(firstPart, at + RateHz / 4)));
      process.waitForBytesWritten(1000);
    }
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += process.readAllStandardOutput()).count('\n') >= 2, 30000);
    QVERIFY2(out.contains(first.codes.join(u' ').toUtf8()), out.constData());

    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    out += process.readAllStandardOutput();
    QCOMPARE(out.count('\n'), 2);  // the header and the one record heard
    // A stop is no damage: what was heard, and nothing else.
    const QByteArray err = process.readAllStandardError();
    QVERIFY2(err.startsWith("varnock-decode: standard input: 1 record and 0 near misses in ") &&
                 err.count('\n') == 1,
             err.constData());
  }

  // sox -d -t wav - | varnock-decode --audio -: the length placeholder is no damage.
  void aPipesLengthPlaceholderIsNoDamage() {
    QProcess process;
    process.start(decoder(), {QStringLiteral("--audio"), QStringLiteral("--channel"),
                              QStringLiteral("3"), QStringLiteral("-")});
    QVERIFY(process.waitForStarted());
    process.write(StreamingWavHeader() + Pcm16(m_pass.samples, 0, m_pass.samples.size()));
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.readAllStandardError(),
             QByteArray("varnock-decode: standard input: 2 records and 0 near misses in 1:28 of "
                        "sound\n"));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardOutput().count('\n'), 2);
  }

  void followPrintsEachRecordAsItsLineCompletes() {
    const QString path = WriteFile(m_dir, "live.log", "chatter\n");
    QProcess process;
    process.start(QStringLiteral(VARNOCK_DECODE), {"--follow", "--channel", "3", path});
    QVERIFY(process.waitForStarted());
    QFile log(path);
    QVERIFY(log.open(QIODevice::Append));

    log.write(BeaconLine(DecodeCodes).toUtf8().chopped(3));  // not complete yet
    log.flush();
    QTest::qWait(300);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());

    // Completed, the line gives its record with nothing more written and the log still
    // followed (the bench times how soon; the limit here is against a hang).
    log.write(" XW\n");
    log.flush();
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += process.readAllStandardOutput()) == "123\n", 20000);
    QCOMPARE(process.state(), QProcess::Running);

    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(3000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
  }

  void followEndsWhenTheFileIsRemoved() {
    const QString path = WriteFile(m_dir, "gone.log", BeaconLine(DecodeCodes).toUtf8() + "\n");
    QProcess process;
    process.start(QStringLiteral(VARNOCK_DECODE), {"--follow", "--channel", "3", path});
    QVERIFY(process.waitForStarted());
    // Removed once it is being followed: loading FFmpeg's libraries takes a while.
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += process.readAllStandardOutput()) == "123\n", 5000);
    QVERIFY(QFile::remove(path));
    QVERIFY(process.waitForFinished(3000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(out + process.readAllStandardOutput(), QByteArray("123\n"));
    QVERIFY(process.readAllStandardError().contains("was removed"));
  }

  // As tail -F does: a log cut back is read again from its start, a log replaced by
  // another file is read from the new file's start, and both are said.
  void followReadsTheLogThatStandsAtThePathNow_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("truncated") << "truncate" << QByteArray("was truncated");
    QTest::newRow("replaced by a rename") << "rename over" << QByteArray("was replaced");
    QTest::newRow("rotated: renamed away, created anew")
        << "rename away" << QByteArray("was replaced");
  }
  void followReadsTheLogThatStandsAtThePathNow() {
    QFETCH(QString, change);
    QFETCH(QByteArray, said);
    QStringList later = DecodeCodes;
    later[3] = "AUE";  // 125 mW where the first line has 123
    const QString path =
        WriteFile(m_dir, "rotating.log", "chatter\n" + BeaconLine(DecodeCodes).toUtf8() + "\n");
    QProcess process;
    process.start(QStringLiteral(VARNOCK_DECODE), {"--follow", "--channel", "3", path});
    QVERIFY(process.waitForStarted());
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += process.readAllStandardOutput()) == "123\n", 5000);

    const QByteArray laterLine = BeaconLine(later).toUtf8() + "\n";
    if (change == u"truncate") {
      // As `: > log` does, then the writer goes on appending.
      QFile log(path);
      QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
      log.close();
      QVERIFY(log.open(QIODevice::Append));
      log.write(laterLine);
    } else if (change == u"rename over") {
      const QString fresh = WriteFile(m_dir, "fresh.log", laterLine);
      QCOMPARE(::rename(QFile::encodeName(fresh), QFile::encodeName(path)), 0);
    } else {
      QCOMPARE(::rename(QFile::encodeName(path), QFile::encodeName(path + ".1")), 0);
      QTest::qWait(300);  // a rotation's moment without a log
      WriteFile(m_dir, "rotating.log", laterLine);
    }
    QTRY_VERIFY_WITH_TIMEOUT((out += process.readAllStandardOutput()) == "123\n125\n", 3000);
    QVERIFY(process.readAllStandardError().contains(said));

    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(3000));
    QCOMPARE(process.exitCode(), 0);
  }

  void aWriteThatFailsIsNeverSuccess_data() {
    QTest::addColumn<QString>("redirection");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("full disk") << QStringLiteral(">/dev/full")
                               << QByteArray("cannot write standard output: No space left");
    QTest::newRow("closed standard output")
        << QStringLiteral(">&-") << QByteArray("cannot write standard output: it is closed");
  }
  void aWriteThatFailsIsNeverSuccess() {
    QFETCH(QString, redirection);
    QFETCH(QByteArray, message);
    const QString log =
        WriteFile(m_dir, QStringLiteral("pass.log"), BeaconLine(DecodeCodes).toUtf8() + "\n");
    const auto [status, out, err] =
        shell(QStringLiteral("'%1' '%2' %3").arg(decoder(), log, redirection));
    QCOMPARE(status, 2);
    QVERIFY2(err.contains(message), err.constData());
  }

  // Run as root, a rename over the device would replace it; the test makes its own.
  void outputIntoAFifoOrDeviceLeavesItInPlace() {
    const QString log =
        WriteFile(m_dir, QStringLiteral("report.log"), BeaconLine(DecodeCodes).toUtf8() + "\n");
    const QString fifo = m_dir.filePath(QStringLiteral("report.fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    const auto [status, out, err] =
        shell(QStringLiteral("'%1' --format report -o '%2' '%3'").arg(decoder(), fifo, log));
    QByteArray report(8192, '\0');
    const ssize_t count = ::read(reader, report.data(), std::size_t(report.size()));
    ::close(reader);
    QCOMPARE(status, 0);
    QVERIFY2(count > 0 && report.left(qsizetype(count)).contains("12"), err.constData());
    QVERIFY(StillSpecial(fifo));

    QString full = QStringLiteral("/dev/full");
    if (::geteuid() == 0) {
      full = m_dir.filePath(QStringLiteral("full"));
      QCOMPARE(::mknod(QFile::encodeName(full).constData(), S_IFCHR | 0666, makedev(1, 7)), 0);
    }
    const auto [fullStatus, fullOut, fullErr] =
        shell(QStringLiteral("'%1' --format report -o '%2' '%3'").arg(decoder(), full, log));
    QCOMPARE(fullStatus, 2);
    QVERIFY2(fullErr.contains("No space left"), fullErr.constData());
    QVERIFY(StillSpecial(full));
  }

  void inputsThatAreNoRecordingSaySo_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("message");
    const QString empty = WriteFile(m_dir, QStringLiteral("empty.wav"), {});
    QTest::newRow("an empty .wav, untold")
        << QStringLiteral("'%1' '%2'").arg(decoder(), empty)
        << QByteArray("empty.wav is empty; a recording was expected");
    QTest::newRow("a device") << QStringLiteral("'%1' --audio /dev/zero").arg(decoder())
                              << QByteArray("/dev/zero is a device, not a recording");
    QTest::newRow("closed standard input, a recording")
        << QStringLiteral("'%1' --audio - <&-").arg(decoder())
        << QByteArray("standard input is closed; a recording was expected");
    QTest::newRow("closed standard input, a log")
        << QStringLiteral("'%1' <&-").arg(decoder())
        << QByteArray("standard input is closed; a log was expected");
  }
  void inputsThatAreNoRecordingSaySo() {
    QFETCH(QString, command);
    QFETCH(QByteArray, message);
    const auto [status, out, err] = shell(command);
    QCOMPARE(status, 2);
    QVERIFY2(err.contains(message), err.constData());
  }
};

QTEST_GUILESS_MAIN(VarnockDecodeStreamsTest)
#include "varnock_decode_streams_test.moc"
