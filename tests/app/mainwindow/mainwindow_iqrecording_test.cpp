// SPDX-License-Identifier: GPL-3.0-or-later
// An SDR's I/Q recording opened in the real window: the Station and orbit settings give
// the Doppler that is taken out, and the records come with their UTC from the recording.
#include "app/shared/orbitstate.h"
#include "beaconsynth.h"
#include "iqpass.h"
#include "mainwindow_fixture.h"
#include "orbit/passes.h"
#include "orbit/sgp4.h"
#include "orbit/station.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <random>

using namespace varnock;

namespace {

const QByteArray Xw1Set =
    "1 36122U 09072B   16353.21947918 -.00000056  00000-0 -36579-4 0  9998\n"
    "2 36122 100.1216  21.4447 0006903 294.4994  65.5399 13.16337436336813\n";

}  // namespace

class MainWindowIqRecordingTest : public MainWindowFixture {
  Q_OBJECT

  QTemporaryDir m_dir;

 private Q_SLOTS:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QSettings().clear();
    QFile file(m_dir.filePath("xw1.tle"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Xw1Set);
    file.close();
    OrbitSettings settings;
    settings.station = QStringLiteral("JO22nc");
    settings.elementFile = m_dir.filePath("xw1.tle");
    settings.save();
  }
  void cleanupTestCase() { QSettings().clear(); }

  void takesTheDopplerOutAsTheOrbitSettingsPredictIt() {
    OrbitState orbit;
    orbit.reload();
    QVERIFY(orbit.tracker());
    const orbit::Tracker &tracker = *orbit.tracker();
    const auto pass = orbit::NextPass(tracker, orbit.elementSet()->epoch);
    QVERIFY(pass);
    const QDateTime start = orbit::DateTimeFrom(std::round(pass->tca) - 20);

    std::mt19937_64 random(21);
    synth::PassSettings keying;
    keying.sampleRateHz = 1000;
    keying.wpm = 25;
    keying.snrDb.reset();
    const synth::Pass sent = synth::RenderPass({synth::RandomCodes(random)}, keying);
    synth::IqSettings signal;
    signal.rateHz = 48000;
    signal.seconds = sent.frames.back().endSeconds + 2;
    signal.snrDb = 6;
    const double startSeconds = orbit::UtcSecondsFrom(start);
    // Centred 3 kHz below the beacon: the beacon at +3 kHz and its Doppler.
    signal.frequencyHz = [&](double t) {
      return 3000 + *tracker.dopplerHz(startSeconds + t, orbit.beaconHz());
    };
    const std::vector<std::complex<float>> samples = synth::RenderIq(sent.elements, signal);
    const QString name = QStringLiteral("gqrx_%1_%2_48000_fc.raw")
                             .arg(start.toString(QStringLiteral("yyyyMMdd_HHmmss")))
                             .arg(orbit.beaconHz() - 3000, 0, 'f', 0);
    QFile raw(m_dir.filePath(name));
    QVERIFY(raw.open(QIODevice::WriteOnly));
    raw.write(reinterpret_cast<const char *>(samples.data()),
              qint64(samples.size() * sizeof(samples[0])));
    raw.close();

    m_window->openRecording(raw.fileName());
    QTRY_COMPARE_WITH_TIMEOUT(m_window->records().recordCount(), 1, 60000);
    const TelemetryRecord &record = m_window->records().slot(1);
    QVERIFY(record.sound && record.sound->utc);
    QVERIFY2(std::abs(double(start.msecsTo(*record.sound->utc)) / 1000 -
                      sent.frames[0].startSeconds) < 0.1,
             qPrintable(record.sound->utc->toString(Qt::ISODateWithMs)));
  }
};

QTEST_MAIN(MainWindowIqRecordingTest)
#include "mainwindow_iqrecording_test.moc"
