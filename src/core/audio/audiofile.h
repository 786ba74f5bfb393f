// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading a recording of a pass, block by block, as mono samples.

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <span>

namespace varnock::audio {

/// What a recording is.
struct AudioFileInfo {
  double sampleRateHz = 0;
  int channels = 0;
  qint64 frames = -1;  ///< samples per channel; -1 where the format does not say
  QString formatName;  ///< for messages, such as "FLAC" or "WAV, 24-bit integer"
  /// When the recording began, where its own metadata says so with a time of day.
  std::optional<QDateTime> startUtc;
};

/// Whether the first bytes of a file are those of a recording (WAV, RF64, W64, FLAC, Ogg,
/// MP3, AIFF, AU), so that a file can be read as sound without being told. False for a
/// file that cannot be read.
bool LooksLikeRecording(const QString &path);

/// A recording opened for reading. Stereo is taken as two channels of one receiver and
/// mixed to mono. I/Q recordings are refused with a message that says so.
class AudioFile {
 public:
  /// Opens `path`. Nothing on failure, with the reason in `error`, in words for the user
  /// ("not a recording", "empty", "an I/Q recording: ...").
  static std::unique_ptr<AudioFile> open(const QString &path, QString &error);

  virtual ~AudioFile() = default;

  virtual const AudioFileInfo &info() const = 0;

  /// Reads the next mono samples into `out`, values in -1..1. Returns how many were read,
  /// 0 at the end, -1 when the file is damaged or cut short, with the reason in error().
  virtual qint64 read(std::span<float> out) = 0;

  virtual QString error() const = 0;
};

}  // namespace varnock::audio
