// SPDX-License-Identifier: GPL-3.0-or-later
// varnock-decode with an orbit: --passes in every format, the orbit options' errors, and
// records heard at a known UTC with where the satellite was.
#include "archive/archive.h"
#include "beaconsynth.h"
#include "decoderun.h"
#include "orbit/elementset.h"
#include "orbit/tracker.h"
#include "recordingwriter.h"
#include "xw1sets.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <random>

using namespace varnock;

namespace {

/// Runs varnock-decode; `configHome` holds the settings it finds, none by default. A data
/// home of no one's, so that no set fetched by a real window is found.
testing::DecodeResult run(const QStringList &arguments,
                          const QString &configHome = QStringLiteral("/nonexistent")) {
  // Standard input is empty and the locale fixed, so what is compared below, such as the degree
  // sign in the table, does not depend on the machine's own settings.
  return testing::RunDecode(arguments, {}, QStringLiteral("C.UTF-8"),
                            {configHome, QStringLiteral("/nonexistent")});
}

// Reads every record back in the order the archive hands them out, which the tests then match by
// index. A helper that returns a value cannot use QVERIFY, so an archive that does not open ends
// the whole program through qFatal.
QList<archive::ArchivedRecord> recordsIn(const QString &path) {
  archive::ArchiveProblem problem;
  const auto opened = archive::Archive::open(path, archive::Archive::Purpose::Read, problem);
  QList<archive::ArchivedRecord> records;
  if (!opened) qFatal("%s", qPrintable(problem.message()));
  opened->forEachRecord({}, [&](const archive::ArchivedRecord &record) {
    records.append(record);
    // True asks for the next record; the callers count on getting them all.
    return true;
  });
  return records;
}

// The kept element sets by their id in the archive, the same id a record carries in elementSetId.
QHash<qint64, archive::KeptElementSet> setsIn(const QString &path) {
  archive::ArchiveProblem problem;
  const auto opened = archive::Archive::open(path, archive::Archive::Purpose::Read, problem);
  if (!opened) qFatal("%s", qPrintable(problem.message()));
  // std::get throws if the result holds anything but the sets, so a failed read cannot pass for an
  // archive without any.
  return std::get<QHash<qint64, archive::KeptElementSet>>(opened->elementSets());
}

// A geostationary satellite, which the near-Earth model does not cover.
const QByteArray GeostationarySet =
    "1 28626U 05008A   06176.46683397 -.00000205  00000-0  10000-3 0  2190\n"
    "2 28626   0.0019 286.9433 0000335  13.7918  55.6504  1.00270176  4891\n";

}  // namespace

// The tests share one folder, one element set file and one synthesised recording, all made once by
// initTestCase, which Qt Test runs before the others. They compare the program's output or its
// archive with what the orbit library gives when called directly, and write further files into the
// same folder under names of their own.
class VarnockDecodeOrbitTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  // Paths, not contents: the element set file and the recording are handed to the program by name.
  QString m_tle;
  QString m_recording;
  // Kept for its frames, which say how many records the recording must give and what line a log of
  // it would hold.
  synth::Pass m_pass;

  // Replaces a file of the same name. The QFile closes as it goes out of scope, so the contents
  // are on disk before the returned path reaches the program.
  QString write(const QString &name, const QByteArray &contents) {
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    file.write(contents);
    return path;
  }

  // One day of passes from a fixed time, so the result does not depend on today's date.
  // anOldSetIsSaidToBeOld looks up "--from" here and replaces the item after it, so an option and
  // its value must stay neighbours.
  QStringList passes(const QString &format) const {
    return {
        "--passes", "--tle", m_tle,      "--station", "JO22nc", "--from", "2016-12-18T06:00:00Z",
        "--days",   "1",     "--format", format};
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    m_tle = write("xw1.tle", testing::Xw1SetFile());
    // A fixed seed gives the same codes, and so the same recording, on every run.
    std::mt19937_64 random(35);
    synth::PassSettings settings;
    settings.wpm = 20;
    settings.snrDb = 10;
    settings.leadInSeconds = 1;
    settings.leadOutSeconds = 1;
    m_pass = synth::RenderPass({synth::RandomCodes(random), synth::RandomCodes(random)}, settings);
    m_recording = m_dir.filePath("pass.wav");
    QString error;
    // The rate comes from the settings that rendered the samples; another one in the file would
    // stretch the record times and shift the pitch.
    QVERIFY2(synth::WriteRecording(m_recording, m_pass.samples, settings.sampleRateHz,
                                   synth::RecordingFormat::Wav16, 1, error),
             qPrintable(error));
  }

  // The JSON objects are the reference. Object i belongs to csv row i + 1, after the header, and
  // to text line i + 2, after the title and the column heads.
  void passesAreTheSameInEveryFormat() {
    const testing::DecodeResult text = run(passes("text"));
    const testing::DecodeResult csv = run(passes("csv"));
    const testing::DecodeResult json = run(passes("json"));
    QCOMPARE(text.exitCode, 0);
    QCOMPARE(csv.exitCode, 0);
    QCOMPARE(json.exitCode, 0);
    QVERIFY2(text.err.isEmpty() && csv.err.isEmpty() && json.err.isEmpty(), text.err.constData());

    const QList<QJsonObject> objects = testing::JsonRecords(json.out);
    QVERIFY(objects.size() >= 8);
    const QStringList fields = {"aos", "aos_azimuth", "los", "los_azimuth", "max_elevation", "tca"};
    const QList<QByteArray> rows = csv.out.split('\n');
    // The rows end in CR LF and are split at LF alone, so the CR is still there.
    QCOMPARE(rows.first(), "aos,tca,los,max_elevation,aos_azimuth,los_azimuth\r");
    // With 8 passes the split gives 10 pieces: the header, 8 rows and the empty piece behind the
    // last line end.
    QCOMPARE(rows.size(), objects.size() + 2);  // the header, and nothing after the last end
    const QStringList textLines = QString::fromUtf8(text.out).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(textLines.size(), objects.size() + 2);  // a title and the column heads
    QVERIFY2(textLines.first().startsWith("Passes of XIWANG-1 (HOPE-1) (36122) over 52.1042° N, "
                                          "5.1250° E, 0 m, element set of 2016-12-18 05:16 UTC"),
             qPrintable(textLines.first()));
    for (qsizetype i = 0; i < objects.size(); ++i) {
      const QJsonObject &pass = objects[i];
      // QJsonObject returns its keys sorted, so the expected list is alphabetical and not in csv
      // order. An extra or a missing key fails alike.
      QCOMPARE(pass.keys(), fields);
      // trimmed() takes the CR off the last cell, which would otherwise not read as a number.
      const QStringList cells = QString::fromUtf8(rows[i + 1]).trimmed().split(u',');
      QCOMPARE(cells.value(0), pass["aos"].toString());
      QCOMPARE(cells.value(1), pass["tca"].toString());
      QCOMPARE(cells.value(2), pass["los"].toString());
      QCOMPARE(cells.value(3).toDouble(), pass["max_elevation"].toDouble());
      QCOMPARE(cells.value(4).toDouble(), pass["aos_azimuth"].toDouble());
      QCOMPARE(cells.value(5).toDouble(), pass["los_azimuth"].toDouble());
      // The table says the same to the second and the tenth of a degree.
      const QString aos = QDateTime::fromString(pass["aos"].toString(), Qt::ISODate)
                              .toString("yyyy-MM-dd hh:mm:ss");
      QVERIFY2(textLines[i + 2].startsWith(aos), qPrintable(textLines[i + 2]));
      // Splitting at blanks also parts a date from its time, so AOS alone fills two of the nine
      // pieces. The three angles are the last, at 6, 7 and 8.
      const QStringList columns = textLines[i + 2].split(u' ', Qt::SkipEmptyParts);
      QCOMPARE(columns.size(), 9);
      const char *const keys[] = {"max_elevation", "aos_azimuth", "los_azimuth"};
      for (int k = 0; k < 3; ++k) {
        QVERIFY(columns[6 + k].endsWith(u'°'));
        // Rounding to a tenth moves a value by at most 0.05; the remaining 0.001 allows for binary
        // fractions.
        QVERIFY(std::abs(columns[6 + k].chopped(1).toDouble() -
                         pass[QLatin1String(keys[k])].toDouble()) <= 0.051);
      }
      QVERIFY(pass["max_elevation"].toDouble() > 0 && pass["max_elevation"].toDouble() <= 90);
    }
    // The first pass was already up at 06:00, and keeps its own AOS.
    QCOMPARE(objects.first()["aos"].toString(), "2016-12-18T05:47:08Z");
  }

  // From the set's epoch, 2016-12-18 05:16, to 2017-01-10 00:00 is 22 days and nearly 19 hours,
  // told as 22 whole days. Age is only a warning: the passes are still written and the status
  // stays 0.
  void anOldSetIsSaidToBeOld() {
    QStringList arguments = passes("csv");
    arguments[arguments.indexOf("--from") + 1] = "2017-01-10T00:00:00Z";
    const testing::DecodeResult result = run(arguments);
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.err.contains("the element set is 22 days old"), result.err.constData());
  }

  // Each row is a command line and a part of the message it must give. Apart from the one thing it
  // tests, a row's arguments have to be acceptable, or another complaint could come first.
  void orbitOptionsRefuseWhatCannotWork_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString tle = m_dir.filePath("xw1.tle");
    const QString geo = write("geo.tle", GeostationarySet);
    const QString none = m_dir.filePath("missing.tle");
    QTest::newRow("no station") << QStringList{"--passes", "--tle", tle} << "--station is needed";
    // Depends on the empty data home that run() sets: with sets fetched earlier, the program would
    // have something to fall back on.
    QTest::newRow("no element sets") << QStringList{"--passes", "--station", "JO22nc"}
                                     << "--tle FILE is needed: no element sets were fetched yet";
    QTest::newRow("missing file") << QStringList{"--passes", "--station", "JO22", "--tle", none}
                                  << "cannot read element sets from " + none;
    QTest::newRow("bad station") << QStringList{"--passes", "--tle", tle, "--station", "JO2"}
                                 << "--station: 'JO2' is neither a locator";
    QTest::newRow("time without zone")
        << QStringList{"--passes", "--tle", tle, "--station", "JO22", "--from", "2016-12-18 06:00"}
        << "--from takes a date and time with its zone";
    QTest::newRow("no days") << QStringList{"--passes", "--tle",  tle, "--station",
                                            "JO22",     "--days", "0"}
                             << "--days takes a number of days";
    QTest::newRow("report") << QStringList{"--passes", "--tle",    tle,     "--station",
                                           "JO22",     "--format", "report"}
                            << "--passes writes text, csv or json";
    // The second path follows no option and so counts as an input. It is refused for being there,
    // whatever the file holds.
    QTest::newRow("inputs") << QStringList{"--passes", "--tle", tle, "--station", "JO22", tle}
                            << "--passes reads no inputs";
    QTest::newRow("from without passes") << QStringList{"--from", "2016-12-18T06:00:00Z", tle}
                                         << "--from goes with --passes or --history";
    QTest::newRow("another catalogue number")
        << QStringList{"--passes", "--tle", tle, "--station", "JO22", "--catalogue", "25544"}
        << tle + ": no element set for catalogue number 25544";
    // The number matches the set in the file, so the lookup succeeds and the model is what
    // refuses. At 1.0027 revolutions a day the period is about 1436 minutes, far beyond the 225
    // where SGP4 hands over to deep space.
    QTest::newRow("deep space") << QStringList{"--passes", "--tle",       geo,    "--station",
                                               "JO22",     "--catalogue", "28626"}
                                << "need the deep-space model";
    // Without --passes the first path belongs to --tle and the second is the input. Asking for an
    // orbit is enough to make a station necessary.
    QTest::newRow("records need a station too")
        << QStringList{"--tle", tle, tle} << "--station is needed";
  }

  void orbitOptionsRefuseWhatCannotWork() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const testing::DecodeResult result = run(arguments);
    // Status 2 with nothing on standard output: the refusal comes before any result is written.
    QCOMPARE(result.exitCode, 2);
    QVERIFY(result.out.isEmpty());
    QVERIFY2(QString::fromUtf8(result.err).contains(message), result.err.constData());
  }

  void recordsHeardAtAKnownTimeSayWhereTheSatelliteWas() {
    // The recording began during the pass that rose at 07:34:30 UTC.
    const QString start = QStringLiteral("2016-12-18T07:40:00Z");
    const QStringList orbit = {"--tle", m_tle, "--station", "JO22nc", "--quiet"};
    const testing::DecodeResult json =
        run(orbit + QStringList{"--format", "json", "--start", start, m_recording});
    QCOMPARE(json.exitCode, 0);
    const QList<QJsonObject> records = testing::JsonRecords(json.out);
    QCOMPARE(records.size(), qsizetype(m_pass.frames.size()));

    QString problem;
    const orbit::ElementSet set = *orbit::PickElementSet(
        orbit::ReadElementSets(QString::fromLatin1(testing::Xw1SetFile())), 36122, problem);
    // The middle of the square JO22nc, worked out by hand as a check on the program's own reading.
    // JO22 starts at 52° N, 4° E; "c" adds 2 × 2.5' and half a step, 6.25', and "n" adds 13 × 5'
    // and half a step, 67.5'. That is 52.1042° N, 5.1250° E.
    const orbit::Tracker tracker(*orbit::Sgp4::FromElements(set, problem),
                                 {52.0 + 6.25 / 60, 4.0 + 67.5 / 60, 0});
    for (const QJsonObject &record : records) {
      const QDateTime utc = QDateTime::fromString(record["utc"].toString(), Qt::ISODateWithMs);
      // The tracker is asked for the very time the record states, so both sides place the
      // satellite at the same moment.
      const orbit::LookAngles look = *tracker.look(orbit::UtcSecondsFrom(utc));
      QVERIFY(look.elevationDeg > 10);
      // The output holds angles and range to a tenth and the shift to whole hertz, so the expected
      // values are rounded the same way before comparing.
      QCOMPARE(record["azimuth"].toDouble(), std::round(look.azimuthDeg * 10) / 10);
      QCOMPARE(record["elevation"].toDouble(), std::round(look.elevationDeg * 10) / 10);
      QCOMPARE(record["range_km"].toDouble(), std::round(look.rangeKm * 10) / 10);
      QCOMPARE(record["doppler_hz"].toDouble(),
               std::round(orbit::DopplerShiftHz(orbit::Xw1BeaconHz, look.rangeRateKmPerS)));
    }
    // Another beacon frequency shifts in proportion.
    const testing::DecodeResult shifted =
        run(orbit +
            QStringList{"--format", "json", "--start", start, "--frequency", "145.9", m_recording});
    const double doppler = records.first()["doppler_hz"].toDouble();
    // Both shifts are whole hertz. The first one's rounding, scaled by 0.335, and the second one's
    // add up to about 0.67 Hz at worst, within the 1 Hz allowed.
    QVERIFY(std::abs(testing::JsonRecords(shifted.out).first()["doppler_hz"].toDouble() -
                     doppler * 145.9 / 435.79) <= 1.0);

    const testing::DecodeResult csv =
        run(orbit + QStringList{"--format", "csv", "--start", start, m_recording});
    const QList<QByteArray> rows = csv.out.split('\n');
    QVERIFY2(rows[0].startsWith("record,time (s),utc,azimuth,elevation,range_km,doppler_hz,line,"),
             rows[0].constData());
    const QList<QByteArray> first = rows[1].split(',');
    QCOMPARE(first[3].toDouble(), records.first()["azimuth"].toDouble());
    QCOMPARE(first[6].toDouble(), doppler);
  }

  // --store keeps what the tracker says for each record's UTC and the station, with the
  // element set; given no orbit options, it takes the window's station and orbit settings.
  void recordsStoredKeepWhereTheSatelliteWas() {
    const QString start = QStringLiteral("2016-12-18T07:40:00Z");
    const QString log = write("two.log", QByteArray(m_pass.frames.front().line.toUtf8()) + "\n");
    const QString given = m_dir.filePath("given.sqlite");
    // The log is named last, so its one record is the last in the archive.
    const testing::DecodeResult stored =
        run({"--store", "--archive", given, "--tle", m_tle, "--station", "JO22nc", "--start", start,
             "--quiet", m_recording, log});
    QCOMPARE(stored.exitCode, 0);
    QVERIFY2(stored.err.isEmpty(), stored.err.constData());
    const QList<archive::ArchivedRecord> records = recordsIn(given);
    QCOMPARE(records.size(), qsizetype(m_pass.frames.size()) + 1);

    QString problem;
    const orbit::ElementSet set = testing::Xw1Set();
    const orbit::Tracker tracker(*orbit::Sgp4::FromElements(set, problem),
                                 *orbit::StationFromLocator(u"JO22nc"));
    const QHash<qint64, archive::KeptElementSet> sets = setsIn(given);
    // The records share one stored set rather than each bringing its own copy.
    QCOMPARE(sets.size(), 1);
    const archive::KeptElementSet &kept = sets.begin().value();
    QCOMPARE(kept.name, QStringLiteral("XIWANG-1 (HOPE-1)"));
    QCOMPARE(kept.line2, set.line2);
    QCOMPARE(kept.epochUtcMs, std::llround(set.epoch * 1000));
    // Stops one short: the last record is the log's and is checked on its own below.
    for (qsizetype i = 0; i + 1 < records.size(); ++i) {
      const archive::ArchivedRecord &record = records[i];
      QVERIFY(record.utcMs);
      // Converted before dividing, so milliseconds survive: 1482046801250 becomes 1482046801.25,
      // where integer division would drop the quarter second.
      const orbit::LookAngles look = *tracker.look(double(*record.utcMs) / 1000);
      // The archive keeps the values unrounded, unlike the json and csv output, so nothing is
      // rounded here.
      QCOMPARE(record.geometry.azimuthDeg, look.azimuthDeg);
      QCOMPARE(record.geometry.elevationDeg, look.elevationDeg);
      QCOMPARE(record.geometry.rangeKm, look.rangeKm);
      QCOMPARE(record.geometry.dopplerHz,
               orbit::DopplerShiftHz(orbit::Xw1BeaconHz, look.rangeRateKmPerS));
      QCOMPARE(record.elementSetId, std::optional(sets.begin().key()));
    }
    // The log's record has no UTC, and so nothing else.
    QVERIFY(!records.last().utcMs && !records.last().geometry.known());
    QVERIFY(!records.last().elementSetId);

    // The same from the settings alone: their station, file, catalogue number and downlink.
    QTemporaryDir config;
    QVERIFY(QDir().mkpath(config.filePath("varnock")));
    // Truncates, so each call replaces the earlier settings as a whole; the second call below
    // leaves no catalogue number or downlink behind.
    auto setOrbit = [&config](const QByteArray &keys) {
      QFile settings(config.filePath("varnock/varnock.conf"));
      QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
      settings.write("[orbit]\n" + keys);
    };
    setOrbit("station=JO22nc\nelementFile=" + m_tle.toUtf8() +
             "\ncatalogueNumber=36122\nbeaconMHz=435.79\n");
    const QString fromSettings = m_dir.filePath("settings.sqlite");
    // No --tle or --station here: the orbit can come only from the settings under config.path().
    const testing::DecodeResult json = run({"--store", "--archive", fromSettings, "--start", start,
                                            "--format", "json", "--quiet", m_recording, log},
                                           config.path());
    QCOMPARE(json.exitCode, 0);
    // What is written out is as without an orbit; only what is stored gains it.
    QVERIFY(!testing::JsonRecords(json.out).first().contains("elevation"));
    const QList<archive::ArchivedRecord> again = recordsIn(fromSettings);
    QCOMPARE(again.size(), records.size());
    for (qsizetype i = 0; i < again.size(); ++i) {
      // Includes the log's record, whose unknown geometry must equal the other unknown one.
      QCOMPARE(again[i].geometry, records[i].geometry);
    }
    // Compares the sets and not their ids, which belong to each archive.
    QCOMPARE(setsIn(fromSettings).begin().value(), kept);

    // A station set, but no set to be had: said, and stored without.
    setOrbit("station=JO22nc\nelementFile=" + m_dir.filePath("gone.tle").toUtf8() + "\n");
    const QString without = m_dir.filePath("without.sqlite");
    const testing::DecodeResult said =
        run({"--store", "--archive", without, "--start", start, m_recording}, config.path());
    // A missing file named in the settings costs only the geometry, while the same fault in a
    // --tle option ends the run with status 2.
    QCOMPARE(said.exitCode, 0);
    QVERIFY2(said.err.contains("records are stored without where the satellite was: cannot read "
                               "element sets from " +
                               m_dir.filePath("gone.tle").toUtf8()),
             said.err.constData());
    for (const archive::ArchivedRecord &record : recordsIn(without)) {
      QVERIFY(record.utcMs && !record.geometry.known());
    }
  }

  // Orbit options alone place nothing: without a UTC a record has no moment to ask the tracker
  // about. The run still succeeds, and only the fields are left out.
  void recordsWithoutATimeHaveNoGeometry() {
    const QStringList orbit = {"--tle", m_tle, "--station", "JO22nc", "--quiet"};
    const QString log = write("one.log", QByteArray(m_pass.frames.front().line.toUtf8()) + "\n");
    // A log's records and a recording's without a start time: nothing to place them by.
    const testing::DecodeResult json =
        run(orbit + QStringList{"--format", "json", log, m_recording});
    QCOMPARE(json.exitCode, 0);
    for (const QJsonObject &record : testing::JsonRecords(json.out)) {
      QVERIFY(!record.contains("utc"));
      QVERIFY(!record.contains("elevation"));
    }
    const testing::DecodeResult csv = run(orbit + QStringList{"--format", "csv", log});
    // csv keeps its columns where json drops the fields. After record number 1 the time, UTC,
    // azimuth and elevation cells are all empty. value(1) gives an empty row if there is none, so
    // the check fails instead of reading past the end.
    QVERIFY2(csv.out.split('\n').value(1).startsWith("1,,,,,"), csv.out.constData());
  }
};

// Runs on QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(VarnockDecodeOrbitTest)
#include "varnock_decode_orbit_test.moc"
