// SPDX-License-Identifier: GPL-3.0-or-later
// The synthesiser's I/Q pass against its own definition: the carrier keyed where the pass
// keyed it, at the frequency asked, in noise of the power the SNR says; the Doppler our
// propagator predicts; the SigMF pair as the format has it.
#include "iqpass.h"
#include "sweeppasses.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>
#include <random>

using namespace varnock::synth;

namespace {

// Renders one noiseless frame from a fixed seed, whose element times tell the carrier test where
// to look in the I/Q samples. The noise test passes no elements and leaves the carrier unkeyed, so
// it can compare average power. The Doppler and file tests use neither frame nor renderer: one
// compares PassDoppler with the tracker, the other reads back what WriteSigmf put on disk. No test
// depends on another having run first.
Pass OneFrame() {
  std::mt19937_64 random(3);
  PassSettings settings;
  settings.sampleRateHz = 1000;
  settings.snrDb.reset();
  return RenderPass({RandomCodes(random)}, settings);
}

TEST(RenderIq, KeysTheCarrierWhereThePassKeyedItAtTheFrequencyAsked) {
  const Pass pass = OneFrame();
  IqSettings settings;
  settings.rateHz = 48000;
  // The extra second after the last element keeps iq[n + 1] inside the buffer for each element
  // checked below.
  settings.seconds = pass.frames.back().endSeconds + 1;
  settings.amplitude = 0.3;
  // The frequency moves with time, so a renderer that held it constant would fail. It starts at
  // 7,000 / 48,000 of a turn per sample, well under the half turn at which std::arg would wrap and
  // report another frequency.
  settings.frequencyHz = [](double t) { return -7000 + 40 * t; };
  const auto iq = RenderIq(pass.elements, settings);
  ASSERT_EQ(iq.size(), std::size_t(std::llround(settings.seconds * 48000)));
  for (const Element &element : pass.elements) {
    const double middle = (element.startSeconds + element.endSeconds) / 2;
    // Truncation puts n less than one sample before the middle. At 40 Hz a second that shifts the
    // expected frequency by under 0.001 Hz, far inside the 0.1 Hz allowed.
    const auto n = std::size_t(middle * 48000);
    EXPECT_NEAR(std::abs(iq[n]), 0.3, 1e-5) << middle;
    // The phase turns at the frequency of that moment.
    const double turn = std::arg(iq[n + 1] * std::conj(iq[n])) / (2 * std::numbers::pi) * 48000;
    EXPECT_NEAR(turn, -7000 + 40 * middle, 0.1) << middle;
  }
  // Silence between the elements.
  for (std::size_t e = 0; e + 1 < pass.elements.size(); ++e) {
    const double gap = (pass.elements[e].endSeconds + pass.elements[e + 1].startSeconds) / 2;
    // Only gaps over 20 ms are checked, so the sample looked at lies at least about 10 ms from
    // either element's edge.
    if (pass.elements[e + 1].startSeconds - pass.elements[e].endSeconds > 0.02) {
      EXPECT_LT(std::abs(iq[std::size_t(gap * 48000)]), 1e-6) << gap;
    }
  }
}

TEST(RenderIq, PutsTheNoiseWhereTheSnrSaysAgainstTheKeyDownPower) {
  IqSettings settings;
  settings.rateHz = 96000;
  settings.seconds = 5;
  settings.amplitude = 0.1;
  // At -6 dB the noise in 2,500 Hz is 3.98 times the carrier's 0.01. Over 96,000 Hz that is 38.4
  // times as much again, about 1.53.
  settings.snrDb = -6;
  // With the key always down, the mean over the whole buffer holds the full carrier power, not a
  // share set by the keying.
  settings.keyed = false;
  const auto withCarrier = RenderIq({}, settings);
  double power = 0;
  for (const auto &sample : withCarrier) power += std::norm(sample);
  power /= double(withCarrier.size());
  // Carrier 0.01, noise 0.01 / 10^-0.6 × 96000 / 2500 over the whole band.
  const double noise = 0.01 / std::pow(10, -0.6) * 96000 / 2500;
  EXPECT_NEAR(power, 0.01 + noise, 0.01 * (0.01 + noise));
}

TEST(PassDoppler, IsWhatThePropagatorPredicts) {
  const varnock::orbit::Tracker &tracker = SweepTracker();
  const QDateTime start(QDate(2016, 12, 18), QTime(7, 43, 0), Qt::UTC);
  const auto doppler = PassDoppler(tracker, start, 435.79e6);
  for (const double t : {0.0, 23.5, 60.0, 300.0}) {
    // The dereference needs the tracker to have a Doppler value at each of these times. 23.5 also
    // shows that fractions of a second are kept.
    EXPECT_DOUBLE_EQ(doppler(t),
                     *tracker.dopplerHz(varnock::orbit::UtcSecondsFrom(start) + t, 435.79e6));
  }
  // Near the highest point of this high pass it sweeps fastest: tens of hertz a second.
  EXPECT_GT(std::abs(doppler(71) - doppler(61)) / 10, 30);
}

TEST(WriteSigmf, WritesThePairAsTheFormatHasIt) {
  QTemporaryDir dir;
  // Scaled by 32,768 these are 16384, -8192, -32768 and 32767.67. The last must end as 32767,
  // since rounding it up would leave the 16-bit range.
  const std::vector<std::complex<float>> samples = {{0.5f, -0.25f}, {-1.0f, 0.99999f}};
  QString error;
  const QDateTime start(QDate(2016, 12, 18), QTime(7, 43, 0, 125), Qt::UTC);
  ASSERT_TRUE(WriteSigmf(dir.filePath("p"), samples, 250000, 435.797e6, start,
                         QStringLiteral("ci16_le"), error))
      << error.toStdString();
  QFile data(dir.filePath("p.sigmf-data"));
  ASSERT_TRUE(data.open(QIODevice::ReadOnly));
  const QByteArray bytes = data.readAll();
  // Two samples of two 16-bit parts make 8 bytes. This must stop the test on failure, because the
  // four reads below index the buffer unchecked.
  ASSERT_EQ(bytes.size(), 8);
  const auto *values = reinterpret_cast<const std::int16_t *>(bytes.constData());
  EXPECT_EQ(values[0], 16384);
  EXPECT_EQ(values[1], -8192);
  EXPECT_EQ(values[2], -32768);
  EXPECT_EQ(values[3], 32767);
  QFile meta(dir.filePath("p.sigmf-meta"));
  ASSERT_TRUE(meta.open(QIODevice::ReadOnly));
  // Unreadable JSON gives an empty object, so the expectations below fail on empty text or 0
  // instead of crashing.
  const QJsonObject json = QJsonDocument::fromJson(meta.readAll()).object();
  EXPECT_EQ(json["global"]["core:datatype"].toString(), QStringLiteral("ci16_le"));
  EXPECT_EQ(json["global"]["core:sample_rate"].toDouble(), 250000);
  const QJsonObject capture = json["captures"].toArray().at(0).toObject();
  EXPECT_EQ(capture["core:frequency"].toDouble(), 435.797e6);
  EXPECT_EQ(capture["core:datetime"].toString(), QStringLiteral("2016-12-18T07:43:00.125Z"));
  EXPECT_FALSE(WriteSigmf(dir.filePath("q"), samples, 250000, 435.797e6, start,
                          QStringLiteral("cu8"), error));
}

}  // namespace
