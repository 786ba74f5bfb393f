// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An SDR's I/Q recording read as complex samples, block by block, whatever held it: a
// SigMF pair or archive, a two-channel WAV, raw samples. Each form says where its samples
// lie (IqLayout); reading them is the same for all.

#include "audio/input/bytesource.h"
#include "audio/input/soundtimeline.h"
#include "audio/iq/sampleformat.h"

#include <QDateTime>
#include <QString>

#include <complex>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace varnock::audio::iq {

/// A stretch of samples recorded without a break at one centre frequency.
struct IqSegment {
  qint64 byteOffset = 0;              ///< of its first sample in the bytes
  qint64 frames = -1;                 ///< complex samples; -1: up to the end of the bytes
  std::optional<double> centreHz;     ///< the band's centre; none: not known
  std::optional<QDateTime> startUtc;  ///< when its first sample was taken, where known
};

/// Where a recording's samples lie and what they are.
struct IqLayout {
  QString formName;  ///< for messages: "SigMF", "WAV", "raw I/Q"
  SampleFormat format;
  double rateHz = 0;
  std::vector<IqSegment> segments;  ///< in the order of the bytes, at least one
  /// Bytes after the last sample that are no samples (SigMF's trailing bytes), where the
  /// last segment runs to the end.
  qint64 trailingBytes = 0;
  /// The bytes of the last segment end in part of a sample.
  bool endsInPartialSample = false;
  /// The first segment's start was read from the file's name, not from what it holds.
  bool startFromName = false;
};

struct IqInfo {
  double rateHz = 0;
  qint64 frames = -1;              ///< samples, pauses between segments included; -1: unknown
  std::optional<double> centreHz;  ///< of the first segment
  std::optional<QDateTime> startUtc;
  bool startFromName = false;  ///< `startUtc` from the file's name (IqLayout)
  QString formatName;          ///< "SigMF ci16_le, 250 kHz"
};

/// The recording opened on its bytes.
class IqRecording {
 public:
  /// Reads `layout` from `source`, naming it `name` in messages. Nothing, with the reason
  /// in `error`, where the layout cannot be read at all.
  static std::unique_ptr<IqRecording> open(std::unique_ptr<input::ByteSource> source,
                                           IqLayout layout, const QString &name, QString &error);
  ~IqRecording();
  IqRecording(const IqRecording &) = delete;
  IqRecording &operator=(const IqRecording &) = delete;

  const IqInfo &info() const;
  const QString &name() const;

  /// The centre frequency at sample `frame`, Hz; none where it is not known.
  std::optional<double> centreHzAt(qint64 frame) const;
  /// Where the recording paused between segments (their times say so): silence stands
  /// in for the pause, so that every later sample keeps its true time.
  const std::vector<input::LostSound> &pauses() const;

  /// Reads the next samples into `out`; sample n is at n / rate seconds from the start.
  /// Returns how many were read; 0 at the end, -1 once the bytes cannot be read at all.
  qint64 read(std::span<std::complex<float>> out);

  /// What kept the recording from being read whole so far: cut short, a partial sample
  /// at its end, samples that are not numbers, a read error, segments whose times run
  /// backwards (reading stops there, so that no later sample gets a wrong time). Empty
  /// while it is whole.
  QString error() const;

 private:
  struct Reader;
  explicit IqRecording(std::unique_ptr<Reader> reader);
  std::unique_ptr<Reader> m_reader;
};

/// "250 kHz", "2.4 MHz": a rate for messages.
QString RateText(double rateHz);

}  // namespace varnock::audio::iq
