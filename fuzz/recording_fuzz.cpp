// SPDX-License-Identifier: GPL-3.0-or-later
// The recording reader and the beacon decoder on any bytes, read from memory as a pipe
// or file would be, each input stopped after a minute of sound.
#include "audio/input/recordingreader.h"
#include "audio/recordingdecoder.h"
#include "fuzzinput.h"
#include "records/telemetryline.h"

using namespace varnock;

namespace {

/// Sound enough for a frame and a half; past it an input only repeats itself, slowly.
constexpr double MaxSoundSeconds = 60;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  QString error;
  const auto recording = audio::input::RecordingReader::open(
      audio::input::ByteSourceFromMemory(
          QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))),
      QStringLiteral("input"), error);
  if (!recording) {
    fuzz::Require(!error.isEmpty());
    return 0;
  }
  const audio::input::RecordingInfo &info = recording->info();
  fuzz::Require(info.sampleRateHz >= 8000 && info.sampleRateHz <= 192000);
  fuzz::Require(info.channels == 1 || info.channels == 2);

  double soundSeconds = 0;
  audio::RecordingSink sink;
  sink.record = [](const QString &line, const FromSound &sound) {
    fuzz::Require(IsTelemetryLine(line) && sound.seconds >= 0);
  };
  sink.nearMiss = [](const audio::frame::HeardFrame &, const QString &why) {
    fuzz::Require(!why.isEmpty());
  };
  sink.progress = [&](double seconds, double) { soundSeconds = seconds; };
  sink.stopRequested = [&] { return soundSeconds >= MaxSoundSeconds; };
  audio::DecodeRecording(*recording, {}, sink);
  for (const audio::input::LostSound &lost : recording->lostSound())
    fuzz::Require(lost.atSeconds >= 0 && lost.seconds >= 0);
  return 0;
}
