// SPDX-License-Identifier: GPL-3.0-or-later
// A frame's SNR from the decoder's reports: the median of those made while the frame was
// heard, by the ear on its tone.
#include "audio/framesnr.h"

#include <gtest/gtest.h>

using namespace varnock::audio;

namespace {

DecoderStatus report(double seconds, double pitchHz, double snrDb, bool tone = true) {
  DecoderStatus status;
  status.seconds = seconds;
  status.pitchHz = pitchHz;
  status.snrDb = snrDb;
  status.tone = tone;
  return status;
}

frame::HeardFrame frameHeard(double start, double end, double pitchHz) {
  frame::HeardFrame frame;
  frame.startSeconds = start;
  frame.endSeconds = end;
  frame.pitchHz = pitchHz;
  return frame;
}

}  // namespace

TEST(FrameSnr, TheMedianOfTheReportsOfTheFramesEarWhileItWasHeard) {
  FrameSnr snr;
  snr.add(report(9, 800, 40));  // before the frame
  snr.add(report(10, 800, 12));
  snr.add(report(11, 801, 30));  // a burst: the median passes it over
  snr.add(report(12, 799, 11));
  snr.add(report(13, 1150, 25));         // another ear, on a carrier
  snr.add(report(14, 800, -99, false));  // no tone followed
  snr.add(report(15, 800, 13));
  snr.add(report(21, 800, 40));  // after the frame
  EXPECT_EQ(snr.over(frameHeard(10, 20, 800)), 13);
  EXPECT_EQ(snr.over(frameHeard(10, 20, 1150)), 25);
  EXPECT_FALSE(snr.over(frameHeard(10, 20, 1500)));
  EXPECT_FALSE(snr.over(frameHeard(30, 40, 800)));
  // Reports are let go once no frame told later can have been heard while they were made.
  snr.add(report(20 + FrameSnr::KeptSeconds + 1, 800, 5));
  EXPECT_FALSE(snr.over(frameHeard(10, 20, 800)));
}
