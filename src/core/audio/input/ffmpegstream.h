// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A recording's sound as FFmpeg decodes it, frame by frame: the container opened on a
// byte source, its sound stream found and its decoder run.

#include "audio/input/bytesource.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;

namespace varnock::audio::input {

class SoundTimeline;

/// One frame as decoded, before it is placed in time.
struct DecodedFrame {
  std::optional<double> stampSeconds;  ///< its timestamp, in the stream's seconds
  qint64 frames = 0;
  /// frames × channels samples as recorded, channels interleaved; they last until the
  /// next frame is decoded.
  std::span<const float> interleaved;
};

/// The sound stream of a recording, decoded by FFmpeg. Only the containers a recording
/// comes in are opened (AudioContainers), and only their sound is decoded. What fails to
/// decode, and packets read short, are told to the timeline as they are met.
class FfmpegStream {
 public:
  /// Reads `source`, naming it `name` in messages.
  FfmpegStream(std::unique_ptr<ByteSource> source, QString name);
  ~FfmpegStream();
  FfmpegStream(const FfmpegStream &) = delete;
  FfmpegStream &operator=(const FfmpegStream &) = delete;

  /// Opens the container and the decoder of its sound. The reason in words for the user
  /// where it cannot: what the file is, and that a recording was expected.
  QString open();

  // What the stream says of itself, once open.
  int rateHz() const { return m_rateHz; }
  int channels() const { return m_channels; }
  /// "FLAC, 16-bit", "WAV, 24-bit integer" (FormatName).
  QString formatName() const;
  /// A tag of the recording or of its sound ("date", "creation_time"); empty without one.
  QString tag(const char *key) const;
  /// Frames per channel as the recording states them; -1 where it states none, or only
  /// an estimate from its bitrate.
  qint64 statedFrames() const;
  /// Where the stream says its sound starts, in its seconds; none where it does not say.
  std::optional<double> startSeconds() const;
  /// The first bytes of the recording, as read to say what it is.
  const QByteArray &head() const { return m_head; }
  bool isWav() const;

  /// The next frame decoded, damage on the way told to `timeline`; none at the end. A
  /// frame whose rate, channels or sample format differ from the stream's is damage too.
  std::optional<DecodedFrame> next(SoundTimeline &timeline);
  /// Whether the decoder has given all it had.
  bool drained() const { return m_drained; }
  /// Why the bytes could not be read on; empty while they could.
  const QString &readError() const { return m_readError; }

  /// Whether the bytes ended because a stop was asked for.
  bool stopped() const { return m_source->stopped(); }
  /// Whether the bytes can be sought in: a file or memory, not a pipe.
  bool seekable() const { return m_source->seekable(); }

 private:
  static int readBytes(void *opaque, std::uint8_t *buffer, int size);
  static std::int64_t seekBytes(void *opaque, std::int64_t offset, int whence);
  void readHead();
  QString openDecoder();
  /// The frame's samples as floats, or false where it cannot be part of the stream.
  bool convert(const AVFrame &decoded, SoundTimeline &timeline);
  /// Gives a packet of a constant-bitrate MP3 the time of the frames before it.
  void timeByBytes(AVPacket &packet);

  QString m_name;
  std::unique_ptr<ByteSource> m_source;
  QByteArray m_head;  // the first bytes, read to say what the file is; replayed first
  qint64 m_headAt = 0;
  QString m_sourceError;

  AVIOContext *m_io = nullptr;
  AVFormatContext *m_format = nullptr;
  AVCodecContext *m_codec = nullptr;
  AVPacket *m_packet = nullptr;
  AVFrame *m_frame = nullptr;
  int m_stream = -1;
  double m_secondsPerTick = 1;  // the stream's time base
  int m_rateHz = 0;
  int m_channels = 0;

  // An MP3 holds no timestamps: the demuxer counts one frame's length for each packet it
  // cuts, and across damage it cuts the wrong number. At a constant bitrate the bytes
  // between good frames tell how many frames they held.
  double m_bytesPerTick = 0;  // 0: the demuxer's count is taken as it is
  int m_packetsMatchingBitrate = 0;
  bool m_constantBitrate = false;
  std::int64_t m_oddFrom = -1;  // where packets of odd sizes began; -1: none since
  std::int64_t m_oddTicks = 0;  // what the demuxer counted for them
  std::int64_t m_tickOffset = 0;

  std::vector<float> m_samples;  // the last frame's, interleaved
  std::optional<double> m_stampSeconds;
  int m_failuresInARow = 0;
  bool m_inputEnded = false;
  bool m_drained = false;
  QString m_readError;
};

}  // namespace varnock::audio::input
