// SPDX-License-Identifier: GPL-3.0-or-later
// varnock-decode run as a user runs it on text: logs from files and standard input, in
// every output format, and input that is hostile or no telemetry at all.
#include "beaconlines.h"
#include "decoderun.h"
#include "writefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace varnock::testing;

// Runs varnock-decode on small telemetry logs through RunDecode and compares exit status, standard
// output and standard error with what is expected. A slot either writes its input into m_dir or
// hands it over as standard input, RunDecode's second argument; the third one sets the locale. The
// line built from DecodeCodes is the known record behind many of the expected values, such as -13
// C and 123 mW. In these slots status 0 means records came out, 1 that no wanted record was found,
// and 2 that the output could not be written. The slots share the folder but not each other's
// results, so they can run in any order.
class VarnockDecodeTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;

  /// A log with a good line, a lower-case one with extra blanks, a line that lost a
  /// group, chatter, and every kind of line end.
  static QByteArray mixedLog() {
    QStringList lost = DecodeCodes;
    lost.removeAt(5);
    return "CQ de BJ1SA\n" + BeaconLine(DecodeCodes).toUtf8() + "\r\n" + "  " +
           FiveGoodLines()[2].toLower().replace(u' ', QStringLiteral("   ")).toUtf8() + "\r" +
           BeaconLine(lost).toUtf8() + "\n" + FiveGoodLines()[4].toUtf8();
  }

 private Q_SLOTS:
  // Qt Test runs this slot first and skips the others if it fails, so no slot writes its input
  // into a folder that was never made.
  void initTestCase() { QVERIFY(m_dir.isValid()); }

  // Checks the first record to the letter, blanks and the empty line after it included, since text
  // output is meant to be read in columns. For the later records the heading is enough.
  void textShowsWhatThePanelShows() {
    const DecodeResult result = RunDecode({WriteFile(m_dir, "pass.log", mixedLog())});
    QCOMPARE(result.exitCode, 0);
    const QByteArray expected =
        "#1  BJ1SA XW XW TTT TTA TAV AUV EEE AUE TAT NNN AAA TTE AUV ETT T4T XW XW\n"
        "    PA Output RF Switch Status    : PA1 Works (Transponder and Beacon)\n"
        "    Transponder Working Status    : Beacon and Linear Transponder\n"
        "    Transponder Temperature       : -13 C\n"
        "    Beacon RF Output Power        : 123 mW\n"
        "    Beacon Power Supply Volts     : 5.55 V\n"
        "    Receiver Power Supply Curr    : 125 mA\n"
        "    Linear Transponder ACG Volts  : 0.1 V\n"
        "    Transponder RF Output Power   : 2997 mW\n"
        "    Transponder PA Curr           : 111 mA\n"
        "    Linear Transponder Up Conv    : 5 mA\n"
        "    Linear Transponder Volts      : 1.23 V\n"
        "    FM Dig S/F Transponder Curr   : 500 mA\n"
        "    FM Dig S/F Transponder Volts  : 0.4 V\n\n";
    QVERIFY2(result.out.startsWith(expected), result.out.constData());
    // The log had this line in lower case with three blanks between groups; the output must show
    // it in upper case with single blanks.
    QVERIFY(result.out.contains("#2  " + FiveGoodLines()[2].toUtf8() + "\n"));
    QVERIFY(result.out.contains("#3  " + FiveGoodLines()[4].toUtf8() + "\n"));
    // Five lines give three records: the chatter and the line with a missing code take no record
    // number, so the last good line is #3.
    QVERIFY(!result.out.contains("#4"));
    // Compared whole, so one more warning, for instance about the chatter, would fail the test
    // too.
    QCOMPARE(result.err, QByteArray("varnock-decode: " + m_dir.filePath("pass.log").toUtf8() +
                                    ":4: 12 codes where 13 were expected\n"));
  }

  void textUsesTheLocaleSeparatorAndQuietSilencesWarnings() {
    // The empty braces are the standard input, needed here only to reach the locale argument. The
    // log still holds its 12-code line, so there is a warning for --quiet to hold back.
    const DecodeResult result = RunDecode({"--quiet", WriteFile(m_dir, "pass.log", mixedLog())}, {},
                                          QStringLiteral("de_DE.UTF-8"));
    QVERIFY(result.out.contains("Beacon Power Supply Volts     : 5,55 V\n"));
    QVERIFY(result.err.isEmpty());
  }

  void csvHasAHeaderAndOneRowPerRecord() {
    QStringList odd = DecodeCodes;
    odd[2] = "UTT";    // does not decode: an empty cell
    odd[12] = "\"4,";  // a quote and a comma in a code
    // Run under a German locale on purpose: a decimal comma would split 5.55 into two cells, so
    // CSV must keep the point. The second line has no line end and must still give a row.
    const DecodeResult result = RunDecode(
        {"--format", "csv", "-"}, (BeaconLine(DecodeCodes) + "\n" + BeaconLine(odd)).toUtf8(),
        QStringLiteral("de_DE.UTF-8"));
    QCOMPARE(result.exitCode, 0);
    const QList<QByteArray> rows = result.out.split('\n');
    // Splitting at LF leaves the CR at the end of each row, which is why the checks below end in
    // \r. The fourth piece is the empty one after the final line end.
    QCOMPARE(rows.size(), 4);  // header, two rows, nothing after the last CR LF
    QVERIFY(rows[0].startsWith("record,time (s),utc,line,PA Output RF Switch Status,"));
    QVERIFY(rows[0].contains(",Transponder Temperature (C),"));
    QVERIFY(rows[0].contains(",Linear Transponder Up Conv (mA),"));
    QVERIFY(rows[0].endsWith(",FM Dig S/F Transponder Volts (V),file\r"));
    // A line from a log has no time; standard input is named as it was given.
    QCOMPARE(rows[1], "1,,," + BeaconLine(DecodeCodes).toUtf8() +
                          ",PA1 Works (Transponder and Beacon),Beacon and Linear Transponder,"
                          "-13,123,5.55,125,0.1,2997,111,5,1.23,500,0.4,-\r");
    QVERIFY2(rows[2].contains(",Beacon and Linear Transponder,,123,5.55,"), rows[2].constData());
    // A cell with a comma or quote is put in quotes and its own quotes are doubled, so the code
    // "4, appears as ""4, inside the quoted line.
    QVERIFY2(rows[2].contains(
                 "\"BJ1SA XW XW TTT TTA UTT AUV EEE AUE TAT NNN AAA TTE AUV ETT \"\"4, XW XW\""),
             rows[2].constData());
    QVERIFY(rows[2].endsWith(",0,-\r"));  // a code that does not start with a number reads as 0
  }

  void jsonLinesCarryNumbersAndWhetherEachChannelDecodes() {
    QStringList odd = DecodeCodes;
    odd[2] = "UTT";
    // No input is named here, not even "-", so this also checks that the decoder then reads
    // standard input.
    const DecodeResult result = RunDecode(
        {"--format", "json"}, (BeaconLine(DecodeCodes) + "\n" + BeaconLine(odd) + "\n").toUtf8());
    const QList<QByteArray> lines = result.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
    QCOMPARE(first["record"].toInt(), 1);
    QCOMPARE(first["line"].toString(), BeaconLine(DecodeCodes));
    // Channels count from 0, so index 4 is the fifth one. Its value comes twice: as the text 5.55
    // and as a JSON number a program can use without parsing.
    const QJsonObject volts = first["channels"].toArray()[4].toObject();
    QCOMPARE(volts["name"].toString(), QStringLiteral("Beacon Power Supply Volts"));
    QCOMPARE(volts["value"].toString(), QStringLiteral("5.55"));
    QCOMPARE(volts["number"].toDouble(), 5.55);
    QCOMPARE(volts["unit"].toString(), QStringLiteral("V"));
    QCOMPARE(volts["decodes"].toBool(), true);
    QVERIFY(first["channels"].toArray()[0].toObject()["number"].isNull());
    const QJsonObject temperature =
        QJsonDocument::fromJson(lines[1]).object()["channels"].toArray()[2].toObject();
    // The key must be there and hold null: on a const QJsonObject a missing key reads as
    // undefined, for which isNull() is false. The flag below then says that the code itself did
    // not decode.
    QVERIFY(temperature["number"].isNull());
    QCOMPARE(temperature["decodes"].toBool(), false);
  }

  void channelPrintsOneValueALine() {
    const DecodeResult result =
        RunDecode({"--channel", "2", "-q", WriteFile(m_dir, "pass.log", mixedLog())}, {},
                  QStringLiteral("de_DE.UTF-8"));
    // One line for each of the three records in mixedLog(), in the log's order. Channel 2 is the
    // temperature, as channels count from 0.
    QCOMPARE(result.out, QByteArray("-13\n23\n25\n"));
    QCOMPARE(
        RunDecode({"--channel", "4", "-"}, BeaconLine(DecodeCodes).toUtf8(), "de_DE.UTF-8").out,
        QByteArray("5.55\n"));
  }

  void reportIsTheSaveButtonsReport() {
    const QByteArray log = FiveGoodLines().join(QStringLiteral("\n")).toUtf8();
    // Records count from 1, so --record 3 takes its values from FiveGoodLines()[2], whose
    // temperature is 23 C. The choice affects the values only: the report still lists all five
    // lines above them.
    const DecodeResult result = RunDecode({"--format", "report", "--record", "3", "-"}, log);
    QCOMPARE(result.exitCode, 0);
    QByteArray expected =
        "Varnock   XW-1 telemetry, decoded by the Varnock developers\r\n"
        "==================================================\r\n\r\n";
    for (const QString &line : FiveGoodLines()) expected += line.toUtf8() + "\r\n";
    expected +=
        "\r\n"
        "PA Output RF Switch Status    : PA1 Works (Transponder and Beacon)\r\n"
        "Transponder Working Status    : Beacon and Linear Transponder\r\n"
        "Transponder Temperature       : 23 C\r\n";
    QVERIFY2(result.out.startsWith(expected), result.out.constData());
    QVERIFY(result.out.endsWith("FM Dig S/F Transponder Volts  : 0.43 V\r\n"));

    const QString file = m_dir.filePath("report.txt");
    QCOMPARE(RunDecode({"--format", "report", "-o", file, "-"}, log).exitCode, 0);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The first 200 bytes reach past the heading into the beacon lines, enough to tell that the
    // report went to the file.
    QVERIFY(written.readAll().startsWith(expected.left(200)));

    const DecodeResult missing =
        RunDecode({"--format", "report", "--record", "9", "-o", file, "-"}, log);
    // Status 1, not 2: the log was read and the output could be written, but it holds no ninth
    // record.
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(missing.err.contains("--record 9 asks for a record past the last: there are only 5"));
  }

  void reportIntoAFolderFailsAndKeepsIt() {
    const QString folder = m_dir.filePath("taken");
    QVERIFY(QDir().mkpath(folder));
    const DecodeResult result =
        RunDecode({"--format", "report", "-o", folder, "-"}, BeaconLine(DecodeCodes).toUtf8());
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains("cannot write " + folder.toUtf8()), result.err.constData());
    // An output path that names a folder must not be replaced by the report, so the folder is
    // looked at again after the failure.
    QVERIFY(QFileInfo(folder).isDir());
  }

  void scanFindsFramesInRunningText() {
    const QByteArray text =
        "CQ CQ de bj1sa xw xw ttt tta\n tav auv eee aue tat nnn aaa tte auv ett t4t xw xw 5nn "
        "BJ1SAXWXWTTT bj1sa xwxw ttttta tav auv eee aue tat nnn aaa tte auv ett t4t xw xw 73";
    const DecodeResult result = RunDecode({"--scan", "--channel", "2"}, text);
    QCOMPARE(result.out, QByteArray("-13\n-13\n"));
    QCOMPARE(result.err,
             QByteArray("varnock-decode: standard input:2: frame cut short after 12 characters\n"));
    // The same text without --scan: neither line is a beacon line by itself, so no record is found
    // and the status is 1.
    QCOMPARE(RunDecode({"--channel", "2", "-q"}, text).exitCode, 1);  // not one beacon line
  }

  void invalidUtf8AndOddBytesDoNotStopTheDecoder() {
    // The byte \xc3 opens a two-byte UTF-8 sequence that the line end then breaks off. That line
    // end must still count, or the good line behind it would be joined to the garbage; the same
    // holds for the long run of \xe2.
    const QByteArray log = "\xff\xfe\x80 garbage \xc3\n" + BeaconLine(DecodeCodes).toUtf8() +
                           "\n\0\0\0\n" + QByteArray(200000, '\xe2') + "\n" +
                           BeaconLine(DecodeCodes).toUtf8();
    const DecodeResult result = RunDecode({"--channel", "3", "-"}, log);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QByteArray("123\n123\n"));
  }

  // Hostile input ends with a clear status and the records it holds, in bounded time.
  void hostileInputEndsCleanly_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    const QByteArray good = BeaconLine(DecodeCodes).toUtf8();
    QByteArray sharpS = good;
    // Byte 12 is the first letter of the first code, right after "BJ1SA XW XW ". As ß becomes SS,
    // the line grows when put in upper case, and positions taken before and after no longer match;
    // channel 3 must still read 123.
    sharpS.replace(12, 1, "\xc3\x9f");  // ß, whose upper case is two letters
    QTest::newRow("nothing at all") << QByteArray() << QByteArray();
    QTest::newRow("NUL characters")
        << QByteArray(100000, '\0') + "\n" + good << QByteArray("123\n");
    QTest::newRow("lone surrogates")
        << QByteArray("\xed\xa0\x80\xed\xbf\xbf\n") + good << QByteArray("123\n");
    QTest::newRow("upper case longer") << sharpS << QByteArray("123\n");
    // Begins with the call sign and then never breaks into groups, so a search that starts over at
    // each letter would show here as a very long run.
    QTest::newRow("one line of a megabyte")
        << "BJ1SA" + QByteArray(1 << 20, 'T') + "\n" + good << QByteArray("123\n");
    QTest::newRow("ten megabytes of noise") << QByteArray(10 << 20, 'x') << QByteArray();
  }
  void hostileInputEndsCleanly() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    const DecodeResult result =
        RunDecode({"--channel", "3", "-q", WriteFile(m_dir, "hostile.log", input)});
    // An input without a record, the empty file included, ends with status 1. Rows that hold the
    // good line must end with 0, whatever stands before it.
    QCOMPARE(result.exitCode, output.isEmpty() ? 1 : 0);
    QCOMPARE(result.out, output);
  }
};

// The guiless main starts a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(VarnockDecodeTest)
#include "varnock_decode_test.moc"
