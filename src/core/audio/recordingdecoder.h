// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Decoding a whole recording of a pass: the sound goes through the beacon decoder block
// by block, so a recording of any length takes the same memory. For the command line
// and for the window, which runs it off its own thread.

#include "audio/frame/heardframe.h"
#include "audio/input/soundtimeline.h"
#include "audio/iq/iqopen.h"
#include "records/fromsound.h"

#include <QChar>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace varnock::audio {

namespace input {
class RecordingReader;
}
class FrameSnr;

struct RecordingSettings {
  /// When the recording began; none: what the recording itself says, if anything.
  std::optional<QDateTime> startUtc;
  /// When it began is not known, whatever the recording says: no record gets a UTC, and
  /// no Doppler is predicted from it.
  bool startUnknown = false;
  /// Listen near this pitch only; none: wherever the beacon is.
  std::optional<double> pitchHz;
  /// Only frames with every group readable become records, none with gaps.
  bool wholeFramesOnly = false;
  /// Where the records say they were heard.
  SoundSource source;

  // For I/Q recordings (iq/iqopen.h, iqrecordingdecoder.h).
  /// What the user says of them, over what they say themselves.
  iq::IqHints iq;
  /// The beacon's downlink, Hz.
  double beaconHz = 435.790e6;
  /// The Doppler on the beacon at a UTC (seconds since 1970), Hz, as an orbit predicts
  /// it; with it and the recording's start it is taken out, without either the beacon is
  /// searched for across its Doppler span.
  std::function<std::optional<double>(double utcSeconds)> dopplerHz;
};

/// What decoding a recording gives, as it is heard. Only `record` and `nearMiss` are
/// needed.
struct RecordingSink {
  /// A frame that becomes a record (HeardFrame::becomesRecord): its line, with "???" for
  /// each unreadable group, and what was heard of it.
  std::function<void(const QString &normalizedLine, const FromSound &sound)> record;
  /// A frame not read whole, and why: groups that could not be read well enough, or
  /// sound lost inside it. When it became a record all the same, with gaps, `why` ends by
  /// saying so, after `record` had it.
  std::function<void(const frame::HeardFrame &frame, const QString &why)> nearMiss;
  /// Every frame read, whatever becomes of it, from its first element to the end of its
  /// last: where something of the beacon was heard (BeaconSilence tells where nothing was).
  std::function<void(double fromSeconds, double toSeconds)> beaconHeard;
  /// At the end, where the sound was clipped (input::ClippingCount): in how many places,
  /// and where the first was. Not told when it was not.
  std::function<void(long long places, double firstSeconds)> clipped;
  /// Each character as a plain reader hears it; a blank for a word gap.
  std::function<void(QChar character, double seconds)> heard;
  /// After each block: how far the decoder has got, and the recording's length (below
  /// zero when it does not say).
  std::function<void(double seconds, double totalSeconds)> progress;
  /// Asked after each block and while waiting for sound from a pipe: true ends the
  /// decoding there, as if the recording ended.
  std::function<bool()> stopRequested;
  /// What the user should know of how the recording is read, though nothing is wrong:
  /// an I/Q recording's form, or that its beacon is searched for without an orbit.
  std::function<void(const QString &text)> notice;
};

/// Decodes the recording at `path` (a file or a FIFO) to its end, a sound recording or an
/// I/Q recording (iq::OpenIqRecording says which). When it cannot be read whole, or at
/// all, the reason, after everything heard has been given: damage does not stop the
/// decoding, and frames after it keep their true times.
std::optional<QString> DecodeRecording(const QString &path, const RecordingSettings &settings,
                                       const RecordingSink &sink);

/// Decodes an opened recording (standard input, memory) to its end, as above.
std::optional<QString> DecodeRecording(input::RecordingReader &recording,
                                       const RecordingSettings &settings,
                                       const RecordingSink &sink);

/// When the recording began, as `settings` say or else as it says itself (`own`); none
/// where it is not known.
std::optional<QDateTime> StartOf(const RecordingSettings &settings,
                                 const std::optional<QDateTime> &own);

/// When a moment `seconds` into the sound was, in UTC; none where it is not known.
using UtcOfSound = std::function<std::optional<QDateTime>(double seconds)>;

/// Tells `sink` of a frame heard: a record, with its UTC, or a near miss and why. A frame
/// heard across sound that was `lost` is a near miss: pieced together from what surrounds
/// the loss, its groups may read well and still be wrong.
/// `snr` gives the frame's SNR from the decoder's reports while it was heard.
void TellFrame(const frame::HeardFrame &frame, const RecordingSettings &settings,
               const UtcOfSound &utcAt, const std::vector<input::LostSound> &lost,
               const FrameSnr &snr, const RecordingSink &sink);

/// Why a frame is no record, for a message: "groups 4 and 9 unreadable, heard as ?6E and
/// V?N".
QString UnreadableGroups(const frame::HeardFrame &frame);

}  // namespace varnock::audio
