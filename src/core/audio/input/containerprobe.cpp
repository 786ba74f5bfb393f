// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/input/containerprobe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <mutex>

namespace varnock::audio::input {

namespace {

// The file name endings of recordings, for files too damaged to say so themselves.
constexpr const char *RecordingSuffixes[] = {
    "wav",  "wave", "rf64", "bwf", "w64", "flac", "ogg",  "oga", "opus", "mp3", "aif", "aiff",
    "aifc", "au",   "snd",  "caf", "m4a", "mka",  "webm", "aac", "wv",   "ape", "amr", "tta"};

// Compares what follows the last dot, in lower case, so "PASS.WAV" matches and "pass.wav.part"
// does not. New table entries must be lower case without the dot.
bool HasRecordingSuffix(const QString &path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  return std::any_of(std::begin(RecordingSuffixes), std::end(RecordingSuffixes),
                     [&](const char *ending) { return suffix == QLatin1StringView(ending); });
}

// `format` must not be null. The codec matters only for Ogg and MPEG audio, where one demuxer
// serves several kinds; a demuxer not listed here gets FFmpeg's long name, or its short one where
// it has none.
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
  // FFmpeg's mp3 demuxer also takes the older MPEG layers, so only the codec tells whether the
  // name MP3 is right.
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
  // The two byte orders of a sample format share one name, as the difference means nothing to a
  // listener.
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
      // A depth of 0 means the stream did not give one; the empty string makes FormatName say just
      // "FLAC".
      return parameters.bits_per_raw_sample > 0
                 ? QStringLiteral("%1-bit").arg(parameters.bits_per_raw_sample)
                 : QString();
    default: {
      // The descriptor is null for a codec id FFmpeg does not know, and then the container is
      // named alone.
      const AVCodecDescriptor *descriptor = avcodec_descriptor_get(parameters.codec_id);
      return descriptor && descriptor->long_name ? QString::fromUtf8(descriptor->long_name)
                                                 : QString();
    }
  }
}

}  // namespace

// The log level is global to the process, so setting it once is enough, and call_once lets several
// threads come here at the same time.
void QuietFfmpeg() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

const AVInputFormat *ProbeHead(const QByteArray &head, int &score) {
  QByteArray padded = head;
  // FFmpeg's probes may read past the end of the data and require this many zero bytes there. They
  // go on a copy, and buf_size below still counts only the real bytes.
  padded.append(AVPROBE_PADDING_SIZE, '\0');
  AVProbeData probe{};
  probe.filename = "";
  probe.buf = reinterpret_cast<unsigned char *>(padded.data());
  probe.buf_size = int(head.size());
  score = 0;
  // The 1 says the input is already open, which rules out formats that work without a file. The
  // result belongs to FFmpeg and must not be freed; it can be null, so callers check it as well as
  // the score.
  return av_probe_input_format3(&probe, 1, &score);
}

bool IsAudioContainer(const AVInputFormat *format) {
  if (!format) return false;
  // One demuxer can carry several names, as in "matroska,webm", so both lists are split and one
  // name in common is enough. Whole names are compared, not parts of them.
  const QStringList names = QString::fromLatin1(format->name).split(u',');
  const QStringList wanted = QString::fromLatin1(AudioContainers).split(u',');
  return std::any_of(names.begin(), names.end(),
                     [&](const QString &name) { return wanted.contains(name); });
}

QString DescribeHead(const QByteArray &head) {
  if (head.isEmpty()) return QStringLiteral("is empty");
  // Text is anything without control bytes other than line ends and tabs; bytes from 0x80 up pass,
  // so UTF-8 counts. Without the cast they would be negative where char is signed, and taken for
  // control bytes.
  const bool text = std::none_of(head.begin(), head.end(), [](char c) {
    const auto byte = uchar(c);
    return byte < 0x20 && byte != '\n' && byte != '\r' && byte != '\t';
  });
  // Decided before the probe, so a playlist or subtitle file is called text, not by a format name.
  if (text) return QStringLiteral("holds text");
  int score = 0;
  const AVInputFormat *format = ProbeHead(head, score);
  // With FFmpeg's maximum of 100, a guess below 25 is too weak to name to the user.
  if (format && score >= AVPROBE_SCORE_MAX / 4 && !IsAudioContainer(format) && format->long_name)
    return QStringLiteral("is %1").arg(QString::fromUtf8(format->long_name));
  return QStringLiteral("is in no sound format Varnock reads");
}

QString FormatName(const AVInputFormat *format, const AVCodecParameters &parameters) {
  const QString container = ContainerName(format, parameters.codec_id);
  // The codec is in the name already where a container holds one kind.
  const bool named = container.startsWith(QLatin1StringView("Ogg ")) || container == u"MP3" ||
                     container == u"MPEG audio";
  // The trailing space in "Ogg " above matters: "Ogg Vorbis" stands alone, while plain "Ogg" still
  // gets its codec's name after a comma.
  const QString samples = named ? QString() : SampleName(parameters);
  return samples.isEmpty() ? container : QStringLiteral("%1, %2").arg(container, samples);
}

bool LooksLikeRecording(const QString &path) {
  struct stat status {};
  // stat follows links, so a link to a regular file passes. This has to come before the open
  // below, which on a FIFO could wait for a writer; it also refuses a folder named "x.wav".
  if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
    return false;
  // A matching name settles it without opening the file, so a damaged or unreadable recording
  // still counts as one.
  if (HasRecordingSuffix(path)) return true;
  QuietFfmpeg();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  int score = 0;
  const AVInputFormat *format = ProbeHead(file.read(HeadBytes), score);
  return IsAudioContainer(format) && score >= AVPROBE_SCORE_MAX / 4;
}

}  // namespace varnock::audio::input
