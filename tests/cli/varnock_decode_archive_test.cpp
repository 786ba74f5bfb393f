// SPDX-License-Identifier: GPL-3.0-or-later
// varnock-decode --store and --history, run as a user runs them, on a real archive file:
// nothing twice, an export read back gives the same history, two writers at once lose
// nothing, kill -9 loses no record printed, and an archive that cannot be used is said so,
// left as it was, and ends in status 2. Run through owndisks.sh, which gives it a disk to
// fill and one to make read-only.
#include "beaconlines.h"
#include "beaconsynth.h"
#include "decoderun.h"
#include "recordingwriter.h"
#include "writefile.h"
#include "xw1sets.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <random>

using namespace varnock::synth;

namespace {

using varnock::testing::DecodeResult;
using varnock::testing::JsonRecords;
using varnock::testing::RunDecode;
using varnock::testing::Xw1Line1;
using varnock::testing::Xw1Line2;

/// Distinct beacon lines: the temperature and two currents count up.
QByteArray logOf(int count, int first = 0) {
  // Digits to code letters: code() writes the last three decimal digits of its value, so 134
  // becomes AV4 and 12 becomes TAU.
  const QString cut = QStringLiteral("TAUV4E6BDN");
  QByteArray log;
  for (int n = first; n < first + count; ++n) {
    auto code = [&](int value) {
      return QString(cut[value / 100 % 10]) + cut[value / 10 % 10] + cut[value % 10];
    };
    log += varnock::testing::BeaconLine({"TTT", "TTA", code(100 + n % 100), "AUV", "EEE",
                                         code(n / 100 % 1000), "TAT", "NNN", code(n % 997), "TTE",
                                         "AUV", "ETT", "T4T"})
               .toUtf8() +
           "\n";
  }
  return log;
}

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray contentOf(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// The directory and the two recordings are made once and shared by all tests. Tests therefore name
// their own archives, or they would count each other's records.
class VarnockDecodeArchiveTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  Pass m_pass;  ///< three frames
  QString m_wav;
  QString m_flac;  ///< the same sound, other bytes: another recording

  QString path(const QString &name) const { return m_dir.filePath(name); }

  QString write(const QString &name, const QByteArray &contents) {
    return varnock::testing::WriteFile(m_dir, name, contents);
  }

  // qFatal ends the whole run, since the tests have nothing to decode without the recording.
  QString record(const QString &name, const Pass &pass, RecordingFormat format) {
    QString error;
    if (!WriteRecording(path(name), pass.samples, 8000, format, 1, error)) {
      qFatal("cannot write %s: %s", qPrintable(name), qPrintable(error));
    }
    return path(name);
  }

  // Names the archive explicitly, so that the default one of whoever runs the tests is not read.
  static DecodeResult history(const QString &archive, const QStringList &more = {}) {
    return RunDecode(QStringList{"--history", "--archive", archive} + more);
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    PassSettings settings;
    settings.wpm = 25;
    settings.snrDb = 12;
    settings.leadInSeconds = settings.leadOutSeconds = 1;
    // A fixed seed, and a braced list, which is evaluated left to right: the three frames draw
    // their codes in the same order in every run.
    std::mt19937_64 random(5);
    m_pass = RenderPass({RandomCodes(random), RandomCodes(random), RandomCodes(random)}, settings);
    m_wav = record("pass.wav", m_pass, RecordingFormat::Wav16);
    m_flac = record("pass.flac", m_pass, RecordingFormat::Flac);
  }

  // The same recording, again and under another name, and the same log again, add
  // nothing; the same frames in another recording of the pass are heard by two sources.
  void nothingIsStoredTwice() {
    const QString archive = path("twice.sqlite");
    const QString start = QStringLiteral("2026-01-04T10:20:00Z");
    // Same bytes under another name: a recording has to be known by its contents.
    const QString copy = write("copy of pass.wav", contentOf(m_wav));
    const QString log = write("beacon.log", logOf(40));
    const DecodeResult first =
        RunDecode({"--store", "--archive", archive, "--start", start, m_wav, log});
    QCOMPARE(first.exitCode, 0);
    // 3 frames of the pass and 40 lines of the log.
    QVERIFY2(first.err.contains("stored: 43 records new in " + archive.toUtf8()), first.err);
    for (const QString &again : {m_wav, copy}) {
      const DecodeResult second =
          RunDecode({"--store", "--archive", archive, "--start", start, again, log});
      QCOMPARE(second.exitCode, 0);
      QVERIFY2(second.err.contains("stored: 0 records new in " + archive.toUtf8() +
                                   "; 43 already there"),
               second.err);
    }
    // The same sound at the same start but in other bytes: no new record, only a second source for
    // the three already there.
    const DecodeResult other =
        RunDecode({"--store", "--archive", archive, "--start", start, m_flac});
    QVERIFY2(other.err.contains("0 records new in " + archive.toUtf8() +
                                "; 3 heard before by another source"),
             other.err);

    const QList<QJsonObject> records = JsonRecords(history(archive, {"--format", "json"}).out);
    QCOMPARE(records.size(), 43);
    // The pass's frames come first in the history, each with its sources in the order they were
    // stored.
    for (int i = 0; i < 3; ++i) {
      const QJsonArray heard = records[i]["heard"].toArray();
      QCOMPARE(heard.size(), 2);
      QCOMPARE(heard[0]["source"].toString(), QStringLiteral("pass.wav"));
      QCOMPARE(heard[1]["source"].toString(), QStringLiteral("pass.flac"));
      QCOMPARE(records[i]["line"].toString(), varnock::testing::BeaconLine(m_pass.frames[i].codes));
    }
    // The log went in three times, yet each of its lines still counts as heard once.
    for (int i = 3; i < 43; ++i) QCOMPARE(records[i]["heard"].toArray().size(), 1);
  }

  void anExportStoredIntoAnEmptyArchiveGivesTheSameHistory_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("csv") << "csv";
    QTest::newRow("json") << "json";
  }
  void anExportStoredIntoAnEmptyArchiveGivesTheSameHistory() {
    QFETCH(QString, format);
    const QString archive = path("whole-" + format + ".sqlite");
    // During a pass over JO22nc, with where the satellite was; the same frames in another
    // recording without an orbit; logs, without a time and so without either.
    const QString tle = write("xw1.tle", (Xw1Line1 + u'\n' + Xw1Line2 + u'\n').toLatin1());
    RunDecode({"--store", "--archive", archive, "--start", "2016-12-18T07:40:00Z", "--tle", tle,
               "--station", "JO22nc", m_wav});
    RunDecode({"--store", "--archive", archive, "--start", "2016-12-18T07:40:01.25Z", m_flac});
    RunDecode({"--store", "--archive", archive, write("a.log", logOf(7))});
    RunDecode({"--store", "--archive", archive, "-"}, logOf(5, 100));
    const DecodeResult exported = history(archive, {"--format", format});
    QCOMPARE(exported.exitCode, 0);
    const QString file = write("export." + format, exported.out);
    // The recording's records say where the satellite was, the logs' do not.
    const QList<QByteArray> rows = exported.out.split('\n');
    if (format == u"csv") {
      QVERIFY2(rows[0].startsWith("record,utc,azimuth,elevation,range_km,doppler_hz,line,"),
               rows[0].constData());
      // Record 1 with its time to the millisecond, then azimuth, elevation and range with one
      // decimal, and the Doppler in whole hertz, which may be negative.
      QVERIFY2(QRegularExpression("^1,2016-12-18T07:40:\\d\\d\\.\\d{3}Z,\\d+\\.\\d,\\d+\\.\\d,"
                                  "\\d+\\.\\d,-?\\d+,")
                   .match(QString::fromUtf8(rows[1]))
                   .hasMatch(),
               rows[1].constData());
      // The output ends in a newline, so the last piece of the split is empty and the last record
      // is the one before it. Its empty columns show as a run of commas.
      QVERIFY2(rows[rows.size() - 2].contains(",,,,,"), rows[rows.size() - 2].constData());
    } else {
      const QList<QJsonObject> records = JsonRecords(exported.out);
      for (const char *field : {"azimuth", "elevation", "range_km", "doppler_hz"}) {
        QVERIFY2(records.first().contains(QLatin1StringView(field)), rows[0].constData());
        // In JSON a value that is not known is left out altogether.
        QVERIFY(!records.last().contains(QLatin1StringView(field)));
      }
    }

    const QString copy = path("copy-" + format + ".sqlite");
    const DecodeResult stored = RunDecode({"--store", "--archive", copy, file});
    QCOMPARE(stored.exitCode, 0);
    // Byte for byte, so the numbering and order of the records have to survive as well. The text
    // form is compared too, whichever format carried the records.
    QCOMPARE(history(copy, {"--format", format}).out, exported.out);
    QCOMPARE(history(copy, {"--format", "text"}).out, history(archive, {"--format", "text"}).out);
    // Stored again, into either, it adds nothing.
    for (const QString &target : {copy, archive}) {
      // The original archive has to recognise its own records although they now come from a file
      // it has not seen.
      const DecodeResult again = RunDecode({"--store", "--archive", target, file});
      QVERIFY2(again.err.contains("stored: 0 records new"), again.err);
    }
  }

  void historyOverAStretchOfTimeAndOneChannel() {
    const QString archive = path("stretch.sqlite");
    RunDecode({"--store", "--archive", archive, "--start", "2026-03-01T06:00:00Z", m_wav});
    const QList<QJsonObject> all = JsonRecords(history(archive, {"--format", "json"}).out);
    QCOMPARE(all.size(), 3);
    // Taken from the archive's own output, so the limits fall exactly on two records and show
    // whether the ends count.
    const QString second = all[1]["utc"].toString();
    const QString third = all[2]["utc"].toString();
    // Both ends are included.
    const DecodeResult some =
        history(archive, {"--format", "json", "--from", second, "--to", third});
    QCOMPARE(some.exitCode, 0);
    QCOMPARE(JsonRecords(some.out).size(), 2);
    // Records are numbered within the output: the second of the archive is number 1 here.
    QCOMPARE(JsonRecords(some.out)[0]["record"].toInt(), 1);
    const DecodeResult none = history(archive, {"--from", "2027-01-01T00:00:00Z"});
    // Status 1 says that nothing was found, as against 2 for a request or an archive that cannot
    // be used.
    QCOMPARE(none.exitCode, 1);
    QCOMPARE(none.out, QByteArray());
    // One channel: the time and the value, for plotting.
    const QList<QByteArray> lines = history(archive, {"--channel", "2"}).out.split('\n');
    // Three records and the empty piece after the last newline. Channel 2 is index 2 of the JSON
    // array, so channels count from 0.
    QCOMPARE(lines.size(), 4);
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(lines[i], (all[i]["utc"].toString() + u' ' +
                          all[i]["channels"].toArray().at(2).toObject().value("value").toString())
                             .toUtf8());
    }
    // A recording makes no sense with --history, nor --from without it; both are refused.
    QCOMPARE(RunDecode({"--history", "--archive", archive, m_wav}).exitCode, 2);
    QCOMPARE(RunDecode({"--from", "2026-01-01T00:00:00Z", m_wav}).exitCode, 2);
  }

  // Killed halfway through a recording, it has stored every record it had printed.
  void kill9LosesNoRecordPrinted() {
    PassSettings settings;
    settings.wpm = 25;
    settings.snrDb = 12;
    std::mt19937_64 random(11);
    std::vector<QStringList> frames;
    for (int i = 0; i < 12; ++i) frames.push_back(RandomCodes(random));
    const QString long_ = record("long.wav", RenderPass(frames, settings), RecordingFormat::Wav16);
    const QString archive = path("killed.sqlite");
    QProcess process;
    process.start(QStringLiteral(VARNOCK_DECODE), {"--store", "--archive", archive, long_});
    QVERIFY(process.waitForStarted());
    QByteArray printed;
    // Counts the records printed so far. Each begins a line with #, but the very first may have no
    // newline before it and is counted apart. The loop also ends if the program does.
    while (printed.count("\n#") + (printed.startsWith('#') ? 1 : 0) < 3 &&
           process.state() == QProcess::Running) {
      process.waitForReadyRead(60'000);
      printed += process.readAllStandardOutput();
    }
    // Had it finished by itself, the kill would prove nothing.
    QCOMPARE(process.state(), QProcess::Running);
    process.kill();  // SIGKILL: nothing of the program runs after it
    process.waitForFinished();
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);

    // Takes the beacon line out of each printed record, to be compared with the line field of the
    // JSON history.
    static const QRegularExpression Record("^#\\d+  at \\S+ s  (BJ1SA.*)$",
                                           QRegularExpression::MultilineOption);
    QStringList printedLines;
    for (const QRegularExpressionMatch &match : Record.globalMatch(QString::fromUtf8(printed))) {
      printedLines << match.captured(1);
    }
    QVERIFY(printedLines.size() >= 3);
    QStringList stored;
    for (const QJsonObject &record : JsonRecords(history(archive, {"--format", "json"}).out)) {
      stored << record["line"].toString();
    }
    // The archive may be ahead of what was read from the pipe, so only as many records as were
    // seen printed are compared.
    QCOMPARE(stored.mid(0, printedLines.size()), printedLines);
    // Fewer than the 12 sent: the kill did come partway through.
    QVERIFY(stored.size() < qsizetype(frames.size()));
  }

  // A listener storing frame by frame from a pipe while a big log goes in beside it.
  void twoWritersAtOnceBothStoreEverything() {
    const QString archive = path("shared.sqlite");
    const QString big = write("big.log", logOf(30'000, 5'000));
    QProcess live;
    live.start(QStringLiteral(VARNOCK_DECODE), {"--store", "--archive", archive, "-"});
    QVERIFY(live.waitForStarted());
    QProcess bulk;
    bulk.start(QStringLiteral(VARNOCK_DECODE), {"--store", "--archive", archive, big});
    const QList<QByteArray> liveLines = logOf(200).split('\n');
    // split() took the newlines off, so they are put back. The empty piece after the last one goes
    // in as a blank line and must not count as a record.
    for (const QByteArray &line : liveLines) {
      live.write(line + '\n');
      // Sending line by line with a short pause spreads the live writes over time, so that they
      // fall among those of the big log.
      live.waitForBytesWritten();
      QTest::qWait(2);
    }
    // End of input. Without it the program would go on waiting for lines and not finish.
    live.closeWriteChannel();
    QVERIFY(live.waitForFinished(120'000));
    QVERIFY(bulk.waitForFinished(120'000));
    const QByteArray liveSaid = live.readAllStandardError();
    const QByteArray bulkSaid = bulk.readAllStandardError();
    QCOMPARE(live.exitCode(), 0);
    QCOMPARE(bulk.exitCode(), 0);
    QVERIFY2(liveSaid.contains("200 records new"), liveSaid.constData());
    QVERIFY2(bulkSaid.contains("30000 records new"), bulkSaid.constData());
    QCOMPARE(JsonRecords(history(archive, {"--format", "json"}).out).size(), 30'200);
  }

  void anArchiveThatCannotBeUsedIsSaidSoAndLeftAsItWas_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("said");
    QTest::newRow("a text file") << QByteArray("my notes on XW-1\n") << "is not a Varnock archive";
    // The length is given because the SQLite signature ends in a zero byte, which would be lost
    // from a plain string. The 84 zeros after it fill the header up to its 100 bytes, so the file
    // passes for a database until its pages are read.
    QByteArray damaged("SQLite format 3\0", 16);
    damaged += QByteArray(84, '\0');
    damaged[16] = 0x10;  // 4096-byte pages
    damaged += QByteArray(8192, '\x5a');
    QTest::newRow("a damaged file") << damaged << "is damaged";
  }
  void anArchiveThatCannotBeUsedIsSaidSoAndLeftAsItWas() {
    QFETCH(QByteArray, content);
    QFETCH(QString, said);
    const QString archive = write("unusable.sqlite", content);
    const QByteArray log = logOf(3);
    const DecodeResult result = RunDecode({"--store", "--archive", archive, "-"}, log);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(archive.toUtf8() + " " + said.toUtf8()), result.err);
    // From #1 on means that not one record was stored.
    QVERIFY2(result.err.contains("Records from #1 on were not stored"), result.err);
    // The decoding works on.
    QCOMPARE(result.out, RunDecode({"-"}, log).out);
    QCOMPARE(contentOf(archive), content);
    // The pattern would also match a journal or other side file left next to the archive; there
    // must be none.
    QCOMPARE(QDir(m_dir.path()).entryList({"unusable.sqlite*"}), QStringList{"unusable.sqlite"});
    QCOMPARE(history(archive).exitCode, 2);
  }

  void aFullDiskEndsStoringAndSaysFromWhere() {
    const QString disk = qEnvironmentVariable("VARNOCK_SMALL_DISK");
    if (disk.isEmpty()) QSKIP("no file system of its own here (owndisks.sh)");
    const QString archive = QDir(disk).filePath(QStringLiteral("archive.sqlite"));
    // The log has to be larger than the disk can hold, or storing would not stop.
    const QByteArray log = logOf(40'000);
    const DecodeResult result = RunDecode({"--store", "--archive", archive, "-"}, log);
    QCOMPARE(result.exitCode, 2);
    static const QRegularExpression Stopped(
        "storing stopped: .* cannot be written: the disk is full\\. Records from #(\\d+) on were "
        "not stored\\.");
    const QRegularExpressionMatch match = Stopped.match(QString::fromUtf8(result.err));
    QVERIFY2(match.hasMatch(), result.err.constData());
    // The output begins with #, so the first record has no newline before it and is added by hand.
    QCOMPARE(result.out.count("\n#") + 1, 40'000);  // every record still written out
    // The message names the first record not stored: from #101 on would mean that 100 are in the
    // archive.
    const int stored = match.captured(1).toInt() - 1;
    QVERIFY(stored > 0);
    const QList<QJsonObject> kept = JsonRecords(history(archive, {"--format", "json"}).out);
    QCOMPARE(kept.size(), stored);
    // The same log decoded without an archive is the measure: what was kept has to be its
    // beginning, in order and without gaps.
    const QList<QJsonObject> sent = JsonRecords(RunDecode({"--format", "json", "-"}, log).out);
    for (int i = 0; i < stored; ++i) QCOMPARE(kept[i]["line"], sent[i]["line"]);
  }

  void aReadOnlyDiskIsSaidSo() {
    const QString disk = qEnvironmentVariable("VARNOCK_SPARE_DISK");
    if (disk.isEmpty()) QSKIP("no file system of its own here (owndisks.sh)");
    const QString archive = QDir(disk).filePath(QStringLiteral("archive.sqlite"));
    // The archive has to exist before the disk turns read-only. The disk stays so afterwards, so
    // whatever writes to it must come before this.
    QCOMPARE(RunDecode({"--store", "--archive", archive, "-"}, logOf(4)).exitCode, 0);
    QCOMPARE(QProcess::execute(QStringLiteral("mount"), {"-o", "remount,ro", disk}), 0);
    const DecodeResult result = RunDecode({"--store", "--archive", archive, "-"}, logOf(4, 10));
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(archive.toUtf8() + " cannot be written"), result.err);
    // Its history can still be read.
    QCOMPARE(JsonRecords(history(archive, {"--format", "json"}).out).size(), 4);
  }
};

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(VarnockDecodeArchiveTest)
#include "varnock_decode_archive_test.moc"
