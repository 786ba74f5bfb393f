// SPDX-License-Identifier: GPL-3.0-or-later
// varnock-decode on an SDR's I/Q recordings of a pass over the station, the beacon moved
// by the Doppler our propagator predicts: with --tle and --station the Doppler is taken
// out and the records carry where the satellite was; without them the beacon is searched
// for. Raw samples from a file named as Gqrx names it, and from a pipe with the options
// that say what they are; what is missing is named with the options that give it.
#include "beaconsynth.h"
#include "decoderun.h"
#include "iqpass.h"
#include "orbit/elementset.h"
#include "orbit/passes.h"
#include "orbit/sgp4.h"
#include "orbit/station.h"
#include "writefile.h"
#include "xw1sets.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <random>

using namespace varnock;

namespace {

using testing::JsonRecords;
using testing::RunDecode;

constexpr double BeaconHz = 435.790e6;
constexpr double RateHz = 48000;

QByteArray Bytes(const std::vector<std::complex<float>> &samples) {
  return QByteArray(reinterpret_cast<const char *>(samples.data()),
                    qsizetype(samples.size() * sizeof(samples[0])));
}

}  // namespace

class VarnockDecodeIqTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  QString m_tle;
  synth::Pass m_pass;
  QDateTime m_start;  ///< of the recordings: half a minute before the highest point
  std::vector<std::complex<float>> m_samples;  ///< centred 5 kHz above the beacon

  QString write(const QString &name, const QByteArray &contents) {
    return testing::WriteFile(m_dir, name, contents);
  }

  QString writeSigmf(const QString &base, double centreHz) {
    QString error;
    if (!synth::WriteSigmf(m_dir.filePath(base), m_samples, RateHz, centreHz, m_start,
                           QStringLiteral("cf32_le"), error))
      qFatal("cannot write %s: %s", qPrintable(base), qPrintable(error));
    return m_dir.filePath(base + QStringLiteral(".sigmf-meta"));
  }

  /// Every frame sent is a record, starting where the frame did.
  void checkRecords(const QList<QJsonObject> &records, bool geometry) {
    QCOMPARE(records.size(), qsizetype(m_pass.frames.size()));
    for (qsizetype r = 0; r < records.size(); ++r) {
      const synth::SentFrame &sent = m_pass.frames[std::size_t(r)];
      const QDateTime heard =
          QDateTime::fromString(records[r].value("utc").toString(), Qt::ISODateWithMs);
      QVERIFY2(std::abs(double(m_start.msecsTo(heard)) / 1000 - sent.startSeconds) < 0.1,
               qPrintable(records[r].value("utc").toString()));
      QCOMPARE(records[r].contains("doppler_hz"), geometry);
    }
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    m_tle = write("xw1.tle", testing::Xw1SetFile());
    QString problem;
    const auto set = testing::Xw1Set();
    const auto model = orbit::Sgp4::FromElements(set, problem);
    QVERIFY2(model, qPrintable(problem));
    const orbit::Tracker tracker(*model, *orbit::ParseStation(QStringLiteral("JO22nc"), problem));
    // The highest pass of the day, so that the Doppler sweeps fastest.
    const auto passes = orbit::PredictPasses(
        tracker, orbit::UtcSecondsFrom(QDateTime(QDate(2016, 12, 18), QTime(6, 0), Qt::UTC)),
        orbit::UtcSecondsFrom(QDateTime(QDate(2016, 12, 19), QTime(6, 0), Qt::UTC)));
    const auto highest = std::max_element(
        passes.passes.begin(), passes.passes.end(),
        [](const auto &a, const auto &b) { return a.maxElevationDeg < b.maxElevationDeg; });
    QVERIFY(highest != passes.passes.end());
    m_start = orbit::DateTimeFrom(std::round(highest->tca) - 30);

    std::mt19937_64 random(36);
    synth::PassSettings keying;
    keying.sampleRateHz = 1000;
    keying.wpm = 25;
    keying.snrDb.reset();
    m_pass = synth::RenderPass({synth::RandomCodes(random), synth::RandomCodes(random)}, keying);
    synth::IqSettings signal;
    signal.rateHz = RateHz;
    signal.seconds = m_pass.frames.back().endSeconds + 2;
    signal.snrDb = 3;
    const double startSeconds = orbit::UtcSecondsFrom(m_start);
    signal.frequencyHz = [&](double t) {
      return -5000 + *tracker.dopplerHz(startSeconds + t, BeaconHz);
    };
    m_samples = synth::RenderIq(m_pass.elements, signal);
  }

  void takesTheOrbitsDopplerOutOfASigmfRecording() {
    const QString meta = writeSigmf(QStringLiteral("orbit"), BeaconHz + 5000);
    const testing::DecodeResult result =
        RunDecode({meta, "--tle", m_tle, "--station", "JO22nc", "--format", "json"});
    QVERIFY2(result.exitCode == 0, result.err.constData());
    checkRecords(JsonRecords(result.out), true);
  }

  void searchesForTheBeaconWithoutAnOrbit() {
    writeSigmf(QStringLiteral("search"), BeaconHz + 5000);
    // Named by its samples, the other file of the pair.
    const testing::DecodeResult result =
        RunDecode({m_dir.filePath("search.sigmf-data"), "--format", "json"});
    QVERIFY2(result.exitCode == 0, result.err.constData());
    checkRecords(JsonRecords(result.out), false);
  }

  void readsRawSamplesNamedAsGqrxNamesThem() {
    const QString name = QStringLiteral("gqrx_%1_%2_48000_fc.raw")
                             .arg(m_start.toString(QStringLiteral("yyyyMMdd_HHmmss")))
                             .arg(BeaconHz + 5000, 0, 'f', 0);
    // Gqrx names its files to the second: the recording starts on it.
    QCOMPARE(m_start.time().msec(), 0);
    const QString raw = write(name, Bytes(m_samples));
    const testing::DecodeResult result =
        RunDecode({raw, "--tle", m_tle, "--station", "JO22nc", "--format", "json"});
    QVERIFY2(result.exitCode == 0, result.err.constData());
    checkRecords(JsonRecords(result.out), true);
  }

  void readsRawSamplesFromAPipeWithTheOptionsThatSayWhatTheyAre() {
    const testing::DecodeResult result =
        RunDecode({"-", "--iq-format", "cf32_le", "--rate", "48k", "--centre", "435.795", "--start",
                   m_start.toString(Qt::ISODate), "--format", "json"},
                  Bytes(m_samples));
    QVERIFY2(result.exitCode == 0, result.err.constData());
    checkRecords(JsonRecords(result.out), false);
  }

  void namesTheOptionsThatGiveWhatIsMissing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");
    QTest::newRow("raw bytes") << "pass.cu8" << QStringList{}
                               << "reading them needs its sample rate and its centre frequency: "
                                  "give --rate HZ and --centre MHZ";
    QTest::newRow("no format") << "pass.bin" << QStringList{"--rate", "48000", "--centre", "435.79"}
                               << "reading them needs the format of its samples: give "
                                  "--iq-format FORMAT";
    QTest::newRow("beacon outside the band")
        << "pass.cf32" << QStringList{"--rate", "48000", "--centre", "436.5"}
        << "pass.cf32's band, 436.476 MHz to 436.524 MHz, does not hold the beacon's frequency, "
           "435.790 MHz";
    QTest::newRow("a bad format") << "pass.cf32" << QStringList{"--iq-format", "rf32_le"}
                                  << "--iq-format: rf32_le holds real samples";
  }

  void namesTheOptionsThatGiveWhatIsMissing() {
    QFETCH(QString, name);
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    const QString path = write(name, QByteArray(4800, '\0'));
    const testing::DecodeResult result = RunDecode(QStringList{path} + options);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(message.toUtf8()), result.err.constData());
  }
};

QTEST_GUILESS_MAIN(VarnockDecodeIqTest)
#include "varnock_decode_iq_test.moc"
