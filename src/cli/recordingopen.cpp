// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/recordingopen.h"

#include "audio/iq/iqopen.h"
#include "cli/iqoptions.h"

#include <unistd.h>

namespace varnock::cli {

namespace {

// Opens a recording as I/Q samples or as sound, and turns the options into the decoder's settings.
// A named file is tried as I/Q first and goes to the sound reader only on the verdict Sound; for
// standard input the options alone decide.
OpenedRecording FromIq(audio::iq::IqOpening iq) {
  OpenedRecording opened;
  opened.iq = std::move(iq.recording);
  opened.error = iq.error;
  // The recording has been moved out of iq by now, so the hint can rest only on what else the
  // opening holds.
  if (const QString hint = IqOptionHint(iq); !hint.isEmpty())
    opened.error += QStringLiteral(": ") + hint;
  return opened;
}

}  // namespace

OpenedRecording OpenRecording(const DecodeOptions &options, const QString &input,
                              const QString &name, const audio::input::StopRequest &stop) {
  OpenedRecording opened;
  if (input != u"-") {
    audio::iq::IqOpening iq = audio::iq::OpenIqRecording(input, options.iq, stop);
    // A failure also ends here, so a file refused as I/Q is not tried again as sound and its error
    // keeps the hint.
    if (iq.verdict != audio::iq::IqOpening::Verdict::Sound) return FromIq(std::move(iq));
    opened.sound = audio::input::RecordingReader::open(input, opened.error, stop);
    return opened;
  }
  // Asked before descriptor 0 is used: a closed one can be given to the next file the process
  // opens.
  if (StandardInputWasClosed()) {
    opened.error = QStringLiteral("standard input is closed; a recording was expected");
    return opened;
  }
  auto source = audio::input::ByteSourceFromDescriptor(STDIN_FILENO, name, stop, opened.error);
  if (!source) return opened;
  if (options.iq.raw) return FromIq(audio::iq::OpenRawIq(std::move(source), name, options.iq));
  opened.sound = audio::input::RecordingReader::open(std::move(source), name, opened.error);
  return opened;
}

audio::RecordingSettings RecordingSettingsFrom(const DecodeOptions &options,
                                               const std::optional<QDateTime> &startUtc) {
  audio::RecordingSettings settings;
  settings.startUtc = startUtc;
  settings.pitchHz = options.pitchHz;
  settings.wholeFramesOnly = options.wholeFramesOnly;
  settings.iq = options.iq;
  settings.beaconHz = options.beaconHz;
  // The callback holds copies of the tracker and the orbit's own beaconHz, so it does not need
  // options to outlive it.
  if (options.orbit) {
    // The I/Q front end takes the Doppler out as the orbit predicts it.
    settings.dopplerHz = [tracker = options.orbit->tracker, beaconHz = options.orbit->beaconHz](
                             double utcSeconds) { return tracker.dopplerHz(utcSeconds, beaconHz); };
  }
  return settings;
}

}  // namespace varnock::cli
