// SPDX-License-Identifier: GPL-3.0-or-later
// varnock-decode run as a user runs it on recordings of a synthesised pass whose every
// frame is known: the records, their times and pitch, damaged and broken recordings and
// noise alone; and the exit status of every kind of run.
#include "beaconlines.h"
#include "beaconsynth.h"
#include "decoderun.h"
#include "recordingwriter.h"
#include "writefile.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <random>

using namespace varnock::testing;
using namespace varnock::synth;

namespace {

/// A frame as the synthesiser sent it.
struct Sent {
  double seconds;  ///< its first element begins
  QString line;    ///< as the receiver prints it
};

/// Dits and dahs in Morse text without blanks, for finding one element of a frame.
qsizetype elementsIn(const QString &text) {
  static const QHash<QChar, int> Elements = {{u'A', 2}, {u'B', 4}, {u'D', 3}, {u'E', 1}, {u'J', 4},
                                             {u'N', 2}, {u'S', 3}, {u'T', 1}, {u'U', 3}, {u'V', 4},
                                             {u'W', 3}, {u'X', 4}, {u'1', 5}, {u'4', 5}, {u'6', 5}};
  qsizetype count = 0;
  for (QChar c : text) count += Elements.value(c);
  return count;
}

/// A pass as a listener records it: clear, at the slowest rate recorders offer, quick
/// enough to keep the tests short.
PassSettings clearPass() {
  PassSettings settings;
  settings.sampleRateHz = 8000;
  settings.wpm = 20;
  settings.snrDb = 10;
  settings.leadInSeconds = 1;
  settings.leadOutSeconds = 1;
  return settings;
}

}  // namespace

class VarnockDecodeRecordingTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  Pass m_pass;         ///< two frames of random codes
  QList<Sent> m_sent;  ///< its frames
  QString m_wav;       ///< the pass in three formats
  QString m_flac;
  QString m_mp3;

  QString record(const QString &name, const std::vector<float> &samples,
                 RecordingFormat format = RecordingFormat::Wav16) {
    const QString path = m_dir.filePath(name);
    QString error;
    if (!WriteRecording(path, samples, 8000, format, 1, error)) {
      qFatal("cannot write %s: %s", qPrintable(path), qPrintable(error));
    }
    return path;
  }

  static QByteArray contentsOf(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
  }

  /// The frames sent, as a log of their lines: what a recording's records must match.
  QByteArray sentLog() const {
    QByteArray log;
    for (const Sent &frame : m_sent) log += frame.line.toUtf8() + "\n";
    return log;
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    std::mt19937_64 random(3);
    m_pass = RenderPass({RandomCodes(random), RandomCodes(random)}, clearPass());
    for (const SentFrame &frame : m_pass.frames)
      m_sent << Sent{frame.startSeconds, BeaconLine(frame.codes)};
    m_wav = record("pass.wav", m_pass.samples);
    m_flac = record("pass.flac", m_pass.samples, RecordingFormat::Flac);
    m_mp3 = record("pass.mp3", m_pass.samples, RecordingFormat::Mp3);
  }

  void exitStatusTellsWhatHappened_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("a record") << QStringList{} << BeaconLine(DecodeCodes).toUtf8() << 0
                              << QByteArray();
    QTest::newRow("no record") << QStringList{} << QByteArray("hello\n") << 1
                               << QByteArray("no beacon line found in standard input\n");
    QTest::newRow("empty input") << QStringList{} << QByteArray() << 1
                                 << QByteArray("no beacon line found in standard input\n");
    QTest::newRow("missing file") << QStringList{"/nonexistent/pass.log"} << QByteArray() << 2
                                  << QByteArray("cannot read /nonexistent/pass.log: No such file");
    QTest::newRow("a folder") << QStringList{"/"} << QByteArray() << 2
                              << QByteArray("cannot read /: ");
    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << QByteArray() << 2 << QByteArray("Unknown option 'bogus'");
    QTest::newRow("unknown format") << QStringList{"--format", "xml"} << QByteArray() << 2
                                    << QByteArray("unknown format 'xml'");
    QTest::newRow("channel out of range") << QStringList{"--channel", "13"} << QByteArray() << 2
                                          << QByteArray("--channel takes 0..12");
    QTest::newRow("output without report") << QStringList{"-o", "x.csv"} << QByteArray() << 2
                                           << QByteArray("-o goes with --format report");
    QTest::newRow("start without a zone")
        << QStringList{"--start", "2014-10-17T20:14:00", m_wav} << QByteArray() << 2
        << QByteArray("--start takes a date and time with its zone");
    QTest::newRow("start that is no time")
        << QStringList{"--start", "2014-10-17T25:14:00Z", m_wav} << QByteArray() << 2
        << QByteArray("--start takes a date and time with its zone");
    QTest::newRow("pitch out of range") << QStringList{"--pitch", "100", m_wav} << QByteArray() << 2
                                        << QByteArray("--pitch takes 200..3000 Hz");
    QTest::newRow("follow a recording") << QStringList{"--follow", m_wav} << QByteArray() << 2
                                        << QByteArray("--follow reads text logs");
    QTest::newRow("follow with --audio") << QStringList{"--follow", "--audio"} << QByteArray() << 2
                                         << QByteArray("--follow reads text logs");
    // What would be ignored is refused, saying why; what finds nothing says so.
    QByteArray noise(4096, Qt::Uninitialized);
    std::mt19937 random(5);
    for (char &byte : noise) byte = char(random());
    const QString bytes = WriteFile(m_dir, "random.bin", noise);
    const QByteArray usage = "\nTry 'varnock-decode --help'.\n";
    QTest::newRow("random bytes") << QStringList{bytes} << QByteArray() << 1
                                  << "varnock-decode: no beacon line found in " + bytes.toUtf8() +
                                         "\n";
    QTest::newRow("a recording piped in as a log")
        << QStringList() << contentsOf(m_flac) << 1
        << QByteArray(
               "varnock-decode: standard input looks like FLAC sound, not a log: --audio "
               "reads it as a recording\n");
    const QByteArray recordAlone =
        "varnock-decode: --record chooses the values that end a "
        "report: it goes with --format report" +
        usage;
    QTest::newRow("--record with text")
        << QStringList{"--record", "2", "-"} << sentLog() << 2 << recordAlone;
    QTest::newRow("--record with csv")
        << QStringList{"--format", "csv", "--record", "2", "-"} << sentLog() << 2 << recordAlone;
    QTest::newRow("--channel with json")
        << QStringList{"--format", "json", "--channel", "2", "-"} << sentLog() << 2
        << "varnock-decode: --channel writes one channel as text, one value a line, or as csv "
           "with the time of each record; not as json or a report" +
               usage;
    QTest::newRow("one --start for two recordings")
        << QStringList{"--start", "2014-10-17T20:14:00Z", m_wav, m_flac} << QByteArray() << 2
        << "varnock-decode: --start is given once for 2 recordings: give it once for each "
           "recording, in the order the recordings are named" +
               usage;
  }
  void exitStatusTellsWhatHappened() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QByteArray, message);
    const DecodeResult result = RunDecode(arguments, input);
    QCOMPARE(result.exitCode, status);
    QVERIFY2(result.err.contains(message), result.err.constData());
  }

  // Each frame becomes a record with the line sent, the time it began and how sure the
  // decoder is; the time of day only where the start is known.
  void recordingsDecodeToWhatWasSent_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("start");
    QTest::newRow("WAV, 16-bit") << m_wav << QString();
    QTest::newRow("FLAC, start in another zone") << m_flac << "2014-10-17T22:14:00.500+02:00";
    QTest::newRow("MP3") << m_mp3 << QString();
  }
  void recordingsDecodeToWhatWasSent() {
    QFETCH(QString, path);
    QFETCH(QString, start);
    QStringList arguments = {"--format", "json", path};
    if (!start.isEmpty()) arguments << "--start" << start;
    const DecodeResult result = RunDecode(arguments);
    QCOMPARE(result.exitCode, 0);
    // Nothing but what the recording gave: no near miss, and no progress line where no
    // one watches a terminal.
    QCOMPARE(result.err, "varnock-decode: " + path.toUtf8() +
                             ": 2 records and 0 near misses in 1:28 of sound\n");
    const QList<QJsonObject> records = JsonRecords(result.out);
    QCOMPARE(records.size(), m_sent.size());
    const QDateTime startUtc = QDateTime(QDate(2014, 10, 17), QTime(20, 14, 0, 500), Qt::UTC);
    for (qsizetype i = 0; i < records.size(); ++i) {
      const QJsonObject &record = records[i];
      QCOMPARE(record["record"].toInt(), i + 1);
      QCOMPARE(record["line"].toString(), m_sent[i].line);
      const double time = record["time"].toDouble();
      QVERIFY2(std::abs(time - m_sent[i].seconds) < 0.05, qPrintable(QString::number(time)));
      const double confidence = record["confidence"].toDouble(-1);
      QVERIFY2(confidence > 0.5 && confidence <= 1, qPrintable(QString::number(confidence)));
      if (start.isEmpty()) {
        QVERIFY(!record.contains("utc"));
      } else {
        QCOMPARE(record["utc"].toString(),
                 startUtc.addMSecs(qRound64(time * 1000)).toString(Qt::ISODateWithMs));
      }
      // The values are the same as those of the line in a log.
      QCOMPARE(
          record["channels"],
          JsonRecords(
              RunDecode({"--format", "json", "-"}, m_sent[i].line.toUtf8()).out)[0]["channels"]);
    }
  }

  void textSaysWhenEachFrameWasHeard() {
    const QString locale = QStringLiteral("de_DE.UTF-8");
    const DecodeResult result = RunDecode({"--start", "2014-10-17T20:14:00Z", m_wav}, {}, locale);
    QCOMPARE(result.exitCode, 0);
    const QString out = QString::fromUtf8(result.out);
    static const QRegularExpression Heard(
        "^#(\\d+)  at (\\d+),(\\d) s \\((\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) UTC\\)  (.*)$",
        QRegularExpression::MultilineOption);
    QList<QRegularExpressionMatch> matches;
    for (const QRegularExpressionMatch &match : Heard.globalMatch(out)) matches << match;
    QCOMPARE(matches.size(), m_sent.size());
    for (qsizetype i = 0; i < matches.size(); ++i) {
      QCOMPARE(matches[i].captured(1).toInt(), i + 1);
      const double seconds = (matches[i].captured(2) + '.' + matches[i].captured(3)).toDouble();
      QVERIFY(std::abs(seconds - m_sent[i].seconds) < 0.1);
      const QDateTime utc = QDateTime::fromString(matches[i].captured(4), "yyyy-MM-dd HH:mm:ss");
      const QDateTime expected =
          QDateTime(QDate(2014, 10, 17), QTime(20, 14), Qt::UTC).addMSecs(qRound64(seconds * 1000));
      QVERIFY2(std::abs(QDateTime(utc.date(), utc.time(), Qt::UTC).secsTo(expected)) <= 1,
               qPrintable(matches[i].captured(4)));
      QCOMPARE(matches[i].captured(5), m_sent[i].line);
    }
    // Without the time, each record reads as the same line in a log does.
    QString withoutTimes = out;
    withoutTimes.replace(
        QRegularExpression("^(#\\d+  )at [^)]*\\)  ", QRegularExpression::MultilineOption), "\\1");
    QCOMPARE(withoutTimes, QString::fromUtf8(RunDecode({"-"}, sentLog(), locale).out));
  }

  void reportOfARecordingIsTheReportOfItsLines() {
    const DecodeResult result = RunDecode({"--format", "report", "--record", "2", m_wav});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, RunDecode({"--format", "report", "--record", "2", "-"}, sentLog()).out);
  }

  void standardInputIsARecordingOnlyWhenTold() {
    const QByteArray flac = contentsOf(m_flac);
    const DecodeResult told = RunDecode({"--audio", "--channel", "3"}, flac);
    QCOMPARE(told.exitCode, 0);
    QCOMPARE(told.out, RunDecode({"--channel", "3", "-"}, sentLog()).out);
    const DecodeResult untold = RunDecode({"--channel", "3"}, flac);
    QCOMPARE(untold.exitCode, 1);
    QCOMPARE(untold.out, QByteArray());
  }

  // A recording that cannot be read to its end: one line that says why, status 2, and
  // every record decoded before.
  void brokenRecordingsEndWithAClearMessage_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("errLines");  // the reason, then what was heard before it
    const QString log = WriteFile(m_dir, "good.log", BeaconLine(DecodeCodes).toUtf8() + "\n");
    // Past the end of the first frame, well before the second.
    const QByteArray wav = contentsOf(m_wav);
    const QByteArray cut = wav.left(wav.size() * 3 / 5);
    const QString cutPath = WriteFile(m_dir, "cut.wav", cut);
    QTest::newRow("empty file with --audio")
        << QStringList{"--audio", WriteFile(m_dir, "empty.wav", {})} << QByteArray()
        << QStringList()
        << QByteArray("varnock-decode: empty.wav is empty; a recording was expected\n") << 1;
    QTest::newRow("text log with --audio")
        << QStringList{"--audio", log} << QByteArray() << QStringList()
        << QByteArray("varnock-decode: good.log holds text; a recording was expected\n") << 1;
    QTest::newRow("missing recording with --audio")
        << QStringList{"--audio", "/nonexistent/pass.wav"} << QByteArray() << QStringList()
        << QByteArray("varnock-decode: cannot read pass.wav: no such file\n") << 1;
    QTest::newRow("WAV cut short, after a log")
        << QStringList{log, cutPath} << QByteArray()
        << QStringList{BeaconLine(DecodeCodes), m_sent[0].line}
        << QByteArray("varnock-decode: cut.wav is cut short after ") << 2;
    // Ogg states its length only in its last page: cut off, the file must still say so.
    const QByteArray ogg =
        contentsOf(record("pass.ogg", m_pass.samples, RecordingFormat::OggVorbis));
    QTest::newRow("Ogg Vorbis cut short")
        << QStringList{WriteFile(m_dir, "cut.ogg", ogg.left(ogg.size() * 3 / 5))} << QByteArray()
        << QStringList{m_sent[0].line} << QByteArray("varnock-decode: cut.ogg is cut short after ")
        << 2;
    QTest::newRow("WAV cut short, on standard input")
        << QStringList{"--audio"} << cut << QStringList{m_sent[0].line}
        << QByteArray("varnock-decode: standard input is cut short after ") << 2;
  }
  void brokenRecordingsEndWithAClearMessage() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, message);
    QFETCH(int, errLines);
    const DecodeResult result = RunDecode(QStringList{"--format", "json"} + arguments, input);
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(RecordLines(result.out), lines);
    QVERIFY2(result.err.startsWith(message), result.err.constData());
    QCOMPARE(result.err.count('\n'), errLines);
    if (errLines == 2) {
      static const QRegularExpression Heard(
          QStringLiteral(": 1 record and 0 near misses in 0:5\\d of sound\n$"));
      QVERIFY2(Heard.match(QString::fromUtf8(result.err)).hasMatch(), result.err.constData());
    }
  }

  // Full-scale noise over one group of the second frame. The group is unreadable, and so
  // are its neighbours, whose edges the noise may have reached; the frame becomes a
  // record with "???" for each of them, and the near-miss line says so. With
  // --whole-frames it is only a near miss.
  void frameWithUnreadableGroupsBecomesARecordWithGaps() {
    std::vector<float> samples = m_pass.samples;
    const SentFrame &second = m_pass.frames[1];
    const auto frameStart =
        std::find_if(m_pass.elements.begin(), m_pass.elements.end(),
                     [&](const Element &e) { return e.startSeconds >= second.startSeconds; });
    const QString header = QStringLiteral("BJ1SAXWXW");
    const Element first = *(frameStart + elementsIn(header + second.codes.mid(0, 6).join("")));
    const Element last = *(frameStart + elementsIn(header + second.codes.mid(0, 7).join("")) - 1);
    std::mt19937_64 random(11);
    std::normal_distribution<float> noise(0, 2);  // clipped to full scale when written
    for (auto n = qint64((first.startSeconds - 0.05) * 8000);
         n < qint64((last.endSeconds + 0.05) * 8000); ++n) {
      samples[std::size_t(n)] += noise(random);
    }
    const QString path = record("damaged.wav", samples);
    QStringList gappy = second.codes;
    for (int g : {5, 6, 7}) gappy[g] = QStringLiteral("???");
    const QString gappyLine =
        QStringLiteral("BJ1SA XW XW ") + gappy.join(u' ') + QStringLiteral(" XW XW");

    const DecodeResult result = RunDecode({"--format", "json", path});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(RecordLines(result.out), (QStringList{m_sent[0].line, gappyLine}));
    // A gap is no value: not 0, as a code that does not start with a number would be.
    const QJsonArray channels = JsonRecords(result.out).at(1)["channels"].toArray();
    for (int g : {5, 6, 7}) {
      const QJsonObject channel = channels.at(g).toObject();
      QCOMPARE(channel["decodes"].toBool(), false);
      QVERIFY(channel["number"].isNull());
      QCOMPARE(channel["value"].toString(), QStringLiteral("?"));
    }
    static const QRegularExpression NearMiss(
        "^varnock-decode: .*damaged\\.wav at (\\d+\\.\\d) s: groups 6, 7 and 8 unreadable, heard "
        "as [^ ]{3}, [^ ]{3} and [^ ]{3}(, kept as a record with gaps)? \\(frame confidence "
        "[01]\\.\\d\\d\\)\\n(?:varnock-decode: .*damaged\\.wav: its sound is clipped in \\d+ "
        "places, first "
        "at \\d+\\.\\d s\\n)?varnock-decode: .*damaged\\.wav: (2 records \\(1 with gaps\\) and 0 "
        "near misses|1 record and 1 near miss) in 1:28 of sound\\n$");
    const QRegularExpressionMatch match = NearMiss.match(QString::fromUtf8(result.err));
    QVERIFY2(match.hasMatch(), result.err.constData());
    QVERIFY(std::abs(match.captured(1).toDouble() - second.startSeconds) < 0.1);
    QVERIFY(!match.captured(2).isEmpty());
    QVERIFY(match.captured(3).startsWith(QStringLiteral("2 records")));

    const DecodeResult whole = RunDecode({"--format", "json", "--whole-frames", path});
    QCOMPARE(RecordLines(whole.out), QStringList{m_sent[0].line});
    const QRegularExpressionMatch wholeMatch = NearMiss.match(QString::fromUtf8(whole.err));
    QVERIFY2(wholeMatch.hasMatch(), whole.err.constData());
    QVERIFY(wholeMatch.captured(2).isEmpty());
    QCOMPARE(wholeMatch.captured(3), QStringLiteral("1 record and 1 near miss"));

    const DecodeResult quiet = RunDecode({"--format", "json", "--quiet", path});
    QCOMPARE(quiet.out, result.out);
    QCOMPARE(quiet.err, QByteArray());
  }

  void heardCharactersGoToStandardError() {
    const DecodeResult result = RunDecode({"--heard", "--channel", "3", m_wav});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, RunDecode({"--channel", "3", "-"}, sentLog()).out);
    static const QRegularExpression Line("^ *(\\d+\\.\\d) s  (\\S.*\\S|\\S)$");
    double previous = 0;
    QStringList heard;
    QList<QByteArray> lines = result.err.trimmed().split('\n');
    // What the recording gave ends the run.
    QCOMPARE(lines.takeLast(), "varnock-decode: " + m_wav.toUtf8() +
                                   ": 2 records and 0 near misses in 1:28 of sound");
    for (const QByteArray &line : lines) {
      const QRegularExpressionMatch match = Line.match(QString::fromUtf8(line));
      QVERIFY2(match.hasMatch(), line.constData());
      const double seconds = match.captured(1).toDouble();
      QVERIFY(seconds >= previous);
      previous = seconds;
      QVERIFY2(match.captured(2).size() <= 70, line.constData());
      heard << match.captured(2);
    }
    QVERIFY(previous < double(m_pass.samples.size()) / 8000);
    // Once the plain reader knows the speed, it hears the second frame's groups.
    const QString groups = m_sent[1].line.sliced(12, 13 * 4 - 1);
    QVERIFY2(heard.join(u' ').contains(groups), result.err.constData());
  }

  void noiseAloneGivesNoRecord_data() {
    QTest::addColumn<QString>("path");
    PassSettings settings = clearPass();
    settings.snrDb = 0;
    QTest::newRow("noise") << record("noise.wav", RenderNoise(60, settings));
    settings.interferers = {{900, 0, true}};
    QTest::newRow("noise and other Morse") << record("morse.wav", RenderNoise(60, settings));
    settings.interferers.clear();
    settings.clicksPerSecond = 5;
    settings.humDb = 0;
    QTest::newRow("clicks and hum") << record("clicks.wav", RenderNoise(60, settings));
  }
  void noiseAloneGivesNoRecord() {
    QFETCH(QString, path);
    const DecodeResult result = RunDecode({path});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QByteArray());
  }

  // A steady carrier stronger than the beacon does not take the decoder's ear: each
  // record carries the beacon's pitch, whether the pitch was given or not; told to listen
  // at the carrier, it hears nothing.
  void pitchListensWhereItIsTold() {
    PassSettings settings = clearPass();
    settings.interferers = {{1500, 6, false}};
    std::mt19937_64 random(3);
    const Pass pass = RenderPass({RandomCodes(random), RandomCodes(random)}, settings);
    const QString path = record("carrier.wav", pass.samples);

    const QStringList sentLines = {BeaconLine(pass.frames[0].codes),
                                   BeaconLine(pass.frames[1].codes)};
    for (const QStringList &pitch : {QStringList{}, QStringList{"--pitch", "800"}}) {
      const DecodeResult beacon =
          RunDecode(QStringList{"--format", "json"} + pitch + QStringList{path});
      QCOMPARE(beacon.exitCode, 0);
      QCOMPARE(RecordLines(beacon.out), sentLines);
      for (const QJsonObject &record : JsonRecords(beacon.out)) {
        QVERIFY2(std::abs(record["pitch"].toDouble() - settings.pitchHz) <= 3,
                 qPrintable(QString::number(record["pitch"].toDouble())));
      }
    }

    const DecodeResult carrier = RunDecode({"--format", "json", "--pitch", "1500", path});
    QCOMPARE(carrier.exitCode, 1);
    QCOMPARE(carrier.out, QByteArray());
  }

  // One set of columns for csv whatever the inputs: a log's records have empty time
  // cells, and every record names its file in the last column.
  void csvHasTheSameColumnsWhateverTheInputs() {
    const QString log = WriteFile(m_dir, "one.log", BeaconLine(DecodeCodes).toUtf8() + "\n");
    const DecodeResult result = RunDecode({"--format", "csv", log, m_wav});
    QCOMPARE(result.exitCode, 0);
    const QList<QByteArray> rows = result.out.split('\n');
    QCOMPARE(rows.size(), 2 + m_sent.size() + 1);
    const QList<QByteArray> logRows = RunDecode({"--format", "csv", log}).out.split('\n');
    QCOMPARE(rows[0], logRows[0]);
    QCOMPARE(rows[1], logRows[1]);
    QVERIFY2(rows[1].endsWith("," + log.toUtf8() + "\r"), rows[1].constData());
    // The recording's go on with the numbering.
    const QList<QByteArray> sentRows =
        RunDecode({"--format", "csv", "-"}, sentLog()).out.split('\n');
    static const QRegularExpression Timed("^(\\d+),(\\d+\\.\\d{3}),,(.*),([^,]*)\r$");
    for (qsizetype i = 0; i < m_sent.size(); ++i) {
      const QRegularExpressionMatch match = Timed.match(QString::fromUtf8(rows[2 + i]));
      QVERIFY2(match.hasMatch(), rows[2 + i].constData());
      QCOMPARE(match.captured(1).toInt(), i + 2);
      QVERIFY(std::abs(match.captured(2).toDouble() - m_sent[i].seconds) < 0.05);
      QCOMPARE(match.captured(3) + u',', QString::fromUtf8(sentRows[1 + i].mid(4)).chopped(2));
      QCOMPARE(match.captured(4), m_wav);
    }
  }

  // Several inputs: each record says which it came from, in every format, and each
  // recording has its own start.
  void eachRecordNamesItsFileAndEachRecordingItsStart() {
    const QString log = WriteFile(m_dir, "named.log", BeaconLine(DecodeCodes).toUtf8() + "\n");
    const DecodeResult json = RunDecode({"--format", "json", m_wav, log});
    QCOMPARE(json.exitCode, 0);
    QStringList files;
    for (const QJsonObject &record : JsonRecords(json.out)) files << record["file"].toString();
    QCOMPARE(files, (QStringList{m_wav, m_wav, log}));
    QCOMPARE(
        JsonRecords(RunDecode({"--format", "json", "-"}, sentLog()).out).at(0)["file"].toString(),
        QStringLiteral("-"));

    const DecodeResult text = RunDecode({m_wav, log});
    QVERIFY2(text.out.contains("#1  " + m_wav.toUtf8() + " at "), text.out.constData());
    QVERIFY2(text.out.contains("#3  " + log.toUtf8() + "  BJ1SA XW XW TTT"), text.out.constData());
    QVERIFY(!RunDecode({log}).out.contains(log.toUtf8()));  // one input: nothing to tell apart

    const DecodeResult started = RunDecode({"--format", "json", "--start", "2014-10-17T20:14:00Z",
                                            "--start", "2014-10-18T08:00:00Z", m_wav, log, m_flac});
    QCOMPARE(started.exitCode, 0);
    const QList<QJsonObject> records = JsonRecords(started.out);
    QCOMPARE(records.size(), 5);
    QVERIFY(records[0]["utc"].toString().startsWith(QStringLiteral("2014-10-17T20:14:0")));
    QVERIFY(!records[2].contains("utc"));
    QVERIFY(records[3]["utc"].toString().startsWith(QStringLiteral("2014-10-18T08:00:0")));
  }

  // One channel as csv: when each record was heard, its value and its file.
  void oneChannelAsCsvSaysWhenEachValueWasHeard() {
    const DecodeResult result = RunDecode({"--format", "csv", "--channel", "3", m_wav});
    QCOMPARE(result.exitCode, 0);
    const QList<QByteArray> rows = result.out.split('\n');
    QCOMPARE(rows[0], QByteArray("record,time (s),utc,Beacon RF Output Power (mW),file\r"));
    const QList<QByteArray> values = RunDecode({"--channel", "3", "-"}, sentLog()).out.split('\n');
    for (qsizetype i = 0; i < m_sent.size(); ++i) {
      const QList<QByteArray> cells = rows[1 + i].chopped(1).split(',');
      QCOMPARE(cells.size(), 5);
      QCOMPARE(cells[0].toInt(), i + 1);
      QVERIFY(std::abs(cells[1].toDouble() - m_sent[i].seconds) < 0.05);
      QCOMPARE(cells[3], values[i]);
      QCOMPARE(QString::fromUtf8(cells[4]), m_wav);
    }
  }

  // A recording that holds no time of its own begins when its recorder's name for it
  // says; --start still says otherwise.
  void aRecordersFileNameGivesTheStart() {
    const QString named = m_dir.filePath(QStringLiteral("gqrx_20240501_120000_435790000.wav"));
    QFile::remove(named);
    QVERIFY(QFile::copy(m_wav, named));
    const QList<QJsonObject> records = JsonRecords(RunDecode({"--format", "json", named}).out);
    QCOMPARE(records.size(), m_sent.size());
    const QDateTime noon(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    for (const QJsonObject &record : records) {
      QCOMPARE(
          record["utc"].toString(),
          noon.addMSecs(qRound64(record["time"].toDouble() * 1000)).toString(Qt::ISODateWithMs));
    }
    const QList<QJsonObject> told =
        JsonRecords(RunDecode({"--format", "json", "--start", "2014-10-17T20:14:00Z", named}).out);
    QVERIFY(told.at(0)["utc"].toString().startsWith(QStringLiteral("2014-10-17T20:14:0")));
  }

  // Where nothing of the beacon was heard for longer than a frame, standard error says
  // where, with the UTC where the start is known.
  void aSpanWithoutTheBeaconIsSaid() {
    PassSettings settings = clearPass();
    settings.leadOutSeconds = 100;
    std::mt19937_64 random(13);
    Pass first = RenderPass({RandomCodes(random)}, settings);
    const double secondStarts = double(first.samples.size()) / settings.sampleRateHz;
    settings.leadOutSeconds = 1;
    settings.seed = 2;
    const Pass second = RenderPass({RandomCodes(random)}, settings);
    first.samples.insert(first.samples.end(), second.samples.begin(), second.samples.end());
    const QString path = record("gap.wav", first.samples);

    const DecodeResult result = RunDecode({"--start", "2024-05-01T12:00:00Z", path});
    QCOMPARE(result.exitCode, 0);
    static const QRegularExpression Span(QStringLiteral(
        "varnock-decode: .*gap\\.wav: no beacon heard from (\\d+) s to (\\d+) s \\(2024-05-01 "
        "(\\d\\d:\\d\\d:\\d\\d) to (\\d\\d:\\d\\d:\\d\\d) UTC\\)\n"));
    const QString err = QString::fromUtf8(result.err);
    const QRegularExpressionMatch span = Span.match(err);
    QVERIFY2(span.hasMatch(), result.err.constData());
    QVERIFY(std::abs(span.captured(1).toDouble() - first.frames[0].endSeconds) <= 2);
    QVERIFY(std::abs(span.captured(2).toDouble() -
                     (secondStarts + second.frames[0].startSeconds)) <= 2);
    const QTime noon(12, 0);
    QCOMPARE(span.captured(3), noon.addSecs(span.captured(1).toInt()).toString("HH:mm:ss"));
    QCOMPARE(span.captured(4), noon.addSecs(span.captured(2).toInt()).toString("HH:mm:ss"));
    QCOMPARE(err.count(QStringLiteral("no beacon heard")), 1);
    QVERIFY(!RunDecode({"--quiet", path}).err.contains("no beacon heard"));
  }

  // Sound clipped on its way in is said: it reached full scale and stayed there.
  void clippedSoundIsSaid() {
    std::vector<float> loud = m_pass.samples;
    for (float &sample : loud) sample *= 8;  // the writer stops it at full scale
    const DecodeResult result = RunDecode({record("loud.wav", loud)});
    static const QRegularExpression Clipped(
        QStringLiteral("varnock-decode: .*loud\\.wav: its sound is clipped in \\d+ places, first "
                       "at \\d+\\.\\d s\n"));
    QVERIFY2(Clipped.match(QString::fromUtf8(result.err)).hasMatch(), result.err.constData());
    QVERIFY(!RunDecode({m_wav}).err.contains("clipped"));
  }
};

QTEST_GUILESS_MAIN(VarnockDecodeRecordingTest)
#include "varnock_decode_recording_test.moc"
