// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading a recording of a pass as mono samples, block by block, through FFmpeg: from a
// file, from a pipe as the sound arrives, or from memory. Damage costs the sound it
// spoils and no more: reading goes on at the next good packet, and silence stands in for
// what was lost, so that every later sample keeps its true time.

#include "audio/input/bytesource.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace varnock::audio::input {

/// What a recording is.
struct AudioFileInfo {
  double sampleRateHz = 0;
  int channels = 0;
  qint64 frames = -1;  ///< samples per channel as the recording states them; -1: unknown
  QString formatName;  ///< for messages, such as "FLAC, 16-bit" or "WAV, 24-bit integer"
  /// When the recording began, where its own metadata says so with a time of day.
  std::optional<QDateTime> startUtc;
};

/// Sound the recording lost to damage; read() gives silence in its place.
struct LostSound {
  double atSeconds = 0;  ///< where it began, from the start of the recording
  double seconds = 0;    ///< how long; 0 where the damage spoiled sound of unknown length
};

/// Whether the file at `path` is meant to be read as a recording: its name ends as a
/// recording's does (".wav", ".flac", ...), or its first bytes are a sound format's. A
/// FIFO or device is never looked into: that would take its bytes.
bool LooksLikeRecording(const QString &path);

/// A recording opened for reading. Stereo is taken as two channels of one receiver and
/// mixed to mono; I/Q recordings are refused with a message that says so.
class AudioFile {
 public:
  /// Opens the file or FIFO at `path`. `stop`, asked while waiting for sound, ends the
  /// reading as if the recording had ended there. Nothing on failure, with the reason in
  /// `error`, in words for the user, that say what the file is and what was expected.
  static std::unique_ptr<AudioFile> open(const QString &path, QString &error,
                                         const StopRequest &stop = {});
  /// Reads the recording from `source`, naming it `name` in messages.
  static std::unique_ptr<AudioFile> open(std::unique_ptr<ByteSource> source, const QString &name,
                                         QString &error);

  ~AudioFile();
  AudioFile(const AudioFile &) = delete;
  AudioFile &operator=(const AudioFile &) = delete;

  const AudioFileInfo &info() const;

  /// Reads the next mono samples into `out`, values in -1..1; sample n of the recording
  /// is at n / rate seconds, lost sound and samples that are not numbers read as
  /// silence. Returns how many were read; 0 at the end, -1 once the bytes cannot be read
  /// at all (error() says why).
  qint64 read(std::span<float> out);

  /// Where sound was lost so far.
  const std::vector<LostSound> &lostSound() const;

  /// What kept the recording from being read whole so far, for the user: "pass.flac is
  /// damaged at 13.3 s: 0.4 s of sound lost", a cut, samples that are not numbers, a
  /// read error. Empty while it is whole.
  QString error() const;

 private:
  struct Reader;
  explicit AudioFile(std::unique_ptr<Reader> reader);
  std::unique_ptr<Reader> m_reader;
};

}  // namespace varnock::audio::input
