// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/iq/iqrecording.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace varnock::audio::iq {

namespace {

/// Times in metadata are often to the millisecond: segments closer than this follow on.
constexpr double ContiguousSeconds = 0.002;
/// A longer pause is no pause within one pass.
constexpr double LongestPauseSeconds = 6 * 3600;
/// Bytes read at once: a few tens of milliseconds of the fastest recordings.
constexpr qint64 ReadBytes = 1 << 20;

QString SecondsText(double seconds) {
  return QString::number(seconds, 'f', 1) + QStringLiteral(" s");
}

}  // namespace

// Six significant digits without trailing zeros: 11,025 Hz gives "11.025 kHz", 1,000,000 Hz gives
// "1 MHz".
QString RateText(double rateHz) {
  if (rateHz >= 1e6) return QString::number(rateHz / 1e6, 'g', 6) + QStringLiteral(" MHz");
  return QString::number(rateHz / 1e3, 'g', 6) + QStringLiteral(" kHz");
}

// Holds the plan and the place in it. arrange() runs once, before the first read, and lays the
// segments and pauses out on one line of samples; read() then walks that line through
// nextSegment() and moveTo().
struct IqRecording::Reader {
  std::unique_ptr<input::ByteSource> source;
  IqLayout layout;
  QString name;
  IqInfo info;
  // Start and length of each pause in seconds, counted on the sound's own time with earlier pauses
  // included.
  std::vector<input::LostSound> pauses;
  std::vector<qint64> pauseFrames;   ///< before each segment
  std::vector<qint64> firstFrames;   ///< where each segment's samples begin, pauses counted
  std::size_t readableSegments = 0;  ///< those before any whose time runs backwards
  QString timeProblem;

  // Together with `pauseLeft` and `framesLeft` the place on the line: the pause is given out
  // first, then the segment's samples.
  std::size_t segment = 0;
  qint64 pauseLeft = 0;
  qint64 framesLeft = -1;  ///< in the segment; -1: to the end of the bytes
  // Lets the first nextSegment() take segment 0 instead of stepping past it.
  bool started = false;
  qint64 position = 0;  ///< byte position in the source
  std::vector<char> bytes;
  qint64 carried = 0;  ///< bytes of a partial sample kept from the last read
  qint64 framesDone = 0;
  qint64 bytesRead = 0;  ///< of samples
  qint64 notNumbers = 0;
  double firstNotNumberSeconds = 0;
  bool partialEnd = false;
  bool cut = false;
  QString readError;
  bool ended = false;

  // Returns why the layout cannot be read, or an empty text. `frameAt` is the sample the next
  // segment or pause begins at. A time that does not fit is no error here: the segments before it
  // stay readable.
  QString arrange() {
    const qint64 size = source->size();
    const int sampleBytes = layout.format.sampleBytes();
    readableSegments = layout.segments.size();
    qint64 frameAt = 0;
    for (std::size_t s = 0; s < layout.segments.size(); ++s) {
      IqSegment &segment = layout.segments[s];
      // A negative size means that it is not known, and nothing can be checked. An offset equal to
      // the size is allowed and gives a segment without samples.
      if (size >= 0 && segment.byteOffset > size) {
        return QStringLiteral(
                   "%1 is cut short: its samples should begin at byte %2, but it "
                   "holds %3")
            .arg(name)
            .arg(segment.byteOffset)
            .arg(size);
      }
      const bool last = s + 1 == layout.segments.size();
      // A segment without a count runs up to the next one's first byte: offsets 0 and 400,000 with
      // 4-byte samples give 100,000.
      if (segment.frames < 0 && !last)
        segment.frames = (layout.segments[s + 1].byteOffset - segment.byteOffset) / sampleBytes;
      qint64 pause = 0;
      // A pause can be told only where both starts and the earlier length are known; otherwise the
      // segment follows on directly.
      if (s > 0 && segment.startUtc && layout.segments[s - 1].startUtc &&
          layout.segments[s - 1].frames >= 0) {
        const IqSegment &before = layout.segments[s - 1];
        // Where the segment before ends by its own start and length. If it starts at 10:00:00 with
        // 500,000 samples at 250 kHz, it ends at 10:00:02; a next start at 10:00:05 leaves a gap
        // of 3 s, a pause of 750,000 samples.
        const double expected = double(before.startUtc->toMSecsSinceEpoch()) / 1000 +
                                double(before.frames) / layout.rateHz;
        const double gap = double(segment.startUtc->toMSecsSinceEpoch()) / 1000 - expected;
        if (gap < -ContiguousSeconds || gap > LongestPauseSeconds) {
          timeProblem = gap < 0 ? QStringLiteral(
                                      "its part %1 begins %2 before the part before it ends; "
                                      "read up to there")
                                      .arg(s + 1)
                                      .arg(SecondsText(-gap))
                                : QStringLiteral(
                                      "its part %1 begins %2 h after the part before it; read "
                                      "up to there")
                                      .arg(s + 1)
                                      .arg(gap / 3600, 0, 'f', 1);
          // Since `s` is at least 1 here, the first segment always remains. Leaving the loop also
          // keeps the total in `info.frames` to what will be read.
          readableSegments = s;
          break;
        }
        if (gap > ContiguousSeconds) {
          pause = std::llround(gap * layout.rateHz);
          // Noted before `frameAt` moves on, so the pause starts where the earlier samples end.
          pauses.push_back({double(frameAt) / layout.rateHz, double(pause) / layout.rateHz});
        }
      }
      pauseFrames.push_back(pause);
      frameAt += pause;
      firstFrames.push_back(frameAt);
      if (segment.frames < 0) {
        // The total stays unknown, but this segment's place is already stored above, so reading it
        // and finding its centre still work.
        if (size < 0) {
          frameAt = -1;
          break;
        }
        // With 1,000,010 bytes, 8 of them trailing, and 4-byte samples, 1,000,002 bytes remain:
        // 250,000 samples and a partial one. The lower bound of 0 holds where the trailing bytes
        // reach back over the segment's start.
        const qint64 bytes = std::max<qint64>(0, size - segment.byteOffset - layout.trailingBytes);
        segment.frames = bytes / sampleBytes;
        if (bytes % sampleBytes != 0) layout.endsInPartialSample = true;
      }
      frameAt += segment.frames;
    }
    info.rateHz = layout.rateHz;
    info.frames = frameAt;
    info.centreHz = layout.segments.front().centreHz;
    info.startUtc = layout.segments.front().startUtc;
    // Without a start there is nothing the name could have given.
    info.startFromName = layout.startFromName && info.startUtc;
    info.formatName = QStringLiteral("%1 %2, %3")
                          .arg(layout.formName, layout.format.name(), RateText(layout.rateHz));
    return {};
  }

  /// Moves to the byte offset of the segment to read next.
  bool moveTo(qint64 offset) {
    // Segments that follow each other in the bytes need no move, which is what lets a pipe deliver
    // them.
    if (offset == position) return true;
    if (source->seekable()) {
      if (!source->seek(offset)) {
        readError = QStringLiteral("cannot move to byte %1").arg(offset);
        return false;
      }
      position = offset;
      return true;
    }
    // A pipe is read on to the offset; what lies behind cannot be had again.
    if (offset < position) {
      readError = QStringLiteral(
          "its parts are not in the order of its bytes, which a pipe "
          "cannot read");
      return false;
    }
    // What is skipped is read in pieces of at most 1 MiB and thrown away.
    std::vector<char> skip(std::size_t(std::min<qint64>(offset - position, ReadBytes)));
    while (position < offset) {
      const qint64 count =
          source->read(skip.data(), std::min<qint64>(offset - position, qint64(skip.size())));
      if (count <= 0) {
        if (count < 0) readError = source->errorString();
        return false;
      }
      position += count;
    }
    return true;
  }

  /// Starts the next segment; false at the end.
  bool nextSegment() {
    if (started) ++segment;
    started = true;
    if (segment >= readableSegments) return false;
    // Bytes left of a partial sample belong to the old segment and must not be joined to the new
    // one's.
    carried = 0;
    if (!moveTo(layout.segments[segment].byteOffset)) return false;
    pauseLeft = pauseFrames[segment];
    framesLeft = layout.segments[segment].frames;
    return true;
  }

  // Goes on until `out` is full, across pauses and segments, so fewer samples than asked for mean
  // the end or an error. Once `ended` is set each call gives 0.
  qint64 read(std::span<std::complex<float>> out) {
    if (ended) return 0;
    if (!started && !nextSegment()) {
      ended = true;
      return 0;
    }
    qint64 done = 0;
    const auto wanted = qint64(out.size());
    const int sampleBytes = layout.format.sampleBytes();
    while (done < wanted) {
      // A pause longer than `out` goes on in the next call.
      if (pauseLeft > 0) {
        const qint64 count = std::min(pauseLeft, wanted - done);
        std::fill_n(out.begin() + done, count, std::complex<float>());
        pauseLeft -= count;
        done += count;
        continue;
      }
      // A segment of unknown length stays at -1, never comes here and ends only with the bytes.
      // After a step the loop starts anew, since the next segment may open with a pause or be
      // empty.
      if (framesLeft == 0) {
        if (!nextSegment()) {
          ended = true;
          break;
        }
        continue;
      }
      qint64 frames = wanted - done;
      if (framesLeft > 0) frames = std::min(frames, framesLeft);
      frames = std::min(frames, ReadBytes / sampleBytes);
      // The carried bytes already lie at the front of `bytes`, and resizing keeps them. They are
      // fewer than one sample and at least one sample is asked for, so this is never 0, and a
      // count of 0 really means the end.
      const qint64 want = frames * sampleBytes - carried;
      bytes.resize(std::size_t(frames * sampleBytes));
      const qint64 count = source->read(bytes.data() + carried, want);
      if (count < 0) {
        readError = source->errorString();
        ended = true;
        break;
      }
      if (count == 0) {
        // The bytes ended before the segment did: a cut, or a partial sample.
        if (carried > 0) partialEnd = true;
        // A read stopped on request is no cut, nor is the end of a segment whose length was not
        // known.
        if (framesLeft > 0 && !source->stopped()) cut = true;
        ended = true;
        break;
      }
      position += count;
      bytesRead += count;
      // A source may give bytes that end within a sample: 10 bytes of 4-byte samples are 2 whole
      // ones, and the 2 bytes over move to the front for the next read. If no sample is whole yet,
      // the loop reads on.
      const qint64 have = carried + count;
      const qint64 whole = have / sampleBytes;
      const std::span<std::complex<float>> into =
          out.subspan(std::size_t(done), std::size_t(whole));
      const qint64 bad =
          DecodeSamples(layout.format, {bytes.data(), std::size_t(whole * sampleBytes)}, into);
      // The time is that of the first sample in the block just decoded. `framesDone` grows only
      // when the call ends, so `done` is added.
      if (bad > 0 && notNumbers == 0)
        firstNotNumberSeconds = double(framesDone + done) / layout.rateHz;
      notNumbers += bad;
      carried = have - whole * sampleBytes;
      if (carried > 0) std::copy_n(bytes.data() + whole * sampleBytes, carried, bytes.data());
      done += whole;
      if (framesLeft > 0) framesLeft -= whole;
    }
    framesDone += done;
    // An error after some samples gives those now and 0 at the next call; -1 comes only where the
    // failing call had nothing to give. The reason stays in problems() either way.
    if (done == 0 && !readError.isEmpty()) return -1;
    return done;
  }

  // Can be asked at any time, as it only puts the state so far into words; several troubles are
  // joined by semicolons.
  QString problems() const {
    QStringList parts;
    if (!readError.isEmpty())
      parts << QStringLiteral("cannot be read after %1: %2")
                   .arg(SecondsText(double(framesDone) / layout.rateHz), readError);
    if (cut) {
      parts << QStringLiteral("is cut short after %1")
                   .arg(SecondsText(double(framesDone) / layout.rateHz));
    }
    // The layout's own knowledge of a partial sample is told only when reading has ended, and both
    // signs give one message.
    if (partialEnd || (ended && layout.endsInPartialSample))
      parts << QStringLiteral("ends in the middle of a sample");
    if (notNumbers > 0) {
      parts << QStringLiteral(
                   "holds %1 samples that are not numbers, the first at %2, read as silence")
                   .arg(notNumbers)
                   .arg(SecondsText(firstNotNumberSeconds));
    }
    // Held back until the end, because the samples before that part are good and are still being
    // read.
    if (!timeProblem.isEmpty() && ended) parts << timeProblem;
    if (parts.isEmpty()) return {};
    return name + u' ' + parts.join(QStringLiteral("; "));
  }
};

IqRecording::IqRecording(std::unique_ptr<Reader> reader) : m_reader(std::move(reader)) {}
// Defined here because destroying the unique_ptr needs Reader's full definition, which the header
// does not have.
IqRecording::~IqRecording() = default;

std::unique_ptr<IqRecording> IqRecording::open(std::unique_ptr<input::ByteSource> source,
                                               IqLayout layout, const QString &name,
                                               QString &error) {
  // Written as a negation so that a rate that is not a number is refused too. arrange() divides by
  // the rate and takes the first segment, so both must hold before it runs.
  if (layout.segments.empty() || !(layout.rateHz > 0)) {
    error = QStringLiteral("%1 says nothing of where its samples are").arg(name);
    return nullptr;
  }
  auto reader = std::make_unique<Reader>();
  reader->source = std::move(source);
  reader->layout = std::move(layout);
  reader->name = name;
  error = reader->arrange();
  // The source goes with the reader here; a caller cannot try again with it.
  if (!error.isEmpty()) return nullptr;
  // make_unique cannot reach the private constructor.
  return std::unique_ptr<IqRecording>(new IqRecording(std::move(reader)));
}

const IqInfo &IqRecording::info() const { return m_reader->info; }
const QString &IqRecording::name() const { return m_reader->name; }

std::optional<double> IqRecording::centreHzAt(qint64 frame) const {
  const Reader &r = *m_reader;
  std::optional<double> centre = r.layout.segments.front().centreHz;
  for (std::size_t s = 0; s < r.firstFrames.size(); ++s) {
    // The left side is where the pause before the segment begins, so a pause counts with the
    // segment after it. With 500,000 samples and then a pause of 750,000, the second segment's
    // samples begin at 1,250,000, but its centre holds from 500,000 on. A frame past the end gets
    // the last arranged segment's centre.
    if (r.firstFrames[s] - r.pauseFrames[s] > frame) break;
    centre = r.layout.segments[s].centreHz;
  }
  return centre;
}

const std::vector<input::LostSound> &IqRecording::pauses() const { return m_reader->pauses; }

qint64 IqRecording::read(std::span<std::complex<float>> out) { return m_reader->read(out); }

QString IqRecording::error() const { return m_reader->problems(); }

}  // namespace varnock::audio::iq
