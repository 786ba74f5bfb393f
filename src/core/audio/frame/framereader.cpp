// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/frame/framereader.h"

#include "audio/common/decoderlog.h"
#include "audio/frame/groupfit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varnock::audio::frame {

namespace {
/// Two headers this close, in units, are one; and a header this close before a frame
/// read, or inside it, is that frame's.
constexpr double SameHeaderUnits = 4;
/// The end of a frame read counts this many units early when a header is checked against
/// it, so that the next frame's header, a word gap after, is never taken for a ghost.
constexpr double EndMarginUnits = 2;
}  // namespace

FrameReader::FrameReader(double readableConfidence) : m_readableConfidence(readableConfidence) {}

FrameReader::~FrameReader() = default;

void FrameReader::takeHeader(const HeaderDetection &header) {
  qCDebug(decoderLog, "header at %.2f s: score %.0f of %.0f, lead %.1f, gaps %.0f/%.0f",
          SecondsOfChunks(header.startChunk), double(header.score), double(header.perfectScore),
          double(header.lead), header.charGapUnits, header.wordGapUnits);
  // Inside a frame already read: a ghost of its header, or noise.
  for (const auto &[start, end] : m_framesRead) {
    if (header.startChunk > start - SameHeaderUnits * header.unitChunks &&
        header.startChunk < end) {
      return;
    }
  }
  for (auto &decoder : m_frames) {
    const HeaderDetection &other = decoder->header();
    if (std::abs(other.startChunk - header.startChunk) < SameHeaderUnits * header.unitChunks) {
      if (header.score > other.score) {
        decoder = std::make_unique<FrameDecoder>(header, m_readableConfidence);
      }
      return;
    }
  }
  m_frames.push_back(std::make_unique<FrameDecoder>(header, m_readableConfidence));
}

std::vector<HeardFrame> FrameReader::advance(const track::MixedSignal &signal, bool endOfStream) {
  std::vector<HeardFrame> read;
  for (auto it = m_frames.begin(); it != m_frames.end();) {
    FrameDecoder &decoder = **it;
    if (!decoder.advance(signal, endOfStream)) {
      ++it;
      continue;
    }
    if (const auto &frame = decoder.result()) {
      QString broken;
      for (const GroupReading &group : frame->groups) {
        broken += group.fitShortfall > BrokenKeyingShortfall ? u'x' : u'.';
      }
      qCDebug(decoderLog, "frame %.2f-%.2f s, confidence %.4f: %s; edges %s, broken %s",
              frame->startSeconds, frame->endSeconds, frame->confidence,
              qPrintable(frame->displayText()), frame->edgesSure ? "sure" : "unsure",
              qPrintable(broken));
      m_framesRead.emplace_back(
          ChunksOfSeconds(frame->startSeconds),
          ChunksOfSeconds(frame->endSeconds) - EndMarginUnits * decoder.header().unitChunks);
      read.push_back(*frame);
    } else {
      qCDebug(decoderLog, "frame from the header at %.2f s: no end found",
              SecondsOfChunks(decoder.header().startChunk));
    }
    it = m_frames.erase(it);
  }
  return read;
}

double FrameReader::firstChunkNeeded() const {
  double first = std::numeric_limits<double>::infinity();
  for (const auto &decoder : m_frames) first = std::min(first, decoder->firstChunkNeeded());
  return first;
}

void FrameReader::forgetBefore(long long chunk) {
  while (!m_framesRead.empty() && m_framesRead.front().second < double(chunk)) {
    m_framesRead.pop_front();
  }
}

}  // namespace varnock::audio::frame
