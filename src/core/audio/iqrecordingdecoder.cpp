// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/iqrecordingdecoder.h"

#include "audio/cwdecoder.h"
#include "audio/framesnr.h"
#include "audio/iq/carriersearch.h"
#include "audio/iq/iqfrontend.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace varnock::audio {

namespace {

/// A fraction of a second of the fastest recordings at a time.
constexpr std::size_t BlockSamples = 1 << 16;
/// Where the beacon sounds: the middle of the band the decoder listens in.
constexpr double PitchHz = 1000;

// Fixed at three decimals, that is to the kilohertz: 435123456 Hz reads as "435.123 MHz".
QString MegahertzText(double hz) {
  return QString::number(hz / 1e6, 'f', 3) + QStringLiteral(" MHz");
}

/// Where in the band the beacon can be heard: its centre, less a channel's half at
/// either edge.
struct Band {
  double lowHz;
  double highHz;
};

// The edges move in by half a channel because the front end needs that much band on both sides of
// the beacon. A recording that gives no centre counts as centred on 0 Hz here.
Band HearableBand(const iq::IqRecording &recording) {
  const double centre = recording.info().centreHz.value_or(0);
  const double half = recording.info().rateHz / 2 - iq::IqFrontEnd::ChannelHalfHz;
  return {centre - half, centre + half};
}

/// What the user should know of the Doppler span the band holds, or of the predicted
/// frequency leaving it; empty where all is well.
QString SpanNotice(const iq::IqRecording &recording, double beaconHz,
                   const std::function<std::optional<double>(double)> &doppler) {
  const Band band = HearableBand(recording);
  const QString name = recording.name();
  if (doppler) {
    // A negative frame count means the length is unknown. It becomes 0 seconds, so both turns of
    // the loop below then test the start.
    const double seconds = std::max<qint64>(0, recording.info().frames) / recording.info().rateHz;
    // Only the first and last moments are tested. Over a satellite pass the shift runs one way,
    // from high to low, so its extremes lie at the ends.
    for (const double at : {0.0, seconds}) {
      const std::optional<double> shift = doppler(at);
      if (!shift) continue;
      const double heard = beaconHz + *shift;
      if (heard < band.lowHz || heard > band.highHz) {
        return QStringLiteral(
                   "%1: the orbit puts the beacon at %2 at %3 s, outside the band "
                   "the recording holds (%4 to %5)")
            .arg(name, MegahertzText(heard), QString::number(at, 'f', 0), MegahertzText(band.lowHz),
                 MegahertzText(band.highHz));
      }
    }
    return {};
  }
  // With no prediction the beacon is searched for across SpanHz on either side, so the part that
  // can be heard is that span cut to the band. If the upper edge lies 12 kHz above the beacon and
  // the span were 15 kHz, high stops at +12 kHz and the notice is given.
  const double low = std::max(band.lowHz, beaconHz - iq::CarrierSearch::SpanHz);
  const double high = std::min(band.highHz, beaconHz + iq::CarrierSearch::SpanHz);
  if (low > beaconHz - iq::CarrierSearch::SpanHz || high < beaconHz + iq::CarrierSearch::SpanHz) {
    return QStringLiteral(
               "%1: its band holds only %2 to %3 kHz about the beacon's frequency of "
               "the ±%4 kHz its Doppler may reach; the beacon is not heard beyond")
        .arg(name, QString::number((low - beaconHz) / 1e3, 'f', 1),
             QString::number((high - beaconHz) / 1e3, 'f', 1),
             QString::number(iq::CarrierSearch::SpanHz / 1e3, 'f', 1));
  }
  return {};
}

}  // namespace

QString BeaconOutsideBand(const iq::IqRecording &recording, double beaconHz) {
  const iq::IqInfo &info = recording.info();
  // Four channel halves is the least that leaves a usable band: half the rate is then two of them,
  // and HearableBand takes one off, leaving one on either side of the centre.
  if (info.rateHz < 2 * iq::IqFrontEnd::ChannelHalfHz * 2) {
    return QStringLiteral(
               "%1's sample rate, %2, is too low to hold the beacon's signal: it "
               "needs 8 kHz or more")
        .arg(recording.name(), iq::RateText(info.rateHz));
  }
  const Band band = HearableBand(recording);
  if (beaconHz >= band.lowHz && beaconHz <= band.highHz) return {};
  const double centre = info.centreHz.value_or(0);
  return QStringLiteral("%1's band, %2 to %3, does not hold the beacon's frequency, %4")
      .arg(recording.name(), MegahertzText(centre - info.rateHz / 2),
           MegahertzText(centre + info.rateHz / 2), MegahertzText(beaconHz));
}

// Data runs from the recording through the front end to the decoder, whose callbacks report to the
// sink while the loop is still reading. The lambdas hold references to the arguments and to locals
// here, so the front end and the decoder must not outlive this call.
std::optional<QString> DecodeIqRecording(iq::IqRecording &recording,
                                         const RecordingSettings &settings,
                                         const RecordingSink &sink) {
  // This comes before anything is read or any notice is sent, so a refused recording yields only
  // the reason.
  if (const QString outside = BeaconOutsideBand(recording, settings.beaconHz); !outside.isEmpty())
    return outside;
  const iq::IqInfo &info = recording.info();
  const std::optional<QDateTime> start = StartOf(settings, info.startUtc);

  iq::FrontEndSettings frontEnd;
  frontEnd.rateHz = info.rateHz;
  frontEnd.pitchHz = PitchHz;
  // The offset is asked for by frame because the centre may change within a recording. With the
  // beacon at 435.100 MHz, a centre of 435.000 gives +100 kHz, and a move to 435.050 gives +50
  // kHz.
  frontEnd.beaconOffsetHz = [&recording, &settings,
                             last = *info.centreHz](long long frame) mutable {
    // A part of the recording that says no centre is taken at the last one said.
    last = recording.centreHzAt(frame).value_or(last);
    return settings.beaconHz - last;
  };
  if (settings.dopplerHz && start) {
    const double startSeconds = double(start->toMSecsSinceEpoch()) / 1000;
    // The front end counts seconds from the start of the recording, while the orbit's prediction
    // takes seconds since the Unix epoch, so the start is added here.
    frontEnd.dopplerHz = [&settings, startSeconds](double seconds) {
      return settings.dopplerHz(startSeconds + seconds);
    };
  } else if (settings.dopplerHz && sink.notice) {
    // frontEnd.dopplerHz stays empty on this path, and that makes SpanNotice below judge the
    // search span instead of a prediction.
    sink.notice(QStringLiteral("%1: when it began is not known, so its Doppler cannot be "
                               "predicted; the beacon is searched for instead")
                    .arg(recording.name()));
  }
  // The function passed is the front end's, counting from the recording's start, since SpanNotice
  // asks it for second 0 and the last second.
  if (const QString notice = SpanNotice(recording, settings.beaconHz, frontEnd.dopplerHz);
      !notice.isEmpty() && sink.notice)
    sink.notice(notice);

  iq::IqFrontEnd band(frontEnd);
  const UtcOfSound utcAt = [&start](double seconds) -> std::optional<QDateTime> {
    if (!start) return std::nullopt;
    return start->addMSecs(qint64(std::llround(seconds * 1000)));
  };
  // Declared ahead of the decoder because its callbacks write to and read from it: each status
  // adds to it, and a heard frame is reported with what has gathered by then.
  FrameSnr snr;
  CwDecoder::Sink decoderSink;
  decoderSink.status = [&snr](const DecoderStatus &status) { snr.add(status); };
  decoderSink.frame = [&](const frame::HeardFrame &frame) {
    TellFrame(frame, settings, utcAt, recording.pauses(), snr, sink);
  };
  decoderSink.heard = sink.heard;
  // The decoder runs at the front end's audio rate, not the recording's sample rate.
  CwDecoder decoder(band.audioRateHz(), std::move(decoderSink));

  // -1 tells the progress callback that the total is unknown.
  const double totalSeconds = info.frames >= 0 ? double(info.frames) / info.rateHz : -1;
  std::vector<std::complex<float>> block(BlockSamples);
  std::vector<float> sound;
  for (;;) {
    const qint64 count = recording.read(block);
    // Zero and negative counts both end the loop. Whether that was the end or a failure is learnt
    // from recording.error() afterwards.
    if (count <= 0) break;
    sound.clear();
    band.feed(std::span(block.data(), std::size_t(count)), sound);
    decoder.feed(sound);
    if (sink.progress) sink.progress(decoder.secondsFed(), totalSeconds);
    // Asked after the block has been decoded, and leaving the loop still runs the finishing steps
    // below, so what was read before a stop is decoded to its end.
    if (sink.stopRequested && sink.stopRequested()) break;
  }
  // What the front end still holds (the band behind the search) is heard too.
  sound.clear();
  // The order matters: the front end gives up its remaining sound, the decoder takes it, and only
  // then is the decoder told that no more will come.
  band.finish(sound);
  decoder.feed(sound);
  decoder.finish();
  // A read error does not undo anything: frames found before it have already gone to the sink, and
  // the reason is returned besides.
  const QString problems = recording.error();
  if (problems.isEmpty()) return std::nullopt;
  return problems;
}

}  // namespace varnock::audio
