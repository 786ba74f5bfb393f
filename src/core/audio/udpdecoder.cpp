// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/udpdecoder.h"

#include "audio/cwdecoder.h"
#include "audio/framesnr.h"

#include <cmath>
#include <vector>

namespace varnock::audio {

namespace {
/// How long a wait for datagrams lasts before a stop is looked for.
constexpr int WaitMilliseconds = 100;
}  // namespace

// Both ways out of the read loop, a requested stop and a failed read, go through the same closing
// steps, so a socket error still gets its last sound decoded and its summary told.
std::optional<QString> DecodeUdpSound(input::UdpSound &stream, const RecordingSettings &settings,
                                      const RecordingSink &sink) {
  const UtcOfSound utcAt = [&stream](double seconds) -> std::optional<QDateTime> {
    const std::optional<double> utc = stream.timeline().utcOf(seconds);
    if (!utc) return std::nullopt;
    // Rounded to the nearest millisecond, not cut: 12.3456 s becomes 12346 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(*utc * 1000)), Qt::UTC);
  };
  // Declared before the decoder, whose callbacks hold a reference to it, so it is destroyed after
  // the decoder.
  FrameSnr snr;
  CwDecoder::Sink decoderSink;
  decoderSink.status = [&snr](const DecoderStatus &status) { snr.add(status); };
  decoderSink.frame = [&](const frame::HeardFrame &frame) {
    TellFrame(frame, settings, utcAt, stream.timeline().lost(), snr, sink);
  };
  decoderSink.heard = sink.heard;
  CwDecoder decoder(input::UdpSound::RateHz, std::move(decoderSink));
  decoder.setListenFrequency(settings.pitchHz);

  std::vector<float> sound;
  bool failed = false;
  // Without a stopRequested callback only a failed read ends the loop.
  while (!(sink.stopRequested && sink.stopRequested())) {
    sound.clear();
    failed = !stream.read(sound, WaitMilliseconds);
    decoder.feed(sound);
    if (sink.progress) sink.progress(decoder.secondsFed(), -1);
    // Tested only after feeding, so sound delivered along with the failure still counts.
    if (failed) break;
  }
  // What was heard before the stop is decoded whole.
  sound.clear();
  stream.finish(sound);
  // The stream's remainder must go in before decoder.finish() closes the decoding.
  decoder.feed(sound);
  decoder.finish();
  if (const QString summary = stream.summary(); !summary.isEmpty() && sink.notice)
    sink.notice(summary);
  if (failed) return QStringLiteral("%1 failed: %2").arg(stream.name(), stream.error());
  return std::nullopt;
}

}  // namespace varnock::audio
