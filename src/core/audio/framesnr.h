// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A frame's SNR, from the decoder's reports while it was heard.

#include "audio/cwdecoder.h"
#include "audio/frame/heardframe.h"

#include <deque>
#include <optional>

namespace varnock::audio {

/// The decoder reports the SNR of the ear reading the beacon ten times a second; a frame's
/// SNR is the median of those made while it was heard, by the ear on its tone. Where no
/// report fits (another ear read the frame, the tone was lost), it has none.
class FrameSnr {
 public:
  /// How far a report's pitch may lie from the frame's to be the same ear's, Hz.
  static constexpr double SamePitchHz = 20;
  /// Reports are kept this long after they were made: frames are told some time after
  /// they end, when no better reading of them is coming.
  static constexpr double KeptSeconds = 600;

  void add(const DecoderStatus &status);
  /// The SNR over `frame`, dB, in 2,500 Hz.
  std::optional<double> over(const frame::HeardFrame &frame) const;

 private:
  struct Report {
    double seconds, pitchHz, snrDb;
  };
  std::deque<Report> m_reports;
};

}  // namespace varnock::audio
