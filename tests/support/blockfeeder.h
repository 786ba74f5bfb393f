// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Sound handed to the decoder in blocks, as a sound card or a file reader hands it over:
// the audio bench and the tests feed it the same way, so that a pass decodes alike in
// both.

#include "audio/cwdecoder.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace varnock::testing {

/// Samples in a block.
constexpr std::size_t FeedBlockSamples = 4096;

/// Feeds `samples` to `decoder` block by block; the last block may be shorter.
inline void FeedInBlocks(audio::CwDecoder &decoder, std::span<const float> samples) {
  for (std::size_t at = 0; at < samples.size(); at += FeedBlockSamples) {
    decoder.feed(samples.subspan(at, std::min(FeedBlockSamples, samples.size() - at)));
  }
}

/// Every frame a fresh decoder reports in `samples`, fed in blocks and then finished;
/// told where to listen when `listenPitchHz` is given.
inline std::vector<audio::frame::HeardFrame> DecodeInBlocks(
    std::span<const float> samples, double rateHz,
    std::optional<double> listenPitchHz = std::nullopt) {
  std::vector<audio::frame::HeardFrame> heard;
  audio::CwDecoder::Sink sink;
  sink.frame = [&heard](const audio::frame::HeardFrame &frame) { heard.push_back(frame); };
  audio::CwDecoder decoder(rateHz, sink);
  if (listenPitchHz) decoder.setListenFrequency(listenPitchHz);
  FeedInBlocks(decoder, samples);
  decoder.finish();
  return heard;
}

}  // namespace varnock::testing
