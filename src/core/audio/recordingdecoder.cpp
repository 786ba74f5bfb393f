// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/recordingdecoder.h"

#include "audio/common/decodertime.h"
#include "audio/cwdecoder.h"
#include "audio/framesnr.h"
#include "audio/input/damagereport.h"
#include "audio/input/fullscale.h"
#include "audio/input/recordingreader.h"
#include "audio/iqrecordingdecoder.h"

#include <QStringList>

#include <cmath>
#include <vector>

namespace varnock::audio {

namespace {

/// A second at 8 kHz: small enough that progress moves smoothly, large enough that the
/// decoder's per-block work does not show.
constexpr qsizetype BlockFrames = 8192;

/// Why a frame cannot be trusted for the sound lost inside it; empty when none was.
QString LossInside(const frame::HeardFrame &frame, const std::vector<input::LostSound> &lost) {
  for (const input::LostSound &place : lost) {
    const double end = place.atSeconds + place.seconds;
    if (end < frame.startSeconds || place.atSeconds > frame.endSeconds) continue;
    if (place.seconds > 0) {
      return QStringLiteral("heard across %1 s of sound lost at %2 s")
          .arg(input::LostSeconds(place.seconds), QString::number(place.atSeconds, 'f', 1));
    }
    return QStringLiteral("heard across damage at %1 s")
        .arg(QString::number(place.atSeconds, 'f', 1));
  }
  return {};
}

}  // namespace

std::optional<QString> DecodeRecording(const QString &path, const RecordingSettings &settings,
                                       const RecordingSink &sink) {
  iq::IqOpening iq = iq::OpenIqRecording(path, settings.iq, sink.stopRequested);
  if (iq.verdict == iq::IqOpening::Verdict::Refused) return iq.error;
  if (iq.verdict == iq::IqOpening::Verdict::Iq)
    return DecodeIqRecording(*iq.recording, settings, sink);
  QString error;
  const std::unique_ptr<input::RecordingReader> recording =
      input::RecordingReader::open(path, error, sink.stopRequested);
  if (!recording) return error;
  return DecodeRecording(*recording, settings, sink);
}

std::optional<QString> DecodeRecording(input::RecordingReader &recording,
                                       const RecordingSettings &settings,
                                       const RecordingSink &sink) {
  const input::RecordingInfo &info = recording.info();
  const std::optional<QDateTime> start = StartOf(settings, info.startUtc);
  const double totalSeconds = info.frames >= 0 ? double(info.frames) / info.sampleRateHz : -1;

  FrameSnr snr;
  CwDecoder::Sink decoderSink;
  decoderSink.status = [&snr](const DecoderStatus &status) { snr.add(status); };
  const UtcOfSound utcAt = [&start](double seconds) -> std::optional<QDateTime> {
    if (!start) return std::nullopt;
    return start->addMSecs(qint64(std::llround(seconds * 1000)));
  };
  decoderSink.frame = [&](const frame::HeardFrame &frame) {
    TellFrame(frame, settings, utcAt, recording.lostSound(), snr, sink);
  };
  decoderSink.heard = sink.heard;
  CwDecoder decoder(info.sampleRateHz, std::move(decoderSink));
  decoder.setListenFrequency(settings.pitchHz);

  std::vector<float> block(BlockFrames);
  input::ClippingCount clipping;
  for (;;) {
    const qint64 count = recording.read(block);
    if (count <= 0) break;
    const std::span<const float> sound(block.data(), std::size_t(count));
    clipping.add(sound, decoder.secondsFed(), info.sampleRateHz);
    decoder.feed(sound);
    if (sink.progress) sink.progress(decoder.secondsFed(), totalSeconds);
    if (sink.stopRequested && sink.stopRequested()) break;
  }
  // A recording cut short still holds the frames heard before the cut.
  decoder.finish();
  if (sink.clipped && clipping.places() > 0)
    sink.clipped(clipping.places(), clipping.firstSeconds());
  const QString problems = recording.error();
  if (problems.isEmpty()) return std::nullopt;
  return problems;
}

std::optional<QDateTime> StartOf(const RecordingSettings &settings,
                                 const std::optional<QDateTime> &own) {
  if (settings.startUnknown) return std::nullopt;
  return settings.startUtc ? settings.startUtc : own;
}

void TellFrame(const frame::HeardFrame &frame, const RecordingSettings &settings,
               const UtcOfSound &utcAt, const std::vector<input::LostSound> &lost,
               const FrameSnr &snr, const RecordingSink &sink) {
  if (sink.beaconHeard) sink.beaconHeard(frame.startSeconds, frame.endSeconds);
  // A frame heard across lost sound was pieced together from what surrounds the loss;
  // its groups may read well and still be wrong, and a wrong value is worse than none.
  if (const QString loss = LossInside(frame, lost); !loss.isEmpty()) {
    sink.nearMiss(frame, loss);
    return;
  }
  if (!frame.becomesRecord(settings.wholeFramesOnly)) {
    sink.nearMiss(frame, UnreadableGroups(frame));
    return;
  }
  FromSound sound;
  sound.seconds = frame.startSeconds;
  // ISO 8601 as written has four digits of year: past 9999 a time has no spelling, and
  // an empty one would pass for a time.
  const std::optional<QDateTime> utc = utcAt(frame.startSeconds);
  if (utc && utc->isValid() && utc->date().year() <= 9999) sound.utc = utc;
  sound.confidence = frame.recordConfidence();
  if (frame.pitchHz > 0) sound.pitchHz = frame.pitchHz;
  sound.snrDb = snr.over(frame);
  if (frame.unitSeconds > 0) sound.wpm = WpmOfUnit(frame.unitSeconds);
  if (!frame.complete()) sound.heardAs = frame.displayText();
  sound.source = settings.source;
  sink.record(frame.line(), sound);
  if (!frame.complete()) {
    sink.nearMiss(frame, UnreadableGroups(frame) + QStringLiteral(", kept as a record with gaps"));
  }
}

QString UnreadableGroups(const frame::HeardFrame &frame) {
  // With what each sounded like: a group heard clearly as a pattern that is no character
  // ("6?E") is as unreadable as a doubtful one, and the user may still make it out.
  QStringList numbers, texts;
  for (std::size_t g = 0; g < frame.groups.size(); ++g) {
    if (frame.groups[g].readable) continue;
    numbers << QString::number(g + 1);
    texts << frame.groups[g].text;
  }
  const auto list = [](QStringList items) {
    const QString last = items.takeLast();
    return items.isEmpty() ? last
                           : items.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
  };
  if (numbers.size() == qsizetype(frame.groups.size())) {
    return QStringLiteral("all %1 groups unreadable, heard as %2")
        .arg(numbers.size())
        .arg(list(texts));
  }
  return QStringLiteral("%1 %2 unreadable, heard as %3")
      .arg(numbers.size() == 1 ? QStringLiteral("group") : QStringLiteral("groups"), list(numbers),
           list(texts));
}

}  // namespace varnock::audio
