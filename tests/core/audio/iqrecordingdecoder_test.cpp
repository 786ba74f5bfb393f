// SPDX-License-Identifier: GPL-3.0-or-later
// Whole I/Q recordings of a pass, as SigMF written byte by byte, through the front end
// and the decoder: every frame sent becomes its record, at its true UTC, whether the
// orbit gives the Doppler or the beacon is searched for; a band without the beacon says
// so; without a start, or with one said to be unknown, the Doppler cannot be predicted,
// and the notice says so.
#include "audio/recordingdecoder.h"
#include "iqpass.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

using namespace varnock;
using varnock::testing::ByCaseName;

namespace {

constexpr double RateHz = 48000;
const QDateTime Start(QDate(2014, 10, 17), QTime(20, 14, 3, 250), Qt::UTC);
constexpr double StartSeconds = 1413576843.25;

/// The Doppler of a high pass through its highest point, 20 s into the recording.
double DopplerHz(double seconds) { return -8000 * std::tanh((seconds - 20) / 150); }

struct IqPassCase {
  const char *name;
  double centreHz;
  bool withStart;
  bool orbit;           ///< the Doppler given as an orbit predicts it
  bool startUnknown;    ///< the user says when it began is not known
  const char *notice;   ///< part of what the user is told; "" for nothing
  const char *failure;  ///< part of the reason nothing is read; "" where it is read
};

class IqPass : public ::testing::TestWithParam<IqPassCase> {};

TEST_P(IqPass, GivesEveryFrameItsRecordAtItsTrueTime) {
  const IqPassCase &c = GetParam();
  std::mt19937_64 random(11);
  synth::PassSettings keying;
  keying.sampleRateHz = 1000;
  keying.wpm = 25;
  keying.snrDb.reset();
  const synth::Pass pass =
      synth::RenderPass({synth::RandomCodes(random), synth::RandomCodes(random)}, keying);
  varnock::synth::IqSettings signal;
  signal.rateHz = RateHz;
  signal.seconds = pass.frames.back().endSeconds + 2;
  signal.snrDb = 3;
  constexpr double BeaconHz = 435.790e6;
  signal.frequencyHz = [&](double t) { return BeaconHz - c.centreHz + DopplerHz(t); };
  QTemporaryDir dir;
  QString error;
  ASSERT_TRUE(synth::WriteSigmf(dir.filePath(QStringLiteral("pass")),
                                synth::RenderIq(pass.elements, signal), RateHz, c.centreHz,
                                c.withStart ? std::optional<QDateTime>(Start) : std::nullopt,
                                QStringLiteral("cf32_le"), error))
      << error.toStdString();
  const QString path = dir.filePath(QStringLiteral("pass.sigmf-meta"));

  audio::RecordingSettings settings;
  settings.startUnknown = c.startUnknown;
  if (c.orbit) {
    settings.dopplerHz = [](double utc) {
      return std::optional<double>(DopplerHz(utc - StartSeconds));
    };
  }
  std::vector<std::pair<QString, FromSound>> records;
  QStringList notices;
  audio::RecordingSink sink;
  sink.record = [&](const QString &line, const FromSound &sound) {
    records.emplace_back(line, sound);
  };
  sink.nearMiss = [](const audio::frame::HeardFrame &, const QString &) {};
  sink.notice = [&](const QString &text) { notices << text; };
  const std::optional<QString> failure = audio::DecodeRecording(path, settings, sink);

  if (*c.failure) {
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->contains(QString::fromUtf8(c.failure))) << failure->toStdString();
    EXPECT_TRUE(records.empty());
    return;
  }
  EXPECT_FALSE(failure) << failure->toStdString();
  const QString told = notices.join(u'\n');
  if (*c.notice) {
    EXPECT_TRUE(told.contains(QString::fromUtf8(c.notice))) << told.toStdString();
  } else {
    EXPECT_TRUE(notices.isEmpty()) << told.toStdString();
  }
  ASSERT_EQ(records.size(), pass.frames.size());
  for (std::size_t f = 0; f < records.size(); ++f) {
    EXPECT_EQ(records[f].first, pass.frames[f].line);
    EXPECT_NEAR(records[f].second.seconds, pass.frames[f].startSeconds, 0.1);
    const bool timed = c.withStart && !c.startUnknown;
    ASSERT_EQ(records[f].second.utc.has_value(), timed);
    if (timed) {
      EXPECT_NEAR(double(Start.msecsTo(*records[f].second.utc)) / 1000, pass.frames[f].startSeconds,
                  0.1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Passes, IqPass,
    ::testing::Values(IqPassCase{"Doppler from the orbit", 435.800e6, true, true, false, "", ""},
                      IqPassCase{"Doppler searched for", 435.785e6, true, false, false, "", ""},
                      IqPassCase{"orbit without a start", 435.790e6, false, true, false,
                                 "when it began is not known", ""},
                      IqPassCase{"orbit with its start said to be unknown", 435.790e6, true, true,
                                 true, "when it began is not known", ""},
                      IqPassCase{"band beside the beacon", 435.805e6, true, false, false,
                                 "holds only -7.0 to 10.5 kHz about the beacon's frequency", ""},
                      IqPassCase{
                          "band without the beacon", 436.500e6, true, true, false, "",
                          "band, 436.476 MHz to 436.524 MHz, does not hold the beacon's frequency, "
                          "435.790 MHz"}),
    ByCaseName());

}  // namespace
