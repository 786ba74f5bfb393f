// SPDX-License-Identifier: GPL-3.0-or-later
// The receiver window on sound pushed into its decoder, without a sound card: frames
// become records as they are heard, one change each, with their times; a frame with a few
// unreadable groups becomes a record with gaps, or stays in the receiver when only whole
// frames are wanted; two beacons are both read, each with its pitch; a click on the
// waterfall steers the decoder.
#include "app/receiver/receiver_livedecoder.h"
#include "app/receiver/receiver_samplequeue.h"
#include "app/shared/screenreadernotice.h"
#include "beaconsynth.h"
#include "receiverwindow_fixture.h"
#include "records/telemetryline.h"
#include "widgets/waterfall.h"

#include <QAccessible>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

#include <cmath>
#include <numbers>
#include <random>

using namespace varnock;

namespace {

constexpr double RateHz = 48000;

/// Three frames at a good SNR; in the middle of the second the key sticks down for a
/// second and a half, so the groups there cannot be read.
synth::Pass passWithANearMiss() {
  std::mt19937_64 random(9);
  std::vector<QStringList> codes;
  for (int i = 0; i < 3; ++i) codes.push_back(synth::RandomCodes(random));
  synth::PassSettings settings;
  settings.sampleRateHz = RateHz;
  settings.wpm = 20;
  settings.snrDb = 10;
  synth::Pass pass = synth::RenderPass(codes, settings);
  const synth::SentFrame &second = pass.frames[1];
  const double middle = (second.startSeconds + second.endSeconds) / 2;
  for (auto i = std::size_t((middle - 0.75) * RateHz); i < std::size_t((middle + 0.75) * RateHz);
       ++i) {
    pass.samples[i] += float(settings.amplitude * std::sin(2 * std::numbers::pi * settings.pitchHz *
                                                           double(i) / RateHz));
  }
  return pass;
}

/// Whether the waterfall draws the green wedge on its top edge that marks the pitch whose
/// frames are read.
bool showsFrameWedge(Waterfall *waterfall) {
  const QImage shown = waterfall->grab().toImage();
  const QRgb wedge = qRgb(64, 255, 96);
  for (int y = 0; y < std::min(shown.height(), 40); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      if (shown.pixel(x, y) == wedge) return true;
    }
  }
  return false;
}

/// The samples in 10 ms blocks, as a sound card gives them, then the end of the sound.
void play(LiveDecoder *live, const std::vector<float> &samples) {
  const std::size_t block = std::size_t(RateHz / 100);
  for (std::size_t at = 0; at < samples.size(); at += block) {
    const auto end = samples.begin() + std::ptrdiff_t(std::min(samples.size(), at + block));
    // The queue holds seconds; wait rather than lose a block when the test outruns it.
    QVERIFY(live->pushWaiting({samples.begin() + std::ptrdiff_t(at), end}));
  }
  live->finish();
}

}  // namespace

class ReceiverWindowTest : public ReceiverWindowFixture {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    // No sound server: nothing here may reach the machine's own, nor start one.
    qputenv("PULSE_SERVER", "unix:/nonexistent/varnock-no-server");
  }

  void listenOpensOneWindowThatComesBack() {
    ReceiverWindow *receiver = openReceiver();
    QVERIFY(receiver->isVisible());
    QVERIFY(!receiver->isModal());
    receiver->close();
    QCOMPARE(openReceiver(), receiver);
    QVERIFY(receiver->isVisible());
    QCOMPARE(m_window->findChildren<ReceiverWindow *>().size(), 1);
    // Every control says what it is.
    for (const QString &name :
         {QStringLiteral("InputDevice"), QStringLiteral("StartListening"),
          QStringLiteral("ListenAnywhere"), QStringLiteral("Waterfall"),
          QStringLiteral("LevelMeter"), QStringLiteral("SnrMeter"), QStringLiteral("HeardText"),
          QStringLiteral("FrameList"), QStringLiteral("WholeFramesOnly")}) {
      QVERIFY2(!inReceiver<QWidget>(receiver, name)->accessibleName().isEmpty(), qPrintable(name));
    }
  }

  void framesHeardBecomeRecordsOneChangeEach() {
    ReceiverWindow *receiver = openReceiver();
    const synth::Pass pass = passWithANearMiss();
    QSignalSpy changes(pasteArea(), &QPlainTextEdit::textChanged);
    // The clock read on either side of starting to listen: the moment it began lies
    // between them, however busy the machine.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    LiveDecoder *live = receiver->listenWithoutDevice(RateHz);
    const QDateTime after = QDateTime::currentDateTimeUtc();
    play(live, pass.samples);
    QTRY_VERIFY_WITH_TIMEOUT(!receiver->isListening(), 60000);

    // Every frame, each in a change of its own, at its time; the second with "???" for
    // the groups the stuck key hid, and every other group as sent.
    QCOMPARE(m_window->records().recordCount(), 3);
    QCOMPARE(changes.count(), 3);
    for (int slot = 1; slot <= 3; ++slot) {
      const TelemetryRecord &record = m_window->records().slot(slot);
      const synth::SentFrame &frame = pass.frames[std::size_t(slot - 1)];
      if (slot == 2) {
        QVERIFY(record.line.contains(QStringLiteral("???")));
        const QStringList words = record.line.split(u' ');
        QCOMPARE(words.size(), 3 + 13 + 2);
        for (int g = 0; g < 13; ++g) {
          const QString &code = words[3 + g];
          QVERIFY2(code == u"???" || code == frame.codes[g], qPrintable(record.line));
        }
      } else {
        QCOMPARE(record.line, FormatRecordLine(frame.line));
      }
      QVERIFY(record.sound.has_value());
      QVERIFY(qAbs(record.sound->seconds - frame.startSeconds) < 0.05);
      // Its time of day: when listening began, and its place in the sound after that
      // (to the millisecond, either way).
      QVERIFY(record.sound->utc.has_value());
      const QDateTime began = record.sound->utc->addMSecs(-qRound64(record.sound->seconds * 1000));
      QVERIFY2(
          before.addMSecs(-1) <= began && began <= after.addMSecs(1),
          qPrintable(QStringLiteral("%1 not within %2 to %3")
                         .arg(began.toString(Qt::ISODateWithMs), before.toString(Qt::ISODateWithMs),
                              after.toString(Qt::ISODateWithMs))));
    }

    // The receiver lists all three; the gaps are said in words, not only in brackets.
    auto *list = inReceiver<QListWidget>(receiver, QStringLiteral("FrameList"));
    QCOMPARE(list->count(), 3);
    QVERIFY(list->item(0)->text().contains(QStringLiteral("(record)")));
    QVERIFY2(list->item(1)->text().contains(QStringLiteral("record with gaps")),
             qPrintable(list->item(1)->text()));
    QVERIFY(list->item(1)->text().contains(u'['));
    QVERIFY(list->item(2)->text().contains(QStringLiteral("(record)")));

    // What was heard, and a notice for the last frame.
    QVERIFY(inReceiver<QLineEdit>(receiver, QStringLiteral("HeardText"))
                ->text()
                .contains(QStringLiteral("XW XW")));
    QVERIFY(inReceiver<ScreenReaderNotice>(receiver, QStringLiteral("ScreenReaderNotice"))
                ->text()
                .startsWith(QStringLiteral("Frame heard at")));
    QVERIFY(inReceiver<QLabel>(receiver, QStringLiteral("SpeedLabel"))->text().endsWith(u"WPM"));
  }

  // Whole frames only: the frame with unreadable groups stays a near miss in the receiver,
  // in red and in words.
  void wholeFramesOnlyLeavesOutTheFrameWithGaps() {
    ReceiverWindow *receiver = openReceiver();
    auto *wholeFrames = inReceiver<QCheckBox>(receiver, QStringLiteral("WholeFramesOnly"));
    QVERIFY(!wholeFrames->isChecked());
    wholeFrames->setChecked(true);
    const synth::Pass pass = passWithANearMiss();
    play(receiver->listenWithoutDevice(RateHz), pass.samples);
    QTRY_VERIFY_WITH_TIMEOUT(!receiver->isListening(), 60000);

    QCOMPARE(m_window->records().recordCount(), 2);
    QCOMPARE(m_window->records().slot(1).line, FormatRecordLine(pass.frames[0].line));
    QCOMPARE(m_window->records().slot(2).line, FormatRecordLine(pass.frames[2].line));
    auto *list = inReceiver<QListWidget>(receiver, QStringLiteral("FrameList"));
    QCOMPARE(list->count(), 3);
    QVERIFY2(list->item(1)->text().contains(QStringLiteral("near miss")),
             qPrintable(list->item(1)->text()));
    QVERIFY(list->item(1)->text().contains(u'['));
  }

  // Two beacons in the band, the second 6 dB weaker: each frame of both becomes a record
  // with its own pitch, the list says the pitch, and the waterfall marks the second tone
  // followed and the pitch whose frames are read.
  void twoBeaconsAreBothReadAndMarked() {
    ReceiverWindow *receiver = openReceiver();
    std::mt19937_64 random(21);
    synth::PassSettings first;
    first.sampleRateHz = RateHz;
    first.snrDb = 6;
    first.pitchHz = 800;
    synth::Pass pass = synth::RenderPass({synth::RandomCodes(random)}, first);
    synth::PassSettings second = first;
    second.snrDb.reset();
    second.pitchHz = 1700;
    second.amplitude = first.amplitude / 2;
    second.leadInSeconds = 6;
    const synth::Pass other = synth::RenderPass({synth::RandomCodes(random)}, second);
    pass.samples.resize(std::max(pass.samples.size(), other.samples.size()));
    for (std::size_t i = 0; i < other.samples.size(); ++i) pass.samples[i] += other.samples[i];
    // While it listens: the other tone marked and named.
    auto *waterfall = inReceiver<Waterfall>(receiver, QStringLiteral("Waterfall"));
    auto *tone = inReceiver<QLabel>(receiver, QStringLiteral("ToneLabel"));
    std::size_t mostOtherTones = 0;
    bool namedOthers = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
      mostOtherTones = std::max(mostOtherTones, waterfall->otherTones().size());
      namedOthers = namedOthers || tone->text().contains(QStringLiteral("also"));
    });
    watch.start(10);
    play(receiver->listenWithoutDevice(RateHz), pass.samples);
    QTRY_VERIFY_WITH_TIMEOUT(!receiver->isListening(), 60000);
    watch.stop();
    QCOMPARE(mostOtherTones, std::size_t(1));
    QVERIFY(namedOthers);

    QCOMPARE(m_window->records().recordCount(), 2);
    for (int slot = 1; slot <= 2; ++slot) {
      const TelemetryRecord &record = m_window->records().slot(slot);
      const bool isFirst = record.line == FormatRecordLine(pass.frames[0].line);
      QVERIFY2(isFirst || record.line == FormatRecordLine(other.frames[0].line),
               qPrintable(record.line));
      QVERIFY(record.sound && record.sound->pitchHz);
      QVERIFY2(qAbs(*record.sound->pitchHz - (isFirst ? 800 : 1700)) < 5,
               qPrintable(QString::number(*record.sound->pitchHz)));
    }
    auto *list = inReceiver<QListWidget>(receiver, QStringLiteral("FrameList"));
    QCOMPARE(list->count(), 2);
    QVERIFY2(list->item(0)->text().contains(QStringLiteral(" Hz  BJ1SA")),
             qPrintable(list->item(0)->text()));
    QVERIFY(showsFrameWedge(waterfall));
  }

  void aClickOnTheWaterfallSteersTheDecoder() {
    ReceiverWindow *receiver = openReceiver();
    auto *waterfall = inReceiver<Waterfall>(receiver, QStringLiteral("Waterfall"));
    auto *anywhere = inReceiver<QPushButton>(receiver, QStringLiteral("ListenAnywhere"));
    QVERIFY(!anywhere->isEnabled());

    // Told to listen at 2 kHz, the decoder leaves the beacon at 800 Hz alone.
    const QPoint at(waterfall->xOf(2000), waterfall->height() / 2);
    QTest::mouseClick(waterfall, Qt::LeftButton, {}, at);
    QVERIFY(receiver->listenFrequency().has_value());
    QVERIFY(qAbs(*receiver->listenFrequency() - 2000) <= 20);
    QCOMPARE(waterfall->listenFrequency(), receiver->listenFrequency());
    // A screen reader reads the waterfall as a spin box whose value is where it listens.
    QVERIFY(QAccessible::queryAccessibleInterface(waterfall)
                ->text(QAccessible::Value)
                .startsWith(QStringLiteral("Listening at")));
    QVERIFY(anywhere->isEnabled());
    const synth::Pass pass = passWithANearMiss();
    play(receiver->listenWithoutDevice(RateHz), pass.samples);
    QTRY_VERIFY_WITH_TIMEOUT(!receiver->isListening(), 60000);
    QCOMPARE(m_window->records().recordCount(), 0);

    // A right click listens anywhere again, and the beacon is heard.
    QTest::mouseClick(waterfall, Qt::RightButton, {}, at);
    QCOMPARE(receiver->listenFrequency(), std::nullopt);
    QCOMPARE(waterfall->listenFrequency(), std::nullopt);
    QVERIFY(!anywhere->isEnabled());
    play(receiver->listenWithoutDevice(RateHz), pass.samples);
    QTRY_VERIFY_WITH_TIMEOUT(!receiver->isListening(), 60000);
    QCOMPARE(m_window->records().recordCount(), 3);
  }

  // Sound that reaches full scale is said to clip, on screen, to a screen reader once,
  // and in the level meter's name; sound below it is not.
  void anInputAtFullScaleIsSaidToClip_data() {
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<bool>("clips");
    QTest::newRow("twice full scale, clipped") << 2.0 << true;
    QTest::newRow("3 dB below it") << 0.7 << false;
  }
  void anInputAtFullScaleIsSaidToClip() {
    QFETCH(double, amplitude);
    QFETCH(bool, clips);
    ReceiverWindow *receiver = openReceiver();
    auto *notice = inReceiver<ScreenReaderNotice>(receiver, QStringLiteral("ScreenReaderNotice"));
    QSignalSpy said(notice, &ScreenReaderNotice::announced);
    // Dahs and gaps of 240 ms, as a beacon keys them.
    std::vector<float> tone(std::size_t(2 * RateHz));
    for (std::size_t i = 0; i < tone.size(); ++i) {
      const bool keyed = (i / std::size_t(0.24 * RateHz)) % 2 == 0;
      const double sample = amplitude * std::sin(2 * std::numbers::pi * 800 * double(i) / RateHz);
      // An input turned up too far stops at full scale.
      tone[i] = keyed ? float(std::clamp(sample, -1.0, 1.0)) : 0.0F;
    }
    LiveDecoder *live = receiver->listenWithoutDevice(RateHz);
    const std::size_t block = std::size_t(RateHz / 100);
    for (std::size_t at = 0; at < tone.size(); at += block) {
      QVERIFY(
          live->pushWaiting({tone.begin() + std::ptrdiff_t(at),
                             tone.begin() + std::ptrdiff_t(std::min(tone.size(), at + block))}));
    }
    live->finish();
    QTRY_VERIFY_WITH_TIMEOUT(!receiver->isListening(), 20000);
    auto *warning = inReceiver<QLabel>(receiver, QStringLiteral("ClipWarning"));
    QCOMPARE(warning->text(), clips ? QStringLiteral("Clipping") : QString());
    // The readings are named for screen readers once a second.
    QTRY_COMPARE_WITH_TIMEOUT(inReceiver<QWidget>(receiver, QStringLiteral("LevelMeter"))
                                  ->accessibleName()
                                  .endsWith(QStringLiteral(", input clipping")),
                              clips, 3000);
    QStringList clipNotices;
    for (const QList<QVariant> &call : said) {
      if (call[0].toString().contains(QStringLiteral("clips"))) clipNotices << call[0].toString();
    }
    QCOMPARE(clipNotices,
             clips ? QStringList{QStringLiteral("The input clips: it reaches full scale. Turn the "
                                                "receiver's audio down.")}
                   : QStringList());
  }

  // A span with nothing of the beacon in it, longer than a frame, is listed and said; each
  // frame is listed at the UTC it was heard, as its record keeps it.
  void aSpanWithoutTheBeaconIsListedAndFramesAtTheirUtc() {
    ReceiverWindow *receiver = openReceiver();
    auto *notice = inReceiver<ScreenReaderNotice>(receiver, QStringLiteral("ScreenReaderNotice"));
    QSignalSpy said(notice, &ScreenReaderNotice::announced);
    std::mt19937_64 random(3);
    synth::PassSettings settings;  // 8 kHz: the decoder's own rate, the quickest to hear
    settings.snrDb = 10;
    settings.leadOutSeconds = 100;
    synth::Pass pass = synth::RenderPass({synth::RandomCodes(random)}, settings);
    const double secondStarts = double(pass.samples.size()) / settings.sampleRateHz;
    settings.leadOutSeconds = 2;
    settings.seed = 2;
    const synth::Pass later = synth::RenderPass({synth::RandomCodes(random)}, settings);
    pass.samples.insert(pass.samples.end(), later.samples.begin(), later.samples.end());

    LiveDecoder *live = receiver->listenWithoutDevice(settings.sampleRateHz);
    const std::size_t block = std::size_t(settings.sampleRateHz / 100);
    for (std::size_t at = 0; at < pass.samples.size(); at += block) {
      const auto end =
          pass.samples.begin() + std::ptrdiff_t(std::min(pass.samples.size(), at + block));
      QVERIFY(live->pushWaiting({pass.samples.begin() + std::ptrdiff_t(at), end}));
    }
    live->finish();
    QTRY_VERIFY_WITH_TIMEOUT(!receiver->isListening(), 60000);

    QCOMPARE(m_window->records().recordCount(), 2);
    auto *list = inReceiver<QListWidget>(receiver, QStringLiteral("FrameList"));
    QCOMPARE(list->count(), 3);
    for (int row : {0, 2}) {
      const TelemetryRecord &record = m_window->records().slot(row == 0 ? 1 : 2);
      const QString text = list->item(row)->text();
      QVERIFY2(text.startsWith(UtcClockText(*record.sound->utc) + QStringLiteral("  ")) &&
                   text.contains(QStringLiteral(" Hz  BJ1SA")),
               qPrintable(text));
    }
    static const QRegularExpression Span(
        QStringLiteral("^no beacon heard from (\\d+) s to (\\d+) s \\(\\d{4}-\\d\\d-\\d\\d "
                       "\\d\\d:\\d\\d:\\d\\d to "
                       "(\\d{4}-\\d\\d-\\d\\d )?\\d\\d:\\d\\d:\\d\\d UTC\\)$"));
    const QRegularExpressionMatch span = Span.match(list->item(1)->text());
    QVERIFY2(span.hasMatch(), qPrintable(list->item(1)->text()));
    QVERIFY(qAbs(span.captured(1).toDouble() - pass.frames[0].endSeconds) <= 2);
    QVERIFY(qAbs(span.captured(2).toDouble() - (secondStarts + later.frames[0].startSeconds)) <= 2);
    bool spoken = false;
    for (const QList<QVariant> &call : said)
      spoken |= call[0].toString() == list->item(1)->text() + u'.';
    QVERIFY(spoken);
  }

  // Sound dropped while the decoder fell behind still counts in the time of what comes
  // after it: a frame heard later was heard that much later.
  void soundDroppedCountsInTheTimeAfterIt() {
    SampleQueue queue(100);
    QVERIFY(queue.push(std::vector<float>(60)));
    QVERIFY(!queue.push(std::vector<float>(60)));  // no room: lost
    QVERIFY(queue.pop().has_value());
    QVERIFY(queue.push(std::vector<float>(30)));
    QVERIFY(queue.pushWaiting(std::vector<float>(70)));  // waits for nothing: there is room
    QCOMPARE(queue.droppedBefore(59), std::uint64_t(0));
    QCOMPARE(queue.droppedBefore(60), std::uint64_t(60));
    QCOMPARE(queue.droppedBefore(160), std::uint64_t(60));
    QCOMPARE(queue.counts().dropped, std::uint64_t(1));
  }
};

QTEST_MAIN(ReceiverWindowTest)
#include "receiverwindow_test.moc"
