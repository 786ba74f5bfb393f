// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/input/recordingreader.h"

#include "audio/input/containerprobe.h"
#include "audio/input/damagereport.h"
#include "audio/input/ffmpegstream.h"
#include "audio/input/oggend.h"
#include "audio/input/recordingname.h"
#include "audio/input/recordingstart.h"
#include "audio/input/stereomix.h"
#include "audio/input/wavheader.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <deque>

namespace varnock::audio::input {

namespace {

// A sound card records at up to 192 kHz; anything faster comes from an SDR.
constexpr int MaxAudioRateHz = 192000;
// The slowest rate recorders offer; the receiver's passband, up to 2.5 kHz, needs it.
constexpr int MinAudioRateHz = 8000;
// Lossy codecs trim their start and end padding by what the stream says; allow them a
// few of their frames of difference from the stated length before calling a file short.
constexpr qint64 LengthSlackFrames = 4096;
// A float recording may hold sound beyond full scale (a pass recorded hot, a codec's
// overshoot), and it is read as it was recorded: clipping it would spoil the sound. Only
// values beyond any recording's reach, 60 dB over full scale, are held there, so that no
// power the decoder sums from them can overflow.
constexpr float LoudestSample = 1000;

QString IqRefusal(const QString &name, const QString &why) {
  return QStringLiteral(
             "%1 looks like an I/Q recording (%2); I/Q recordings are not supported yet — "
             "record the receiver's audio output instead")
      .arg(name, why);
}

/// What is handed out next: silence where sound was lost, or decoded frames.
struct Segment {
  qint64 silentFrames = 0;
  std::vector<float> interleaved;  ///< when not silence
};

}  // namespace

struct RecordingReader::Reader {
  Reader(std::unique_ptr<ByteSource> source, const QString &name)
      : name(name), oggEnd(OggEndOf(*source)), stream(std::move(source), name) {}

  QString name;
  OggEnd oggEnd;  // looked at before the stream reads a byte
  FfmpegStream stream;
  RecordingInfo info;
  std::optional<SoundTimeline> timeline;  // once the rate is known
  std::optional<StereoMix> stereo;

  std::deque<Segment> queue;
  std::size_t segmentAt = 0;  ///< frames of queue.front() already handed out

  qint64 nonFinite = 0;
  double firstNonFiniteSeconds = 0;

  /// Fills `info` from the stream; a refusal where it is no receiver's sound.
  QString describe() {
    const int rateHz = stream.rateHz();
    info.sampleRateHz = rateHz;
    info.channels = stream.channels();
    info.formatName = stream.formatName();
    info.startUtc = RecordingStart([this](const char *key) { return stream.tag(key); });
    info.startFrom =
        info.startUtc ? RecordingInfo::StartFrom::Tags : RecordingInfo::StartFrom::Nowhere;
    // What the recording holds of its own comes first; the name is the recorder's word.
    if (!info.startUtc) {
      info.startUtc = ReadRecordingName(name).startUtc;
      if (info.startUtc) info.startFrom = RecordingInfo::StartFrom::Name;
    }
    if (ReadWavHeader(stream.head()).auxi)
      return IqRefusal(name, QStringLiteral("it has the 'auxi' chunk that SDR programs write"));
    if (rateHz > MaxAudioRateHz)
      return IqRefusal(name, QStringLiteral("its sample rate, %1 kHz, is above any sound card's")
                                 .arg(rateHz / 1000.0));
    if (rateHz < MinAudioRateHz)
      return QStringLiteral("%1 has a sample rate of %2 kHz; recordings need at least %3 kHz")
          .arg(name)
          .arg(rateHz / 1000.0)
          .arg(MinAudioRateHz / 1000);
    if (info.channels < 1 || info.channels > 2)
      return QStringLiteral("%1 has %2 channels; a receiver's audio has one or two")
          .arg(name)
          .arg(info.channels);
    info.frames = stream.statedFrames();
    timeline.emplace(info.sampleRateHz);
    if (const auto start = stream.startSeconds()) timeline->setStreamStart(*start);
    if (info.channels == 2) stereo.emplace(info.sampleRateHz);
    return {};
  }

  /// Decodes until one more segment is queued; false at the end of the recording.
  bool decodeMore() {
    while (const std::optional<DecodedFrame> decoded = stream.next(*timeline)) {
      if (take(*decoded)) return true;
    }
    return false;
  }

  /// Queues a decoded frame where its timestamp puts it; false when nothing of it is kept.
  bool take(const DecodedFrame &decoded) {
    const SoundTimeline::Placement placed = timeline->place(decoded.stampSeconds, decoded.frames);
    if (placed.silentFrames > 0) {
      queue.push_back({placed.silentFrames, {}});
      if (stereo) stereo->observeSilence(placed.silentFrames);
    }
    const qint64 count = decoded.frames - placed.skippedFrames;
    if (count <= 0) return false;
    const auto channels = std::size_t(info.channels);
    Segment segment;
    segment.interleaved.resize(std::size_t(count) * channels);
    float *out = segment.interleaved.data();
    const std::span<const float> kept =
        decoded.interleaved.subspan(std::size_t(placed.skippedFrames) * channels);
    for (std::size_t at = 0; at < kept.size(); ++at) {
      const float value = kept[at];
      if (!std::isfinite(value)) {
        // A dropout, not evidence: as silence it can neither key a dit nor hide one.
        if (nonFinite++ == 0)
          firstNonFiniteSeconds =
              double(placed.firstFrame + qint64(at / channels)) / info.sampleRateHz;
        *out++ = 0;
      } else {
        *out++ = std::clamp(value, -LoudestSample, LoudestSample);
      }
    }
    if (stereo) stereo->observe(segment.interleaved);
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
    }
    if (sound == 0) {
      if (!stream.readError().isEmpty())
        return QStringLiteral("cannot read %1: %2").arg(name, stream.readError());
      if (info.frames > 0 && !stream.stopped())
        return QStringLiteral("%1 is cut short after its header").arg(name);
      if (!timeline->lost().empty() || timeline->lastWasDamage())
        return QStringLiteral("%1 is a recording (%2), but none of its sound can be decoded")
            .arg(name, info.formatName);
      if (stream.stopped()) return QStringLiteral("%1 was stopped before any sound came").arg(name);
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
      // A stereo frame is mixed once the choice of channel for its stretch is made, which
      // needs the sound that follows it.
      const qint64 decided = stereo ? decideStereo() : wanted - delivered;
      Segment &segment = queue.front();
      qint64 count = 0;
      if (segment.interleaved.empty()) {
        count = std::min(wanted - delivered, segment.silentFrames - qint64(segmentAt));
        std::fill_n(out.begin() + delivered, count, 0.0f);
        if (stereo) stereo->skip(count);
      } else {
        const qint64 frames = qint64(segment.interleaved.size()) / info.channels;
        count = std::min({wanted - delivered, frames - qint64(segmentAt), decided});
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
    if (delivered == 0 && !stream.readError().isEmpty()) return -1;
    return delivered;
  }

  /// Decodes until the next stereo frame to be mixed is decided; how many frames from
  /// there on are.
  qint64 decideStereo() {
    while (stereo->framesDecided() <= stereo->framesMixed()) {
      if (!decodeMore()) {
        stereo->finish();
        break;
      }
    }
    return std::max<qint64>(1, stereo->framesDecided() - stereo->framesMixed());
  }

  /// Everything that kept the recording from being read whole so far.
  QString problems() const {
    const bool ended = stream.drained() && !stream.stopped();
    // A packet read short at the end is a cut where the header stated the length; a
    // recorder that never wrote its length leaves the same short packet, whole.
    // A WAV's header says which; elsewhere only a file's end is sure to be its end.
    const bool lengthStated =
        stream.isWav() ? StatesItsLength(ReadWavHeader(stream.head())) : stream.seekable();
    const bool cutAtDamage = ended && timeline->endsInDamage(lengthStated);
    const qint64 framesRead = timeline->framesKept();
    const bool shortOfItsLength = ended && stream.seekable() && info.frames > 0 &&
                                  framesRead + LengthSlackFrames < info.frames;
    ReadDamage damage;
    damage.name = name;
    damage.rateHz = info.sampleRateHz;
    damage.framesRead = framesRead;
    damage.framesStated = info.frames;
    damage.readError = stream.readError();
    damage.damaged = timeline->damage(cutAtDamage);
    // An Ogg file states its length only in its last page: cut between pages, it reads
    // as a shorter recording, whole, unless its end is looked at.
    const bool oggCut = ended && oggEnd == OggEnd::Cut;
    damage.cut = cutAtDamage || shortOfItsLength || oggCut;
    damage.notNumbers = nonFinite;
    damage.firstNotNumberSeconds = firstNonFiniteSeconds;
    return DescribeDamage(damage);
  }
};

RecordingReader::RecordingReader(std::unique_ptr<Reader> reader) : m_reader(std::move(reader)) {}
RecordingReader::~RecordingReader() = default;

std::unique_ptr<RecordingReader> RecordingReader::open(const QString &path, QString &error,
                                                       const StopRequest &stop) {
  const QString name = QFileInfo(path).fileName();
  std::unique_ptr<ByteSource> source = OpenByteSource(path, name, stop, error);
  if (!source) return nullptr;
  return open(std::move(source), name, error);
}

std::unique_ptr<RecordingReader> RecordingReader::open(std::unique_ptr<ByteSource> source,
                                                       const QString &name, QString &error) {
  QuietFfmpeg();
  auto reader = std::make_unique<Reader>(std::move(source), name);
  error = reader->stream.open();
  if (error.isEmpty()) error = reader->describe();
  if (error.isEmpty()) error = reader->readAhead();
  if (!error.isEmpty()) return nullptr;
  return std::unique_ptr<RecordingReader>(new RecordingReader(std::move(reader)));
}

const RecordingInfo &RecordingReader::info() const { return m_reader->info; }

qint64 RecordingReader::read(std::span<float> out) { return m_reader->read(out); }

const std::vector<LostSound> &RecordingReader::lostSound() const {
  return m_reader->timeline->lost();
}

QString RecordingReader::error() const { return m_reader->problems(); }

}  // namespace varnock::audio::input
