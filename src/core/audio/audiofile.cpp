// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/audiofile.h"

#include <sndfile.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace varnock::audio {

namespace {

// A sound card records at up to 192 kHz; anything faster comes from an SDR.
constexpr int kMaxAudioRateHz = 192000;
// The slowest rate recorders offer; the receiver's passband, up to 2.5 kHz, needs it.
constexpr int kMinAudioRateHz = 8000;
// How much of a stereo recording is looked at to tell I/Q from two copies of one sound.
constexpr double kIqProbeSeconds = 3;
// Frames asked of libsndfile at a time, so that the stereo copy stays small.
constexpr qint64 kBlockFrames = 4096;
// Bytes enough to recognise a container and, for MP3, to find its first two frames.
constexpr qint64 kSniffBytes = 4096;
// Lossy decoders trim their start and end padding by what the stream says; allow them a
// few of their frames of difference from the stated length before calling a file short.
constexpr qint64 kLossySlackFrames = 4096;

enum class Container { Unknown, Riff, Rifx, Rf64, W64, Flac, Ogg, Id3, Mpeg, Aiff, Au };

bool StartsWith(QByteArrayView bytes, qsizetype at, const char *text) {
  const auto length = qsizetype(std::strlen(text));
  return bytes.size() >= at + length && std::memcmp(bytes.data() + at, text, size_t(length)) == 0;
}

quint32 Le32(const uchar *p) {
  return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint64 Le64(const uchar *p) { return quint64(Le32(p)) | quint64(Le32(p + 4)) << 32; }

/// Bytes in the MPEG audio frame whose header starts at `h`, or 0 when `h` is not a
/// plausible header. Free-format frames (no stated bitrate) count as implausible: they
/// are too rare to be worth telling from noise that happens to start with 0xFF.
int MpegFrameBytes(const uchar *h) {
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
  const int version = (h[1] >> 3) & 3;  // 0: MPEG 2.5, 1: reserved, 2: MPEG 2, 3: MPEG 1
  const int layer = (h[1] >> 1) & 3;    // 0: reserved, 1: III, 2: II, 3: I
  const int bitrateIndex = h[2] >> 4;
  const int rateIndex = (h[2] >> 2) & 3;
  const int emphasis = h[3] & 3;
  if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3 ||
      emphasis == 2)
    return 0;
  // kbit/s by [MPEG 1 or not][layer I, II, III][index]
  static constexpr int kBitratesKbps[2][3][15] = {
      {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
       {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
       {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
      {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
  static constexpr int kMpeg1RatesHz[3] = {44100, 48000, 32000};
  const bool mpeg1 = version == 3;
  const int rateHz = kMpeg1RatesHz[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  const int bitsPerSecond = kBitratesKbps[mpeg1 ? 0 : 1][3 - layer][bitrateIndex] * 1000;
  const int padding = (h[2] >> 1) & 1;
  if (layer == 3) return (12 * bitsPerSecond / rateHz + padding) * 4;
  if (layer == 1 && !mpeg1) return 72 * bitsPerSecond / rateHz + padding;
  return 144 * bitsPerSecond / rateHz + padding;
}

/// Whether `bytes` begin with an MPEG audio frame that is followed by another, where the
/// second falls within what was read.
bool StartsWithMpegFrames(QByteArrayView bytes) {
  const auto *data = reinterpret_cast<const uchar *>(bytes.data());
  if (bytes.size() < 4) return false;
  const int first = MpegFrameBytes(data);
  if (first == 0) return false;
  if (bytes.size() < first + 4) return true;  // a file of one frame, or a short read
  return MpegFrameBytes(data + first) > 0;
}

Container Sniff(QByteArrayView head) {
  static constexpr uchar kW64Riff[16] = {'r',  'i',  'f',  'f',  0x2E, 0x91, 0xCF, 0x11,
                                         0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
  static constexpr uchar kW64Wave[16] = {'w',  'a',  'v',  'e',  0xF3, 0xAC, 0xD3, 0x11,
                                         0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
  if (StartsWith(head, 0, "RIFF") && StartsWith(head, 8, "WAVE")) return Container::Riff;
  if (StartsWith(head, 0, "RIFX") && StartsWith(head, 8, "WAVE")) return Container::Rifx;
  if (StartsWith(head, 0, "RF64") && StartsWith(head, 8, "WAVE")) return Container::Rf64;
  if (head.size() >= 40 && std::memcmp(head.data(), kW64Riff, 16) == 0 &&
      std::memcmp(head.data() + 24, kW64Wave, 16) == 0)
    return Container::W64;
  if (StartsWith(head, 0, "fLaC")) return Container::Flac;
  if (StartsWith(head, 0, "OggS") && head.size() >= 5 && head[4] == 0) return Container::Ogg;
  if (StartsWith(head, 0, "ID3") && head.size() >= 10) {
    const auto *h = reinterpret_cast<const uchar *>(head.data());
    const bool sizeSyncsafe = ((h[6] | h[7] | h[8] | h[9]) & 0x80) == 0;
    if (h[3] >= 2 && h[3] <= 4 && sizeSyncsafe) return Container::Id3;
  }
  if (StartsWithMpegFrames(head)) return Container::Mpeg;
  if (StartsWith(head, 0, "FORM") && (StartsWith(head, 8, "AIFF") || StartsWith(head, 8, "AIFC")))
    return Container::Aiff;
  if (StartsWith(head, 0, ".snd")) return Container::Au;
  return Container::Unknown;
}

/// Whether an MP3 states its exact length in a Xing or Info frame (LAME writes one);
/// without it the length libsndfile gives is an estimate from the bitrate.
bool MpegStatesLength(QFile &file, Container container) {
  qint64 start = 0;
  if (container == Container::Id3) {
    if (!file.seek(0)) return false;
    const QByteArray tag = file.read(10);
    if (tag.size() < 10) return false;
    const auto *h = reinterpret_cast<const uchar *>(tag.constData());
    start = 10 + (qint64(h[6]) << 21 | qint64(h[7]) << 14 | qint64(h[8]) << 7 | qint64(h[9]));
    if (h[5] & 0x10) start += 10;  // a footer follows the tag
  }
  if (!file.seek(start)) return false;
  const QByteArray frame = file.read(kSniffBytes);
  if (frame.size() < 4) return false;
  const int frameBytes = MpegFrameBytes(reinterpret_cast<const uchar *>(frame.constData()));
  if (frameBytes == 0) return false;
  // The tag sits after the side information, 4 + 9 to 4 + 32 bytes into the frame.
  const QByteArrayView body = QByteArrayView(frame).first(std::min<qsizetype>(frameBytes, 64));
  return body.indexOf("Xing") >= 0 || body.indexOf("Info") >= 0;
}

/// What the chunk headers of a RIFF or RF64 WAV say, read by ourselves: libsndfile
/// quietly shortens a data chunk that runs past the end of the file, and does not
/// report chunks it does not know.
struct WavLayout {
  bool auxi = false;          ///< the chunk SDR# and HDSDR write into their I/Q recordings
  qint64 dataBytes = -1;      ///< as the header states it; -1 for a live recording's placeholder
  qint64 dataOffset = -1;     ///< where the samples begin
  bool dataSizeZero = false;  ///< never set by its recorder; libsndfile then reads nothing
};

WavLayout ReadWavLayout(QFile &file, bool rf64) {
  WavLayout layout;
  qint64 ds64DataBytes = -1;
  qint64 position = 12;
  const qint64 fileBytes = file.size();
  // Enough for any real file; a hostile one cannot keep us walking.
  for (int chunk = 0; chunk < 256 && position + 8 <= fileBytes; ++chunk) {
    if (!file.seek(position)) break;
    const QByteArray header = file.read(8);
    if (header.size() < 8) break;
    const auto *h = reinterpret_cast<const uchar *>(header.constData());
    const QByteArrayView id = QByteArrayView(header).first(4);
    qint64 size = Le32(h + 4);
    if (id == "ds64" && rf64) {
      const QByteArray body = file.read(16);
      if (body.size() == 16)
        ds64DataBytes = qint64(Le64(reinterpret_cast<const uchar *>(body.constData()) + 8));
    } else if (id == "auxi") {
      layout.auxi = true;
    } else if (id == "data") {
      if (rf64 && size == 0xFFFFFFFF) size = ds64DataBytes;
      layout.dataOffset = position + 8;
      // Recorders write 0 or all ones before they know the length.
      layout.dataBytes = (size <= 0 || size == 0xFFFFFFFF) ? -1 : size;
      layout.dataSizeZero = size == 0;
      if (size < 0) break;
    }
    position += 8 + size + (size & 1);
  }
  return layout;
}

/// The file's name alone, for messages: the user knows which folder they chose.
QString NameOf(const QString &path) { return QFileInfo(path).fileName(); }

/// libsndfile's words for a failure, as a phrase to put in brackets.
QString Reason(const char *text) {
  QString reason = QString::fromUtf8(text).trimmed();
  if (reason.startsWith(QLatin1StringView("Error :")))
    reason = reason.mid(7).trimmed();
  else if (reason.startsWith(QLatin1StringView("Error:")))
    reason = reason.mid(6).trimmed();
  while (reason.endsWith(u'.')) reason.chop(1);
  // "Format not recognised" reads better in brackets as "format not recognised"; "MPEG"
  // and other abbreviations stay as they are.
  if (reason.size() >= 2 && reason[1].isLower()) reason[0] = reason[0].toLower();
  return reason;
}

QString IqRefusal(const QString &name, const QString &why) {
  return QStringLiteral(
             "%1 looks like an I/Q recording (%2); I/Q recordings are not supported yet — "
             "record the receiver's audio output instead")
      .arg(name, why);
}

QString Seconds(double seconds) { return QString::number(seconds, 'f', 1); }

QString FormatName(int format) {
  const int major = format & SF_FORMAT_TYPEMASK;
  const int subtype = format & SF_FORMAT_SUBMASK;
  switch (major) {
    case SF_FORMAT_OGG:
      if (subtype == SF_FORMAT_VORBIS) return QStringLiteral("Ogg Vorbis");
      if (subtype == SF_FORMAT_OPUS) return QStringLiteral("Ogg Opus");
      return QStringLiteral("Ogg");
    case SF_FORMAT_MPEG:
      if (subtype == SF_FORMAT_MPEG_LAYER_III) return QStringLiteral("MP3");
      return QStringLiteral("MPEG audio");
    default: break;
  }
  QString container;
  switch (major) {
    case SF_FORMAT_WAV: container = QStringLiteral("WAV"); break;
    case SF_FORMAT_RF64: container = QStringLiteral("RF64"); break;
    case SF_FORMAT_W64: container = QStringLiteral("W64"); break;
    case SF_FORMAT_FLAC: container = QStringLiteral("FLAC"); break;
    case SF_FORMAT_AIFF: container = QStringLiteral("AIFF"); break;
    case SF_FORMAT_AU: container = QStringLiteral("AU"); break;
    default: {
      SF_FORMAT_INFO described{};
      described.format = major;
      if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &described, sizeof described) == 0 &&
          described.name)
        container = QString::fromUtf8(described.name);
      else
        container = QStringLiteral("a recording");
    }
  }
  QString samples;
  switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: samples = QStringLiteral("8-bit"); break;
    case SF_FORMAT_PCM_16: samples = QStringLiteral("16-bit"); break;
    case SF_FORMAT_PCM_24: samples = QStringLiteral("24-bit"); break;
    case SF_FORMAT_PCM_32: samples = QStringLiteral("32-bit"); break;
    case SF_FORMAT_FLOAT: samples = QStringLiteral("32-bit float"); break;
    case SF_FORMAT_DOUBLE: samples = QStringLiteral("64-bit float"); break;
    case SF_FORMAT_ULAW: samples = QStringLiteral("µ-law"); break;
    case SF_FORMAT_ALAW: samples = QStringLiteral("A-law"); break;
    default: {
      SF_FORMAT_INFO described{};
      described.format = subtype;
      if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &described, sizeof described) == 0 &&
          described.name)
        samples = QString::fromUtf8(described.name);
    }
  }
  // FLAC holds integers only, so its bit depth needs no qualifier.
  const bool integer = subtype >= SF_FORMAT_PCM_S8 && subtype <= SF_FORMAT_PCM_U8;
  if (integer && major != SF_FORMAT_FLAC) samples += QStringLiteral(" integer");
  return samples.isEmpty() ? container : QStringLiteral("%1, %2").arg(container, samples);
}

/// Formats whose header states the length exactly, so that a file that ends sooner is
/// known to be cut short.
bool StatesExactLength(int format) {
  switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_RF64:
    case SF_FORMAT_W64:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_AIFF:
    case SF_FORMAT_AU:
    case SF_FORMAT_CAF:
    case SF_FORMAT_FLAC: return true;
    default: return false;
  }
}

/// Whether each frame of this sample format takes the same number of bytes, so that the
/// data chunk's size gives the frame count.
bool FixedBytesPerFrame(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: return true;
    default: return false;
  }
}

int BytesPerSample(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: return 1;
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    default: return 0;
  }
}

/// A date with a time of day from the file's date string, which is ISO 8601 where it is
/// anything machine-readable. Sets `stated` when it names its time zone.
std::optional<QDateTime> ParseDateString(const char *text, bool &zoneStated) {
  zoneStated = false;
  if (!text) return std::nullopt;
  QString value = QString::fromUtf8(text).trimmed();
  // A bare date ("2014-10-17") says nothing about when in the day the pass was.
  static const QRegularExpression kDateAndTime(
      QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}:\\d{2}"));
  if (!kDateAndTime.match(value).hasMatch()) return std::nullopt;
  value[10] = u'T';
  const QDateTime parsed = QDateTime::fromString(value, Qt::ISODate);
  if (!parsed.isValid()) return std::nullopt;
  if (parsed.timeSpec() == Qt::LocalTime) {
    // No zone given. Taken as UTC: logs of satellite passes are kept in UTC, and the
    // zone of the computer reading the file says nothing about where it was recorded.
    return QDateTime(parsed.date(), parsed.time(), Qt::UTC);
  }
  zoneStated = true;
  return parsed.toUTC();
}

/// The start from a Broadcast WAV 'bext' chunk: origination date "yyyy-mm-dd" and time
/// "hh:mm:ss", with any separators. The chunk names no zone; taken as UTC, as above.
std::optional<QDateTime> ParseBroadcastDate(SNDFILE *file) {
  SF_BROADCAST_INFO broadcast{};
  if (sf_command(file, SFC_GET_BROADCAST_INFO, &broadcast, sizeof broadcast) != SF_TRUE)
    return std::nullopt;
  const auto number = [](const char *digits, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
      if (digits[i] < '0' || digits[i] > '9') return -1;
      value = value * 10 + (digits[i] - '0');
    }
    return value;
  };
  const char *date = broadcast.origination_date;
  const char *time = broadcast.origination_time;
  const QDate day(number(date, 4), number(date + 5, 2), number(date + 8, 2));
  const QTime clock(number(time, 2), number(time + 3, 2), number(time + 6, 2));
  if (!day.isValid() || !clock.isValid()) return std::nullopt;
  return QDateTime(day, clock, Qt::UTC);
}

std::optional<QDateTime> StartFromMetadata(SNDFILE *file) {
  bool zoneStated = false;
  const std::optional<QDateTime> fromString =
      ParseDateString(sf_get_string(file, SF_STR_DATE), zoneStated);
  // A string with its zone is the surest; the 'bext' time is meant for machines; a
  // zone-less string last.
  if (fromString && zoneStated) return fromString;
  if (const auto fromBroadcast = ParseBroadcastDate(file)) return fromBroadcast;
  return fromString;
}

/// What the first seconds of a stereo recording say about its two channels.
struct ChannelComparison {
  double leftPower = 0;
  double rightPower = 0;
  double correlation = 0;  ///< normalised, at zero lag, after removing each channel's mean
};

ChannelComparison CompareChannels(std::span<const float> interleaved) {
  const std::size_t frames = interleaved.size() / 2;
  ChannelComparison result;
  if (frames == 0) return result;
  double meanLeft = 0;
  double meanRight = 0;
  for (std::size_t n = 0; n < frames; ++n) {
    meanLeft += interleaved[2 * n];
    meanRight += interleaved[2 * n + 1];
  }
  meanLeft /= double(frames);
  meanRight /= double(frames);
  double cross = 0;
  for (std::size_t n = 0; n < frames; ++n) {
    const double left = interleaved[2 * n] - meanLeft;
    const double right = interleaved[2 * n + 1] - meanRight;
    result.leftPower += left * left;
    result.rightPower += right * right;
    cross += left * right;
  }
  if (result.leftPower > 0 && result.rightPower > 0)
    result.correlation = cross / std::sqrt(result.leftPower * result.rightPower);
  result.leftPower /= double(frames);
  result.rightPower /= double(frames);
  return result;
}

/// Why two channels look like I and Q, or nothing when they look like one receiver's sound.
QString IqEvidence(const ChannelComparison &channels) {
  // Below about -90 dBFS a channel is silence, and silence says nothing.
  constexpr double kSilentPower = 1e-9;
  constexpr double kMaxPowerRatioDb = 10;
  constexpr double kMaxCorrelation = 0.3;
  if (channels.leftPower < kSilentPower || channels.rightPower < kSilentPower) return {};
  const double ratioDb = 10 * std::log10(channels.leftPower / channels.rightPower);
  if (std::abs(ratioDb) > kMaxPowerRatioDb || std::abs(channels.correlation) >= kMaxCorrelation)
    return {};
  return QStringLiteral(
             "its two channels are equally strong but unrelated, as in-phase and quadrature "
             "are: correlation %1")
      .arg(channels.correlation, 0, 'f', 2);
}

class SndfileRecording final : public AudioFile {
 public:
  SndfileRecording(SNDFILE *file, const SF_INFO &sfInfo, QString name)
      : m_file(file), m_channels(sfInfo.channels), m_name(std::move(name)) {
    m_info.sampleRateHz = sfInfo.samplerate;
    m_info.channels = sfInfo.channels;
    m_scratch.resize(std::size_t(kBlockFrames * m_channels));
  }
  ~SndfileRecording() override { sf_close(m_file); }

  AudioFileInfo &mutableInfo() { return m_info; }
  void expectFrames(qint64 frames, qint64 slack) {
    m_expectedFrames = frames;
    m_slackFrames = slack;
  }

  const AudioFileInfo &info() const override { return m_info; }
  QString error() const override { return m_error; }

  /// Reads the first frames ahead, to see that the file can be decoded at all and, for
  /// stereo, to judge whether it is I/Q; they are kept and handed out by read() first.
  /// Returns the frames as they were in the file.
  std::vector<float> readAhead(qint64 wanted) {
    std::vector<float> interleaved(std::size_t(wanted * m_channels));
    qint64 got = 0;
    while (got < wanted) {
      const qint64 n =
          readFrames(interleaved.data() + got * m_channels, std::min(kBlockFrames, wanted - got));
      if (n <= 0) break;
      got += n;
    }
    interleaved.resize(std::size_t(got * m_channels));
    m_pending.resize(std::size_t(got));
    toMono(interleaved.data(), got, m_pending.data());
    return interleaved;
  }

  qint64 read(std::span<float> out) override {
    qint64 delivered = 0;
    const auto wanted = qint64(out.size());
    if (m_pendingAt < m_pending.size()) {
      const auto count = std::min<qint64>(wanted, qint64(m_pending.size() - m_pendingAt));
      std::copy_n(m_pending.begin() + qint64(m_pendingAt), count, out.begin());
      m_pendingAt += std::size_t(count);
      delivered = count;
      if (m_pendingAt == m_pending.size()) {
        m_pending = {};
        m_pendingAt = 0;
      }
    }
    while (delivered < wanted && !m_ended) {
      const qint64 asked = std::min(kBlockFrames, wanted - delivered);
      float *target = m_channels == 1 ? out.data() + delivered : m_scratch.data();
      const qint64 n = readFrames(target, asked);
      if (n <= 0) break;
      toMono(target, n, out.data() + delivered);
      delivered += n;
    }
    if (delivered == 0 && !m_error.isEmpty()) return -1;
    return delivered;
  }

 private:
  /// Interleaved frames from libsndfile; at the end, judges whether it came too soon.
  qint64 readFrames(float *interleaved, qint64 frames) {
    if (m_ended) return 0;
    const sf_count_t got = sf_readf_float(m_file, interleaved, frames);
    if (got > 0) m_framesRead += got;
    const int failure = sf_error(m_file);
    if (failure != SF_ERR_NO_ERROR) {
      fail(Reason(sf_strerror(m_file)));
    } else if (got <= 0) {
      m_ended = true;
      if (m_expectedFrames > 0 && m_framesRead + m_slackFrames < m_expectedFrames) fail({});
    }
    return std::max<sf_count_t>(got, 0);
  }

  void fail(const QString &reason) {
    m_ended = true;
    if (!m_error.isEmpty()) return;
    m_error = QStringLiteral("%1 is damaged or cut short after %2 s")
                  .arg(m_name, Seconds(double(m_framesRead) / m_info.sampleRateHz));
    if (!reason.isEmpty()) m_error += QStringLiteral(" (%1)").arg(reason);
  }

  /// Mixes interleaved frames to mono in -1..1; `out` may be `interleaved` for mono.
  void toMono(const float *interleaved, qint64 frames, float *out) const {
    const auto clean = [](float value) {
      // Float files may hold values beyond full scale, or worse.
      return std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
    };
    if (m_channels == 1) {
      for (qint64 n = 0; n < frames; ++n) out[n] = clean(interleaved[n]);
    } else {
      for (qint64 n = 0; n < frames; ++n)
        out[n] = clean(0.5f * (interleaved[2 * n] + interleaved[2 * n + 1]));
    }
  }

  SNDFILE *m_file;
  int m_channels;
  QString m_name;
  AudioFileInfo m_info;
  QString m_error;
  qint64 m_expectedFrames = -1;  ///< the length the header states; -1 where it does not
  qint64 m_slackFrames = 0;
  qint64 m_framesRead = 0;
  bool m_ended = false;
  std::vector<float> m_scratch;  ///< one block of interleaved stereo
  std::vector<float> m_pending;  ///< mono samples read ahead, not yet handed out
  std::size_t m_pendingAt = 0;
};

}  // namespace

bool LooksLikeRecording(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  return Sniff(file.read(kSniffBytes)) != Container::Unknown;
}

std::unique_ptr<AudioFile> AudioFile::open(const QString &path, QString &error) {
  const QString name = NameOf(path);
  const QFileInfo fileInfo(path);
  if (!fileInfo.exists()) {
    error = QStringLiteral("cannot read %1: no such file").arg(name);
    return nullptr;
  }
  if (fileInfo.isDir()) {
    error = QStringLiteral("cannot read %1: it is a folder").arg(name);
    return nullptr;
  }
  QFile raw(path);
  if (!raw.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("cannot read %1: %2").arg(name, raw.errorString());
    return nullptr;
  }
  if (raw.size() == 0) {
    error = QStringLiteral("%1 is empty").arg(name);
    return nullptr;
  }
  const Container container = Sniff(raw.read(kSniffBytes));
  WavLayout layout;
  if (container == Container::Riff || container == Container::Rf64)
    layout = ReadWavLayout(raw, container == Container::Rf64);
  const bool unfinishedWav = layout.dataSizeZero && raw.size() > layout.dataOffset;
  const bool mpegStatesLength = (container == Container::Mpeg || container == Container::Id3) &&
                                MpegStatesLength(raw, container);
  raw.close();

  SF_INFO sfInfo{};
  SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &sfInfo);
  if (!file) {
    const QString reason = Reason(sf_strerror(nullptr));
    error = container == Container::Unknown
                ? QStringLiteral("%1 is not a recording libsndfile can read (%2)").arg(name, reason)
                : QStringLiteral("%1 looks like a recording, but libsndfile cannot read it (%2)")
                      .arg(name, reason);
    return nullptr;
  }
  const int major = sfInfo.format & SF_FORMAT_TYPEMASK;
  // libsndfile's MPEG decoder searches the whole file for something to play, and finds
  // it in text and noise too; an MP3 starts with a tag or a frame.
  if (major == SF_FORMAT_MPEG && container != Container::Mpeg && container != Container::Id3) {
    sf_close(file);
    error = QStringLiteral("%1 is not a recording libsndfile can read (no MP3 frame at its start)")
                .arg(name);
    return nullptr;
  }
  auto recording = std::make_unique<SndfileRecording>(file, sfInfo, name);
  AudioFileInfo &info = recording->mutableInfo();

  if (sfInfo.samplerate > kMaxAudioRateHz) {
    error = IqRefusal(name, QStringLiteral("its sample rate, %1 kHz, is above any sound card's")
                                .arg(sfInfo.samplerate / 1000.0));
    return nullptr;
  }
  if (layout.auxi) {
    error = IqRefusal(name, QStringLiteral("it has the 'auxi' chunk that SDR programs write"));
    return nullptr;
  }
  if (sfInfo.samplerate < kMinAudioRateHz) {
    error = QStringLiteral("%1 has a sample rate of %2 kHz; recordings need at least %3 kHz")
                .arg(name)
                .arg(sfInfo.samplerate / 1000.0)
                .arg(kMinAudioRateHz / 1000);
    return nullptr;
  }
  if (sfInfo.channels > 2) {
    error = QStringLiteral("%1 has %2 channels; a receiver's audio has one or two")
                .arg(name)
                .arg(sfInfo.channels);
    return nullptr;
  }

  // SF_COUNT_MAX: libsndfile does not know; an MP3 without a length frame: it guesses.
  const bool lengthKnown = sfInfo.frames >= 0 && sfInfo.frames < SF_COUNT_MAX &&
                           (major != SF_FORMAT_MPEG || mpegStatesLength);
  info.frames = lengthKnown ? qint64(sfInfo.frames) : -1;
  qint64 expectedFrames = info.frames;
  if (layout.dataBytes > 0 && FixedBytesPerFrame(sfInfo.format)) {
    const qint64 stated = layout.dataBytes / (BytesPerSample(sfInfo.format) * sfInfo.channels);
    expectedFrames = std::max(expectedFrames, stated);
  }
  if (lengthKnown && info.frames == 0) {
    if (expectedFrames > 0)
      error = QStringLiteral("%1 is damaged or cut short after its header").arg(name);
    else if (unfinishedWav)
      error = QStringLiteral(
                  "%1 was not finished by its recorder: its header says it holds no sound, "
                  "but more follows")
                  .arg(name);
    else
      error = QStringLiteral("%1 holds no sound").arg(name);
    return nullptr;
  }
  if (lengthKnown || expectedFrames > 0)
    recording->expectFrames(expectedFrames,
                            StatesExactLength(sfInfo.format) ? 0 : kLossySlackFrames);

  info.formatName = FormatName(sfInfo.format);
  info.startUtc = StartFromMetadata(file);

  const std::vector<float> ahead = recording->readAhead(
      sfInfo.channels == 2 ? qint64(kIqProbeSeconds * sfInfo.samplerate) : kBlockFrames);
  // A file of which not one block can be decoded is better refused at once.
  if (ahead.empty() && !recording->error().isEmpty()) {
    error = recording->error();
    return nullptr;
  }
  if (sfInfo.channels == 2) {
    const QString evidence = IqEvidence(CompareChannels(ahead));
    if (!evidence.isEmpty()) {
      error = IqRefusal(name, evidence);
      return nullptr;
    }
  }
  return recording;
}

}  // namespace varnock::audio
