// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading a recording of a pass for varnock-decode: the sound goes through the beacon
// decoder block by block, so a recording of any length takes the same memory.

#include "audio/framedecoder.h"
#include "cli/recordformats.h"

#include <QChar>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTemporaryFile;

namespace varnock::cli {

struct RecordingSettings {
  /// When the recording began; none: what the recording itself says, if anything.
  std::optional<QDateTime> startUtc;
  /// Listen near this pitch only; none: wherever the beacon is.
  std::optional<double> pitchHz;
};

/// What decoding a recording gives, as it is heard. Only `record` and `nearMiss` are
/// needed.
struct RecordingSink {
  /// A frame with every group readable: a record.
  std::function<void(const QString &normalizedLine, const FromSound &sound)> record;
  /// A frame with groups that could not be read well enough to stand in a record.
  std::function<void(const audio::HeardFrame &frame)> nearMiss;
  /// Each character as a plain reader hears it; a blank for a word gap.
  std::function<void(QChar character, double seconds)> heard;
  /// After each block: how far the decoder has got, and the recording's length (below
  /// zero when it does not say).
  std::function<void(double seconds, double totalSeconds)> progress;
};

/// Decodes the recording at `path` to its end. When it cannot be read to the end, the
/// reason, after everything heard up to there has been given.
std::optional<QString> DecodeRecording(const QString &path, const RecordingSettings &settings,
                                       const RecordingSink &sink);

/// Copies standard input to a temporary file, which a recording must be: its format
/// may need to be read from both ends. Nothing on failure, with the reason in `error`.
std::unique_ptr<QTemporaryFile> SpoolStandardInput(QString &error);

/// Why a frame is no record, for a message: "groups 4 and 9 unreadable, heard as ?6E and
/// V?N".
QString UnreadableGroups(const audio::HeardFrame &frame);

}  // namespace varnock::cli
