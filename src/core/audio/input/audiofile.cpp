// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/input/audiofile.h"

#include "audio/input/recordingstart.h"
#include "audio/input/stereomix.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>

namespace varnock::audio::input {

namespace {

// A sound card records at up to 192 kHz; anything faster comes from an SDR.
constexpr int MaxAudioRateHz = 192000;
// The slowest rate recorders offer; the receiver's passband, up to 2.5 kHz, needs it.
constexpr int MinAudioRateHz = 8000;
// Bytes looked at to say what a file is when it is no recording.
constexpr qint64 HeadBytes = 4096;
constexpr int IoBufferBytes = 1 << 16;
/// What the demuxer may keep of its seek index, per stream.
constexpr unsigned MaxSeekIndexBytes = 16 * 1024;
// Packet timestamps are rounded to their time base (a millisecond in Matroska); closer
// than this to where the sound stands, a frame follows on without a gap.
constexpr double TimestampToleranceSeconds = 0.002;
// A jump in the timestamps beyond this is damage to the timestamps themselves, not
// sound lost: no pass lasts so long.
constexpr double MaxGapSeconds = 20 * 60;
// Lossy codecs trim their start and end padding by what the stream says; allow them a
// few of their frames of difference from the stated length before calling a file short.
constexpr qint64 LengthSlackFrames = 4096;
// A decoder that fails this often in a row, with no sound between, has nothing more.
constexpr int MaxFailuresInARow = 1000;
// A float recording may hold sound beyond full scale (a pass recorded hot, a codec's
// overshoot), and it is read as it was recorded: clipping it would spoil the sound. Only
// values beyond any recording's reach, 60 dB over full scale, are held there, so that no
// power the decoder sums from them can overflow.
constexpr float LoudestSample = 1000;

// The containers a recording comes in. Others (pictures, playlists, subtitles) are
// never handed to FFmpeg's demuxers, which keeps what a hostile file can reach small.
constexpr const char *AudioContainers =
    "wav,w64,flac,ogg,mp3,aiff,au,caf,matroska,webm,mov,aac,wv,ape,amr,tta";
// The file name endings of recordings, for files too damaged to say so themselves.
constexpr const char *RecordingSuffixes[] = {
    "wav",  "wave", "rf64", "bwf", "w64", "flac", "ogg",  "oga", "opus", "mp3", "aif", "aiff",
    "aifc", "au",   "snd",  "caf", "m4a", "mka",  "webm", "aac", "wv",   "ape", "amr", "tta"};

void QuietFfmpeg() {
  // FFmpeg's own log would reach the user's terminal in its own words; ours say it.
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

QString Seconds(double seconds) { return QString::number(seconds, 'f', 1); }

bool HasRecordingSuffix(const QString &path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  return std::any_of(std::begin(RecordingSuffixes), std::end(RecordingSuffixes),
                     [&](const char *ending) { return suffix == QLatin1StringView(ending); });
}

/// What FFmpeg makes of a file's first bytes: the format, or nothing.
const AVInputFormat *ProbeHead(const QByteArray &head, int &score) {
  QByteArray padded = head;
  padded.append(AVPROBE_PADDING_SIZE, '\0');
  AVProbeData probe{};
  probe.filename = "";
  probe.buf = reinterpret_cast<unsigned char *>(padded.data());
  probe.buf_size = int(head.size());
  score = 0;
  return av_probe_input_format3(&probe, 1, &score);
}

bool IsAudioContainer(const AVInputFormat *format) {
  if (!format) return false;
  const QStringList names = QString::fromLatin1(format->name).split(u',');
  const QStringList wanted = QString::fromLatin1(AudioContainers).split(u',');
  return std::any_of(names.begin(), names.end(),
                     [&](const QString &name) { return wanted.contains(name); });
}

/// What a file that is no recording holds, from its first bytes, for a refusal.
QString DescribeHead(const QByteArray &head) {
  if (head.isEmpty()) return QStringLiteral("is empty");
  const bool text = std::none_of(head.begin(), head.end(), [](char c) {
    const auto byte = uchar(c);
    return byte < 0x20 && byte != '\n' && byte != '\r' && byte != '\t';
  });
  if (text) return QStringLiteral("holds text");
  int score = 0;
  const AVInputFormat *format = ProbeHead(head, score);
  if (format && score >= AVPROBE_SCORE_MAX / 4 && !IsAudioContainer(format) && format->long_name)
    return QStringLiteral("is %1").arg(QString::fromUtf8(format->long_name));
  return QStringLiteral("is in no sound format FFmpeg reads");
}

/// What FFmpeg does not tell of a WAV's header, from the chunks before its samples: the
/// 'auxi' chunk that SDR# and HDSDR write into their I/Q recordings, and the data size as
/// stated. Only the first bytes are walked: both come before the samples.
struct WavHeader {
  bool auxi = false;
  std::optional<qint64> dataBytes;
};

WavHeader ReadWavHeader(const QByteArray &head) {
  WavHeader header;
  if (head.size() < 12 || !(head.startsWith("RIFF") || head.startsWith("RF64")) ||
      head.mid(8, 4) != "WAVE")
    return header;
  qint64 at = 12;
  while (at + 8 <= head.size()) {
    const QByteArray id = head.mid(at, 4);
    const auto *size = reinterpret_cast<const uchar *>(head.constData() + at + 4);
    const qint64 bytes =
        qint64(size[0]) | qint64(size[1]) << 8 | qint64(size[2]) << 16 | qint64(size[3]) << 24;
    if (id == "auxi") header.auxi = true;
    if (id == "data") {
      header.dataBytes = bytes;
      break;
    }
    at += 8 + bytes + (bytes & 1);
  }
  return header;
}

/// Whether a WAV's stated data size is a real length, not what a recorder writes before
/// it knows one (0, all ones, or sox's 0x7FFFF000 on a pipe; RF64 keeps its size
/// elsewhere).
bool StatesItsLength(const WavHeader &header) {
  return header.dataBytes && *header.dataBytes > 0 && *header.dataBytes < 0x7FFFF000;
}

QString IqRefusal(const QString &name, const QString &why) {
  return QStringLiteral(
             "%1 looks like an I/Q recording (%2); I/Q recordings are not supported yet — "
             "record the receiver's audio output instead")
      .arg(name, why);
}

QString ContainerName(const AVInputFormat *format, AVCodecID codec) {
  const QString name = QString::fromLatin1(format->name);
  if (name == u"ogg") {
    switch (codec) {
      case AV_CODEC_ID_VORBIS: return QStringLiteral("Ogg Vorbis");
      case AV_CODEC_ID_OPUS: return QStringLiteral("Ogg Opus");
      case AV_CODEC_ID_FLAC: return QStringLiteral("Ogg FLAC");
      default: return QStringLiteral("Ogg");
    }
  }
  if (name == u"mp3")
    return codec == AV_CODEC_ID_MP3 ? QStringLiteral("MP3") : QStringLiteral("MPEG audio");
  if (name == u"wav") return QStringLiteral("WAV");
  if (name == u"w64") return QStringLiteral("W64");
  if (name == u"flac") return QStringLiteral("FLAC");
  if (name == u"aiff") return QStringLiteral("AIFF");
  if (name == u"au") return QStringLiteral("AU");
  if (name == u"caf") return QStringLiteral("CAF");
  return QString::fromUtf8(format->long_name ? format->long_name : format->name);
}

/// The samples' kind where the container leaves a choice: "16-bit integer".
QString SampleName(const AVCodecParameters &parameters) {
  switch (parameters.codec_id) {
    case AV_CODEC_ID_PCM_U8:
    case AV_CODEC_ID_PCM_S8: return QStringLiteral("8-bit integer");
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_S16BE: return QStringLiteral("16-bit integer");
    case AV_CODEC_ID_PCM_S24LE:
    case AV_CODEC_ID_PCM_S24BE: return QStringLiteral("24-bit integer");
    case AV_CODEC_ID_PCM_S32LE:
    case AV_CODEC_ID_PCM_S32BE: return QStringLiteral("32-bit integer");
    case AV_CODEC_ID_PCM_F32LE:
    case AV_CODEC_ID_PCM_F32BE: return QStringLiteral("32-bit float");
    case AV_CODEC_ID_PCM_F64LE:
    case AV_CODEC_ID_PCM_F64BE: return QStringLiteral("64-bit float");
    case AV_CODEC_ID_PCM_MULAW: return QStringLiteral("µ-law");
    case AV_CODEC_ID_PCM_ALAW: return QStringLiteral("A-law");
    // FLAC holds integers only, so its bit depth needs no qualifier.
    case AV_CODEC_ID_FLAC:
      return parameters.bits_per_raw_sample > 0
                 ? QStringLiteral("%1-bit").arg(parameters.bits_per_raw_sample)
                 : QString();
    default: {
      const AVCodecDescriptor *descriptor = avcodec_descriptor_get(parameters.codec_id);
      return descriptor && descriptor->long_name ? QString::fromUtf8(descriptor->long_name)
                                                 : QString();
    }
  }
}

QString FormatName(const AVInputFormat *format, const AVCodecParameters &parameters) {
  const QString container = ContainerName(format, parameters.codec_id);
  // The codec is in the name already where a container holds one kind.
  const bool named = container.startsWith(QLatin1StringView("Ogg ")) || container == u"MP3" ||
                     container == u"MPEG audio";
  const QString samples = named ? QString() : SampleName(parameters);
  return samples.isEmpty() ? container : QStringLiteral("%1, %2").arg(container, samples);
}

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

/// What is handed out next: silence where sound was lost, or decoded frames.
struct Segment {
  qint64 silentFrames = 0;
  std::vector<float> interleaved;  ///< when not silence
};

}  // namespace

struct AudioFile::Reader {
  QString name;
  std::unique_ptr<ByteSource> source;
  QByteArray head;  ///< the first bytes, read to say what the file is; replayed first
  qint64 headAt = 0;
  QString sourceError;

  AVIOContext *io = nullptr;
  AVFormatContext *format = nullptr;
  AVCodecContext *codec = nullptr;
  AVPacket *packet = nullptr;
  AVFrame *frame = nullptr;
  int stream = -1;
  AVRational timeBase{1, 1};

  AudioFileInfo info;
  std::optional<StereoMix> stereo;

  std::deque<Segment> queue;
  std::size_t segmentAt = 0;  ///< frames of queue.front() already handed out
  std::vector<float> mixed;   ///< scratch for stereo mixed to mono

  qint64 framesQueued = 0;              ///< where the next decoded frame would follow on, in frames
  std::optional<double> originSeconds;  ///< the timestamp that is 0 s
  std::optional<double> damagedAtSeconds;  ///< a packet failed; the next frame tells the loss
  bool damagedLast = false;  ///< the last thing read was damage, nothing good after it
  std::optional<double> corruptAtSeconds;  ///< the last packet was not read whole
  std::optional<double> streamStartSeconds;
  int failuresInARow = 0;
  std::vector<LostSound> lost;
  qint64 nonFinite = 0;
  double firstNonFiniteSeconds = 0;
  bool inputEnded = false;
  bool drained = false;
  QString readError;

  ~Reader() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }

  static int readBytes(void *opaque, uint8_t *buffer, int size) {
    auto *reader = static_cast<Reader *>(opaque);
    if (reader->headAt < reader->head.size()) {
      const int count = int(std::min<qint64>(size, reader->head.size() - reader->headAt));
      std::memcpy(buffer, reader->head.constData() + reader->headAt, std::size_t(count));
      reader->headAt += count;
      return count;
    }
    const qint64 count = reader->source->read(reinterpret_cast<char *>(buffer), size);
    if (count > 0) return int(count);
    if (count < 0) {
      reader->sourceError = reader->source->errorString();
      return AVERROR(EIO);
    }
    return AVERROR_EOF;
  }

  static int64_t seekBytes(void *opaque, int64_t offset, int whence) {
    auto *reader = static_cast<Reader *>(opaque);
    const qint64 size = reader->source->size();
    if (whence & AVSEEK_SIZE) return size;
    whence &= ~AVSEEK_FORCE;
    qint64 target = offset;
    if (whence == SEEK_END) {
      target = size + offset;
    } else if (whence == SEEK_CUR) {
      return -1;  // FFmpeg keeps its own position and asks with SEEK_SET
    }
    if (target < 0 || !reader->source->seek(target)) return -1;
    // The head is the file's start: after a seek it is read from the source again.
    reader->headAt = reader->head.size();
    return target;
  }

  /// Reads the first bytes, for the refusal of what is no recording.
  void readHead() {
    head.resize(HeadBytes);
    qint64 filled = 0;
    while (filled < HeadBytes) {
      const qint64 count = source->read(head.data() + filled, HeadBytes - filled);
      if (count <= 0) {
        if (count < 0) sourceError = source->errorString();
        break;
      }
      filled += count;
    }
    head.resize(filled);
  }

  QString openFormat() {
    readHead();
    if (!sourceError.isEmpty()) return QStringLiteral("cannot read %1: %2").arg(name, sourceError);
    if (head.isEmpty()) {
      if (source->stopped())
        return QStringLiteral("%1 was stopped before any sound came").arg(name);
      return QStringLiteral("%1 is empty; a recording was expected").arg(name);
    }
    auto *buffer = static_cast<unsigned char *>(av_malloc(IoBufferBytes));
    io = avio_alloc_context(buffer, IoBufferBytes, 0, this, &Reader::readBytes, nullptr,
                            source->seekable() ? &Reader::seekBytes : nullptr);
    if (!io) {
      av_free(buffer);
      return QStringLiteral("cannot read %1: out of memory").arg(name);
    }
    io->seekable = source->seekable() ? AVIO_SEEKABLE_NORMAL : 0;
    format = avformat_alloc_context();
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // A recording is read once, start to end, and never sought in: the seek index the
    // demuxer builds as it reads would only grow with the recording's length (to 0.7 MiB
    // over two hours of WAV).
    format->max_index_size = MaxSeekIndexBytes;
    format->format_whitelist = av_strdup(AudioContainers);
    if (avformat_open_input(&format, "", nullptr, nullptr) < 0) {
      // avformat_open_input frees the context on failure, not our I/O.
      if (!sourceError.isEmpty())
        return QStringLiteral("cannot read %1: %2").arg(name, sourceError);
      int score = 0;
      if (IsAudioContainer(ProbeHead(head, score)) && score >= AVPROBE_SCORE_MAX / 2)
        return QStringLiteral("%1 looks like a recording, but its header is damaged").arg(name);
      return QStringLiteral("%1 %2; a recording was expected").arg(name, DescribeHead(head));
    }
    if (avformat_find_stream_info(format, nullptr) < 0 && !sourceError.isEmpty())
      return QStringLiteral("cannot read %1: %2").arg(name, sourceError);
    const AVCodec *decoder = nullptr;
    stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream == AVERROR_DECODER_NOT_FOUND)
      return QStringLiteral("%1 holds sound in a form FFmpeg cannot decode").arg(name);
    if (stream < 0) return QStringLiteral("%1 holds no sound").arg(name);
    for (unsigned i = 0; i < format->nb_streams; ++i)
      if (int(i) != stream) format->streams[i]->discard = AVDISCARD_ALL;
    const AVStream *audio = format->streams[stream];
    timeBase = audio->time_base;
    codec = avcodec_alloc_context3(decoder);
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!codec || !packet || !frame)
      return QStringLiteral("cannot read %1: out of memory").arg(name);
    // With the packets' time base, the decoder moves a frame's timestamp past the codec's
    // start-up samples that it drops, so that the first sound is at its true time.
    codec->pkt_timebase = audio->time_base;
    // A frame that fails its checksum is dropped, not decoded into wrong sound: its loss
    // shows as a gap in the timestamps, and no record is read across it.
    codec->err_recognition = AV_EF_CRCCHECK | AV_EF_EXPLODE;
    if (avcodec_parameters_to_context(codec, audio->codecpar) < 0 ||
        avcodec_open2(codec, decoder, nullptr) < 0)
      return QStringLiteral("%1 looks like a recording, but its sound cannot be decoded").arg(name);
    return describe(*audio);
  }

  /// Fills `info` from the stream; a refusal where it is no receiver's sound.
  QString describe(const AVStream &audio) {
    const AVCodecParameters &parameters = *audio.codecpar;
    info.sampleRateHz = parameters.sample_rate;
    info.channels = parameters.ch_layout.nb_channels;
    info.formatName = FormatName(format->iformat, parameters);
    const auto tag = [this, &audio](const char *key) {
      for (const AVDictionary *tags : {format->metadata, audio.metadata}) {
        if (const AVDictionaryEntry *entry = av_dict_get(tags, key, nullptr, 0))
          return QString::fromUtf8(entry->value);
      }
      return QString();
    };
    info.startUtc = RecordingStart(tag);
    if (ReadWavHeader(head).auxi)
      return IqRefusal(name, QStringLiteral("it has the 'auxi' chunk that SDR programs write"));
    if (parameters.sample_rate > MaxAudioRateHz)
      return IqRefusal(name, QStringLiteral("its sample rate, %1 kHz, is above any sound card's")
                                 .arg(parameters.sample_rate / 1000.0));
    if (parameters.sample_rate < MinAudioRateHz)
      return QStringLiteral("%1 has a sample rate of %2 kHz; recordings need at least %3 kHz")
          .arg(name)
          .arg(parameters.sample_rate / 1000.0)
          .arg(MinAudioRateHz / 1000);
    if (info.channels < 1 || info.channels > 2)
      return QStringLiteral("%1 has %2 channels; a receiver's audio has one or two")
          .arg(name)
          .arg(info.channels);
    // An estimate from the bitrate (an MP3 without a length frame, a WAV whose header
    // states more than the file holds) is no length to judge a cut by.
    if (format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
      if (audio.duration > 0 && audio.duration != AV_NOPTS_VALUE) {
        info.frames =
            qint64(std::llround(double(audio.duration) * av_q2d(timeBase) * info.sampleRateHz));
      } else if (format->duration > 0 && format->duration != AV_NOPTS_VALUE) {
        info.frames =
            qint64(std::llround(double(format->duration) / AV_TIME_BASE * info.sampleRateHz));
      }
    }
    if (audio.start_time != AV_NOPTS_VALUE)
      streamStartSeconds = double(audio.start_time) * av_q2d(timeBase);
    if (info.channels == 2) stereo.emplace(info.sampleRateHz);
    return {};
  }

  void noteDamage(double atSeconds) {
    if (!damagedAtSeconds) damagedAtSeconds = atSeconds;
    damagedLast = true;
  }

  double packetSeconds(const AVPacket &from) const {
    const int64_t stamp = from.pts != AV_NOPTS_VALUE ? from.pts : from.dts;
    if (stamp == AV_NOPTS_VALUE || !originSeconds) return double(framesQueued) / info.sampleRateHz;
    return std::max(0.0, double(stamp) * av_q2d(timeBase) - *originSeconds);
  }

  /// Decodes until one more segment is queued; false at the end of the recording.
  bool decodeMore() {
    while (!drained) {
      const int received = avcodec_receive_frame(codec, frame);
      if (received == 0) {
        failuresInARow = 0;
        const bool queued = take(*frame);
        av_frame_unref(frame);
        if (queued) return true;
        continue;
      }
      if (received == AVERROR_EOF) {
        drained = true;
        break;
      }
      if (received != AVERROR(EAGAIN)) {
        noteDamage(double(framesQueued) / info.sampleRateHz);
        if (++failuresInARow > MaxFailuresInARow) break;
        continue;
      }
      if (inputEnded) break;  // a decoder that wants more after the flush: it has none
      const int read = av_read_frame(format, packet);
      if (read < 0) {
        if (read != AVERROR_EOF && !sourceError.isEmpty()) readError = sourceError;
        inputEnded = true;
        avcodec_send_packet(codec, nullptr);
        continue;
      }
      if (packet->stream_index == stream) {
        // A packet FFmpeg could not read whole: where the file ends, it was cut there;
        // where good packets follow, it is damage.
        if (corruptAtSeconds) {
          lost.push_back({*corruptAtSeconds, 0});
          corruptAtSeconds.reset();
        }
        if (packet->flags & AV_PKT_FLAG_CORRUPT) corruptAtSeconds = packetSeconds(*packet);
        const int sent = avcodec_send_packet(codec, packet);
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
          noteDamage(packetSeconds(*packet));
          if (++failuresInARow > MaxFailuresInARow) inputEnded = true;
        }
      }
      av_packet_unref(packet);
    }
    drained = true;
    return false;
  }

  /// Queues a decoded frame where its timestamp puts it; false when nothing of it is kept.
  bool take(const AVFrame &decoded) {
    const int channels = decoded.ch_layout.nb_channels;
    // A stream that changes its rate or channels midway cannot be one pass as heard.
    if (decoded.sample_rate != int(info.sampleRateHz) || channels != info.channels ||
        !SampleFormatKnown(decoded.format) || decoded.nb_samples <= 0) {
      noteDamage(double(framesQueued) / info.sampleRateHz);
      return false;
    }
    qint64 skip = 0;
    const int64_t stamp = decoded.best_effort_timestamp;
    if (stamp != AV_NOPTS_VALUE) {
      const double seconds = double(stamp) * av_q2d(timeBase);
      if (!originSeconds) {
        originSeconds = seconds;
        // Sound lost before the first frame is still lost time, where the stream says
        // where it starts; otherwise the first frame is the start (codecs' start-up
        // padding makes the two differ by a few milliseconds in whole files).
        if (damagedAtSeconds && streamStartSeconds && *streamStartSeconds < seconds &&
            seconds - *streamStartSeconds <= MaxGapSeconds)
          originSeconds = streamStartSeconds;
      }
      const double expected = double(framesQueued) / info.sampleRateHz;
      const double offset = seconds - *originSeconds - expected;
      if (offset > TimestampToleranceSeconds && offset <= MaxGapSeconds) {
        const auto gap = qint64(std::llround(offset * info.sampleRateHz));
        lost.push_back({expected, double(gap) / info.sampleRateHz});
        queue.push_back({gap, {}});
        framesQueued += gap;
        damagedAtSeconds.reset();
      } else if (offset < -TimestampToleranceSeconds && offset >= -1) {
        // Overlapping what was already given: the overlap is dropped, times stay true.
        skip = std::min<qint64>(decoded.nb_samples, std::llround(-offset * info.sampleRateHz));
      } else if (std::abs(offset) > TimestampToleranceSeconds) {
        // Timestamps that leap out of any pass: they are damaged, the sound may not be.
        // They are taken from here on as if they followed on.
        *originSeconds += offset;
        noteDamage(expected);
      }
    }
    if (damagedAtSeconds) {
      // Damage that lost no time that the timestamps show: still damage, of unknown size.
      lost.push_back({*damagedAtSeconds, 0});
      damagedAtSeconds.reset();
    }
    damagedLast = false;
    const qint64 count = decoded.nb_samples - skip;
    if (count <= 0) return false;
    Segment segment;
    segment.interleaved.resize(std::size_t(count * channels));
    float *out = segment.interleaved.data();
    for (qint64 n = skip; n < decoded.nb_samples; ++n) {
      for (int c = 0; c < channels; ++c) {
        const float value = SampleAt(decoded, c, int(n), channels);
        if (!std::isfinite(value)) {
          // A dropout, not evidence: as silence it can neither key a dit nor hide one.
          if (nonFinite++ == 0)
            firstNonFiniteSeconds = double(framesQueued + n - skip) / info.sampleRateHz;
          *out++ = 0;
        } else {
          *out++ = std::clamp(value, -LoudestSample, LoudestSample);
        }
      }
    }
    framesQueued += count;
    queue.push_back(std::move(segment));
    return true;
  }

  /// For stereo: decodes the first seconds and judges them before anything is handed out.
  /// Without sound at all, the reason.
  QString readAhead() {
    const auto wanted = qint64(stereo ? StereoMix::ProbeSeconds * info.sampleRateHz : 1);
    qint64 sound = 0;
    while (sound < wanted && decodeMore()) {
      const Segment &last = queue.back();
      if (last.interleaved.empty()) continue;
      sound += qint64(last.interleaved.size()) / info.channels;
      if (stereo) stereo->observe(last.interleaved);
    }
    if (sound == 0) {
      if (!readError.isEmpty()) return QStringLiteral("cannot read %1: %2").arg(name, readError);
      if (info.frames > 0 && !source->stopped())
        return QStringLiteral("%1 is cut short after its header").arg(name);
      if (!lost.empty() || damagedLast)
        return QStringLiteral("%1 is a recording (%2), but none of its sound can be decoded")
            .arg(name, info.formatName);
      if (source->stopped())
        return QStringLiteral("%1 was stopped before any sound came").arg(name);
      return QStringLiteral("%1 holds no sound").arg(name);
    }
    if (stereo) {
      if (const QString evidence = stereo->iqEvidence(); !evidence.isEmpty())
        return IqRefusal(name, evidence);
    }
    return {};
  }

  qint64 read(std::span<float> out) {
    qint64 delivered = 0;
    const auto wanted = qint64(out.size());
    while (delivered < wanted) {
      if (queue.empty() && !decodeMore()) break;
      Segment &segment = queue.front();
      qint64 count = 0;
      if (segment.interleaved.empty()) {
        count = std::min(wanted - delivered, segment.silentFrames - qint64(segmentAt));
        std::fill_n(out.begin() + delivered, count, 0.0f);
      } else {
        const qint64 frames = qint64(segment.interleaved.size()) / info.channels;
        count = std::min(wanted - delivered, frames - qint64(segmentAt));
        const float *from = segment.interleaved.data() + segmentAt * std::size_t(info.channels);
        if (stereo) {
          stereo->mix(std::span<const float>(from, std::size_t(2 * count)),
                      out.subspan(std::size_t(delivered), std::size_t(count)));
        } else {
          std::copy_n(from, count, out.begin() + delivered);
        }
      }
      delivered += count;
      segmentAt += std::size_t(count);
      const qint64 length = segment.interleaved.empty()
                                ? segment.silentFrames
                                : qint64(segment.interleaved.size()) / info.channels;
      if (qint64(segmentAt) == length) {
        queue.pop_front();
        segmentAt = 0;
      }
    }
    if (delivered == 0 && !readError.isEmpty()) return -1;
    return delivered;
  }

  /// Everything that kept the recording from being read whole so far.
  QString problems() const {
    QStringList said;
    if (!readError.isEmpty())
      said << QStringLiteral("cannot read %1 after %2 s: %3")
                  .arg(name, Seconds(double(framesQueued) / info.sampleRateHz), readError);
    const bool ended = drained && !source->stopped();
    // Damage that nothing good followed is where the file ends.
    // A packet read short at the end is a cut where the header stated the length; a
    // recorder that never wrote its length leaves the same short packet, whole.
    // A WAV's header says which; elsewhere only a file's end is sure to be its end.
    const bool wav = QLatin1StringView(format->iformat->name) == u"wav";
    const bool lengthStated = wav ? StatesItsLength(ReadWavHeader(head)) : source->seekable();
    const bool cutAtDamage = ended && (damagedLast || (corruptAtSeconds && lengthStated));
    std::vector<LostSound> damage = lost;
    if (damagedAtSeconds && !cutAtDamage) damage.push_back({*damagedAtSeconds, 0});
    if (!damage.empty()) {
      double lostSeconds = 0;
      for (const LostSound &place : damage) lostSeconds += place.seconds;
      const QString amount = lostSeconds > 0
                                 ? QStringLiteral(": %1 s of sound lost").arg(Seconds(lostSeconds))
                                 : QString();
      if (damage.size() == 1) {
        said << QStringLiteral("%1 is damaged at %2 s%3")
                    .arg(name, Seconds(damage.front().atSeconds), amount);
      } else {
        said << QStringLiteral("%1 is damaged in %2 places, first at %3 s%4%5")
                    .arg(name)
                    .arg(damage.size())
                    .arg(Seconds(damage.front().atSeconds), amount,
                         lostSeconds > 0 ? QStringLiteral(" in all") : QString());
      }
    }
    const double readSeconds = double(framesQueued) / info.sampleRateHz;
    const bool shortOfItsLength = ended && source->seekable() && info.frames > 0 &&
                                  framesQueued + LengthSlackFrames < info.frames;
    if (cutAtDamage || shortOfItsLength) {
      said << (info.frames > framesQueued
                   ? QStringLiteral("%1 is cut short after %2 s of its %3 s")
                         .arg(name, Seconds(readSeconds),
                              Seconds(double(info.frames) / info.sampleRateHz))
                   : QStringLiteral("%1 is cut short after %2 s").arg(name, Seconds(readSeconds)));
    }
    if (nonFinite > 0)
      said << QStringLiteral("%1 holds %2 %3 not a number, first at %4 s, read as silence")
                  .arg(name)
                  .arg(nonFinite)
                  .arg(nonFinite == 1 ? QStringLiteral("sample that is")
                                      : QStringLiteral("samples that are"),
                       Seconds(firstNonFiniteSeconds));
    return said.join(QStringLiteral("; "));
  }
};

bool LooksLikeRecording(const QString &path) {
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
    return false;
  if (HasRecordingSuffix(path)) return true;
  QuietFfmpeg();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  int score = 0;
  const AVInputFormat *format = ProbeHead(file.read(HeadBytes), score);
  return IsAudioContainer(format) && score >= AVPROBE_SCORE_MAX / 4;
}

AudioFile::AudioFile(std::unique_ptr<Reader> reader) : m_reader(std::move(reader)) {}
AudioFile::~AudioFile() = default;

std::unique_ptr<AudioFile> AudioFile::open(const QString &path, QString &error,
                                           const StopRequest &stop) {
  const QString name = QFileInfo(path).fileName();
  std::unique_ptr<ByteSource> source = OpenByteSource(path, name, stop, error);
  if (!source) return nullptr;
  return open(std::move(source), name, error);
}

std::unique_ptr<AudioFile> AudioFile::open(std::unique_ptr<ByteSource> source, const QString &name,
                                           QString &error) {
  QuietFfmpeg();
  auto reader = std::make_unique<Reader>();
  reader->name = name;
  reader->source = std::move(source);
  error = reader->openFormat();
  if (error.isEmpty()) error = reader->readAhead();
  if (!error.isEmpty()) return nullptr;
  return std::unique_ptr<AudioFile>(new AudioFile(std::move(reader)));
}

const AudioFileInfo &AudioFile::info() const { return m_reader->info; }

qint64 AudioFile::read(std::span<float> out) { return m_reader->read(out); }

const std::vector<LostSound> &AudioFile::lostSound() const { return m_reader->lost; }

QString AudioFile::error() const { return m_reader->problems(); }

}  // namespace varnock::audio::input
