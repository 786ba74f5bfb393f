// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading a recording of a pass as mono samples, block by block, through FFmpeg: from a
// file, from a pipe as the sound arrives, or from memory. Damage costs the sound it
// spoils and no more: reading goes on at the next good packet, and silence stands in for
// what was lost, so that every later sample keeps its true time (SoundTimeline).

#include "audio/input/bytesource.h"
#include "audio/input/soundtimeline.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace varnock::audio::input {

/// What a recording is.
struct RecordingInfo {
  double sampleRateHz = 0;
  int channels = 0;
  qint64 frames = -1;  ///< samples per channel as the recording states them; -1: unknown
  QString formatName;  ///< for messages, such as "FLAC, 16-bit" or "WAV, 24-bit integer"
  /// When the recording began, where its own metadata says so with a time of day, or
  /// else its file name as a recorder writes it (ReadRecordingName).
  std::optional<QDateTime> startUtc;
  enum class StartFrom { Nowhere, Tags, Name };
  StartFrom startFrom = StartFrom::Nowhere;  ///< where `startUtc` was read
};

/// A recording opened for reading. Stereo is taken as two channels of one receiver and
/// mixed to mono; I/Q recordings are refused with a message that says so.
class RecordingReader {
 public:
  /// Opens the file or FIFO at `path`. `stop`, asked while waiting for sound, ends the
  /// reading as if the recording had ended there. Nothing on failure, with the reason in
  /// `error`, in words for the user, that say what the file is and what was expected.
  static std::unique_ptr<RecordingReader> open(const QString &path, QString &error,
                                               const StopRequest &stop = {});
  /// Reads the recording from `source`, naming it `name` in messages.
  static std::unique_ptr<RecordingReader> open(std::unique_ptr<ByteSource> source,
                                               const QString &name, QString &error);

  ~RecordingReader();
  RecordingReader(const RecordingReader &) = delete;
  RecordingReader &operator=(const RecordingReader &) = delete;

  const RecordingInfo &info() const;

  /// Reads the next mono samples into `out`, full scale at ±1 (a float recording's
  /// louder sound as it was recorded); sample n of the recording is at n / rate seconds,
  /// lost sound and samples that are not numbers read as silence. Returns how many were
  /// read; 0 at the end, -1 once the bytes cannot be read at all (error() says why).
  qint64 read(std::span<float> out);

  /// Where sound was lost so far.
  const std::vector<LostSound> &lostSound() const;

  /// What kept the recording from being read whole so far, for the user: "pass.flac is
  /// damaged at 13.3 s: 0.4 s of sound lost", a cut, samples that are not numbers, a
  /// read error. Empty while it is whole.
  QString error() const;

 private:
  struct Reader;
  explicit RecordingReader(std::unique_ptr<Reader> reader);
  std::unique_ptr<Reader> m_reader;
};

}  // namespace varnock::audio::input
