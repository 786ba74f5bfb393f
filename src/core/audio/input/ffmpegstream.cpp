// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/input/ffmpegstream.h"

#include "audio/input/containerprobe.h"
#include "audio/input/soundtimeline.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace varnock::audio::input {

namespace {

constexpr int IoBufferBytes = 1 << 16;
/// What the demuxer may keep of its seek index, per stream.
constexpr unsigned MaxSeekIndexBytes = 16 * 1024;
// A decoder that fails this often in a row, with no sound between, has nothing more.
constexpr int MaxFailuresInARow = 1000;
// An MP3 whose first packets are each as long in bytes as its bitrate makes a frame (a
// byte of padding aside) is taken as constant in bitrate.
constexpr int PacketsToJudgeBitrate = 8;

/// One sample of a decoded frame as a float, whatever FFmpeg's sample format.
float SampleAt(const AVFrame &frame, int channel, int index, int channels) {
  const auto format = AVSampleFormat(frame.format);
  const bool planar = av_sample_fmt_is_planar(format);
  const uint8_t *plane = frame.extended_data[planar ? channel : 0];
  const int at = planar ? index : index * channels + channel;
  switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8: return (float(plane[at]) - 128.0f) / 128.0f;
    case AV_SAMPLE_FMT_S16: return float(reinterpret_cast<const int16_t *>(plane)[at]) / 32768.0f;
    case AV_SAMPLE_FMT_S32:
      return float(double(reinterpret_cast<const int32_t *>(plane)[at]) / 2147483648.0);
    case AV_SAMPLE_FMT_S64:
      return float(double(reinterpret_cast<const int64_t *>(plane)[at]) / 9223372036854775808.0);
    case AV_SAMPLE_FMT_FLT: return reinterpret_cast<const float *>(plane)[at];
    case AV_SAMPLE_FMT_DBL: return float(reinterpret_cast<const double *>(plane)[at]);
    default: return 0;
  }
}

bool SampleFormatKnown(int format) {
  switch (av_get_packed_sample_fmt(AVSampleFormat(format))) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S64:
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_DBL: return true;
    default: return false;
  }
}

}  // namespace

FfmpegStream::FfmpegStream(std::unique_ptr<ByteSource> source, QString name)
    : m_name(std::move(name)), m_source(std::move(source)) {}

FfmpegStream::~FfmpegStream() {
  av_frame_free(&m_frame);
  av_packet_free(&m_packet);
  avcodec_free_context(&m_codec);
  avformat_close_input(&m_format);
  if (m_io) {
    av_freep(&m_io->buffer);
    avio_context_free(&m_io);
  }
}

int FfmpegStream::readBytes(void *opaque, std::uint8_t *buffer, int size) {
  auto *stream = static_cast<FfmpegStream *>(opaque);
  if (stream->m_headAt < stream->m_head.size()) {
    const int count = int(std::min<qint64>(size, stream->m_head.size() - stream->m_headAt));
    std::memcpy(buffer, stream->m_head.constData() + stream->m_headAt, std::size_t(count));
    stream->m_headAt += count;
    return count;
  }
  const qint64 count = stream->m_source->read(reinterpret_cast<char *>(buffer), size);
  if (count > 0) return int(count);
  if (count < 0) {
    stream->m_sourceError = stream->m_source->errorString();
    return AVERROR(EIO);
  }
  return AVERROR_EOF;
}

std::int64_t FfmpegStream::seekBytes(void *opaque, std::int64_t offset, int whence) {
  auto *stream = static_cast<FfmpegStream *>(opaque);
  const qint64 size = stream->m_source->size();
  if (whence & AVSEEK_SIZE) return size;
  whence &= ~AVSEEK_FORCE;
  qint64 target = offset;
  if (whence == SEEK_END) {
    target = size + offset;
  } else if (whence == SEEK_CUR) {
    return -1;  // FFmpeg keeps its own position and asks with SEEK_SET
  }
  if (target < 0 || !stream->m_source->seek(target)) return -1;
  // The head is the file's start: after a seek it is read from the source again.
  stream->m_headAt = stream->m_head.size();
  return target;
}

void FfmpegStream::readHead() {
  m_head.resize(HeadBytes);
  qint64 filled = 0;
  while (filled < HeadBytes) {
    const qint64 count = m_source->read(m_head.data() + filled, HeadBytes - filled);
    if (count <= 0) {
      if (count < 0) m_sourceError = m_source->errorString();
      break;
    }
    filled += count;
  }
  m_head.resize(filled);
}

QString FfmpegStream::open() {
  readHead();
  if (!m_sourceError.isEmpty())
    return QStringLiteral("cannot read %1: %2").arg(m_name, m_sourceError);
  if (m_head.isEmpty()) {
    if (m_source->stopped())
      return QStringLiteral("%1 was stopped before any sound came").arg(m_name);
    return QStringLiteral("%1 is empty; a recording was expected").arg(m_name);
  }
  auto *buffer = static_cast<unsigned char *>(av_malloc(IoBufferBytes));
  m_io = avio_alloc_context(buffer, IoBufferBytes, 0, this, &FfmpegStream::readBytes, nullptr,
                            m_source->seekable() ? &FfmpegStream::seekBytes : nullptr);
  if (!m_io) {
    av_free(buffer);
    return QStringLiteral("cannot read %1: out of memory").arg(m_name);
  }
  m_io->seekable = m_source->seekable() ? AVIO_SEEKABLE_NORMAL : 0;
  m_format = avformat_alloc_context();
  m_format->pb = m_io;
  m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
  // A recording is read once, start to end, and never sought in: the seek index the
  // demuxer builds as it reads would only grow with the recording's length (to 0.7 MiB
  // over two hours of WAV).
  m_format->max_index_size = MaxSeekIndexBytes;
  m_format->format_whitelist = av_strdup(AudioContainers);
  if (avformat_open_input(&m_format, "", nullptr, nullptr) < 0) {
    // avformat_open_input frees the context on failure, not our I/O.
    if (!m_sourceError.isEmpty())
      return QStringLiteral("cannot read %1: %2").arg(m_name, m_sourceError);
    int score = 0;
    if (IsAudioContainer(ProbeHead(m_head, score)) && score >= AVPROBE_SCORE_MAX / 2)
      return QStringLiteral("%1 looks like a recording, but its header is damaged").arg(m_name);
    return QStringLiteral("%1 %2; a recording was expected").arg(m_name, DescribeHead(m_head));
  }
  if (avformat_find_stream_info(m_format, nullptr) < 0 && !m_sourceError.isEmpty())
    return QStringLiteral("cannot read %1: %2").arg(m_name, m_sourceError);
  return openDecoder();
}

QString FfmpegStream::openDecoder() {
  const AVCodec *decoder = nullptr;
  m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (m_stream == AVERROR_DECODER_NOT_FOUND)
    return QStringLiteral("%1 holds sound in a form Varnock cannot decode").arg(m_name);
  if (m_stream < 0) return QStringLiteral("%1 holds no sound").arg(m_name);
  for (unsigned i = 0; i < m_format->nb_streams; ++i)
    if (int(i) != m_stream) m_format->streams[i]->discard = AVDISCARD_ALL;
  const AVStream *audio = m_format->streams[m_stream];
  m_secondsPerTick = av_q2d(audio->time_base);
  m_codec = avcodec_alloc_context3(decoder);
  m_packet = av_packet_alloc();
  m_frame = av_frame_alloc();
  if (!m_codec || !m_packet || !m_frame)
    return QStringLiteral("cannot read %1: out of memory").arg(m_name);
  // With the packets' time base, the decoder moves a frame's timestamp past the codec's
  // start-up samples that it drops, so that the first sound is at its true time.
  m_codec->pkt_timebase = audio->time_base;
  // A frame that fails its checksum is dropped, not decoded into wrong sound: its loss
  // shows as a gap in the timestamps, and no record is read across it.
  m_codec->err_recognition = AV_EF_CRCCHECK | AV_EF_EXPLODE;
  if (avcodec_parameters_to_context(m_codec, audio->codecpar) < 0 ||
      avcodec_open2(m_codec, decoder, nullptr) < 0)
    return QStringLiteral("%1 looks like a recording, but its sound cannot be decoded").arg(m_name);
  m_rateHz = audio->codecpar->sample_rate;
  m_channels = audio->codecpar->ch_layout.nb_channels;
  if (QLatin1StringView(m_format->iformat->name) == u"mp3" && audio->codecpar->bit_rate > 0)
    m_bytesPerTick = double(audio->codecpar->bit_rate) / 8 * m_secondsPerTick;
  return {};
}

QString FfmpegStream::formatName() const {
  return FormatName(m_format->iformat, *m_format->streams[m_stream]->codecpar);
}

QString FfmpegStream::tag(const char *key) const {
  for (const AVDictionary *tags : {m_format->metadata, m_format->streams[m_stream]->metadata}) {
    if (const AVDictionaryEntry *entry = av_dict_get(tags, key, nullptr, 0))
      return QString::fromUtf8(entry->value);
  }
  return QString();
}

qint64 FfmpegStream::statedFrames() const {
  // An estimate from the bitrate (an MP3 without a length frame, a WAV whose header
  // states more than the file holds) is no length to judge a cut by.
  if (m_format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return -1;
  const AVStream &audio = *m_format->streams[m_stream];
  const double rateHz = m_rateHz;
  if (audio.duration > 0 && audio.duration != AV_NOPTS_VALUE)
    return qint64(std::llround(double(audio.duration) * m_secondsPerTick * rateHz));
  if (m_format->duration > 0 && m_format->duration != AV_NOPTS_VALUE)
    return qint64(std::llround(double(m_format->duration) / AV_TIME_BASE * rateHz));
  return -1;
}

std::optional<double> FfmpegStream::startSeconds() const {
  const AVStream &audio = *m_format->streams[m_stream];
  if (audio.start_time == AV_NOPTS_VALUE) return std::nullopt;
  return double(audio.start_time) * m_secondsPerTick;
}

bool FfmpegStream::isWav() const { return QLatin1StringView(m_format->iformat->name) == u"wav"; }

std::optional<DecodedFrame> FfmpegStream::next(SoundTimeline &timeline) {
  while (!m_drained) {
    const int received = avcodec_receive_frame(m_codec, m_frame);
    if (received == 0) {
      m_failuresInARow = 0;
      const bool usable = convert(*m_frame, timeline);
      const qint64 frames = m_frame->nb_samples;
      av_frame_unref(m_frame);
      if (usable) return DecodedFrame{m_stampSeconds, frames, m_samples};
      continue;
    }
    if (received == AVERROR_EOF) {
      m_drained = true;
      break;
    }
    if (received != AVERROR(EAGAIN)) {
      timeline.noteDamage(timeline.keptSeconds());
      if (++m_failuresInARow > MaxFailuresInARow) break;
      continue;
    }
    if (m_inputEnded) break;  // a decoder that wants more after the flush: it has none
    const int read = av_read_frame(m_format, m_packet);
    if (read < 0) {
      if (read != AVERROR_EOF && !m_sourceError.isEmpty()) m_readError = m_sourceError;
      m_inputEnded = true;
      avcodec_send_packet(m_codec, nullptr);
      continue;
    }
    if (m_packet->stream_index == m_stream) {
      timeByBytes(*m_packet);
      const int64_t stamp = m_packet->pts != AV_NOPTS_VALUE ? m_packet->pts : m_packet->dts;
      const std::optional<double> stampSeconds =
          stamp == AV_NOPTS_VALUE ? std::nullopt
                                  : std::optional<double>(double(stamp) * m_secondsPerTick);
      // A packet FFmpeg could not read whole: where the file ends, it was cut there;
      // where good packets follow, it is damage.
      timeline.packetRead(m_packet->flags & AV_PKT_FLAG_CORRUPT, stampSeconds);
      const int sent = avcodec_send_packet(m_codec, m_packet);
      if (sent < 0 && sent != AVERROR(EAGAIN)) {
        timeline.noteDamage(timeline.packetSeconds(stampSeconds));
        if (++m_failuresInARow > MaxFailuresInARow) m_inputEnded = true;
      }
    }
    av_packet_unref(m_packet);
  }
  m_drained = true;
  return std::nullopt;
}

void FfmpegStream::timeByBytes(AVPacket &packet) {
  if (!(m_bytesPerTick > 0) || packet.pos < 0 || packet.pts == AV_NOPTS_VALUE ||
      packet.duration <= 0)
    return;
  // A frame's bytes at the stream's bitrate, to a byte of padding.
  const double frameBytes = double(packet.duration) * m_bytesPerTick;
  const bool frameSized = std::abs(double(packet.size) - frameBytes) <= 1;
  if (!m_constantBitrate) {
    if (!frameSized) {
      m_bytesPerTick = 0;  // a variable bitrate: the demuxer's count is all there is
      return;
    }
    m_constantBitrate = ++m_packetsMatchingBitrate == PacketsToJudgeBitrate;
    return;
  }
  if (!frameSized) {
    // Damage, or bytes that are no frame: packets of odd sizes until the frames follow on.
    if (m_oddFrom < 0) {
      m_oddFrom = packet.pos;
      m_oddTicks = 0;
    }
    m_oddTicks += packet.duration;
  } else if (m_oddFrom >= 0) {
    // Where the odd bytes make whole frames, they held that many frames of sound, however
    // many packets the demuxer cut them into; other bytes (junk between frames) held none
    // beyond what it counted.
    const double bytes = double(packet.pos - m_oddFrom);
    const double frames = std::round(bytes / frameBytes);
    if (frames >= 1 && std::abs(bytes - frames * frameBytes) <= 2)
      m_tickOffset += std::llround(frames * double(packet.duration)) - m_oddTicks;
    m_oddFrom = -1;
  }
  packet.pts += m_tickOffset;
  packet.dts = packet.pts;
}

bool FfmpegStream::convert(const AVFrame &decoded, SoundTimeline &timeline) {
  const int channels = decoded.ch_layout.nb_channels;
  // A stream that changes its rate or channels midway cannot be one pass as heard.
  if (decoded.sample_rate != m_rateHz || channels != m_channels ||
      !SampleFormatKnown(decoded.format) || decoded.nb_samples <= 0) {
    timeline.noteDamage(timeline.keptSeconds());
    return false;
  }
  const int64_t stamp = decoded.best_effort_timestamp;
  m_stampSeconds = stamp == AV_NOPTS_VALUE
                       ? std::nullopt
                       : std::optional<double>(double(stamp) * m_secondsPerTick);
  m_samples.resize(std::size_t(decoded.nb_samples) * std::size_t(channels));
  float *out = m_samples.data();
  for (int n = 0; n < decoded.nb_samples; ++n) {
    for (int c = 0; c < channels; ++c) *out++ = SampleAt(decoded, c, n, channels);
  }
  return true;
}

}  // namespace varnock::audio::input
