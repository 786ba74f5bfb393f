// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading the frames whose headers were found, each once.

#include "audio/frame/framedecoder.h"
#include "audio/frame/headersearch.h"
#include "audio/frame/heardframe.h"
#include "audio/track/mixedsignal.h"

#include <deque>
#include <list>
#include <memory>
#include <utility>
#include <vector>

namespace varnock::audio::frame {

/// Reads a frame from every header found, once: a header inside a frame already read is
/// a ghost of its own header (or noise), and of two headers found near each other (with
/// both gaps, or again after a new unit) the one that scores better is read.
class FrameReader {
 public:
  /// `readableConfidence` (0..1): how sure a group must be to count as readable.
  explicit FrameReader(double readableConfidence);
  ~FrameReader();
  FrameReader(const FrameReader &) = delete;
  FrameReader &operator=(const FrameReader &) = delete;

  /// A header found: its frame is read, unless another frame already covers it.
  void takeHeader(const HeaderDetection &header);
  /// Reads on over the chunks of `signal` not yet read; returns the frames read to their
  /// end, in the order of their headers.
  std::vector<HeardFrame> advance(const track::MixedSignal &signal, bool endOfStream);

  /// The first chunk a frame being read may still need (infinity when none is).
  double firstChunkNeeded() const;
  /// Forgets the frames read that ended before `chunk`: a ghost there can no longer be
  /// found.
  void forgetBefore(long long chunk);

 private:
  double m_readableConfidence;
  std::list<std::unique_ptr<FrameDecoder>> m_frames;
  std::deque<std::pair<double, double>> m_framesRead;  // chunks, from and to
};

}  // namespace varnock::audio::frame
