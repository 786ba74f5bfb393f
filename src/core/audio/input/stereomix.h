// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A stereo recording to one channel of sound: whether its two channels are one receiver's
// sound (then mixed, in phase or in antiphase, or one taken alone where it alone carries
// the keying) or the I and Q of an SDR (then refused).

#include "audio/input/channelchoice.h"

#include <QString>

#include <span>

namespace varnock::audio::input {

/// Judges a stereo recording from its first seconds, then mixes it to mono, stretch by
/// stretch as ChannelChoice finds best. Every frame is observed before it is mixed.
class StereoMix {
 public:
  /// How much of the recording is looked at before judging; a shorter one is judged
  /// whole.
  static constexpr double ProbeSeconds = 10;

  explicit StereoMix(double sampleRateHz);

  /// Looks at the next interleaved frames (left, right, ...), all finite, for the
  /// judgements.
  void observe(std::span<const float> interleaved);
  /// The next `frames` frames are silence standing in for sound lost.
  void observeSilence(qint64 frames) { m_choice.observeSilence(frames); }
  /// Nothing more is to be observed.
  void finish() { m_choice.finish(); }
  /// Frames from the start that can be mixed: the choice for them is made.
  qint64 framesDecided() const { return m_choice.framesDecided(); }
  /// Frames mixed or skipped so far.
  qint64 framesMixed() const { return m_mixed; }
  /// Why the frames observed look like I and Q, or nothing when they may be one
  /// receiver's sound. In doubt it says nothing: decoding a doubtful file costs a few
  /// false starts, refusing it costs the pass.
  QString iqEvidence() const;

  /// Mixes the next interleaved frames to mono, `out` holding half as many values, all of
  /// them decided. The right channel is added, or subtracted once it clearly correlates
  /// negatively with the left over everything seen so far, so that antiphase copies add
  /// up instead of cancelling; where one channel is taken alone, it is at the level it
  /// has in the mix, and the change is faded over a few milliseconds.
  void mix(std::span<const float> interleaved, std::span<float> out);
  /// The next `frames` frames are handed out as silence, unmixed.
  void skip(qint64 frames);

 private:
  struct Block {
    double leftPower = 0;
    double rightPower = 0;
    double cross = 0;
    double leftSum = 0;
    double rightSum = 0;
    long long frames = 0;
  };
  void closeBlock();
  void choosePolarity();

  long long m_blockFrames;
  Block m_block;
  int m_blocks = 0;    ///< blocks judged
  int m_iqBlocks = 0;  ///< blocks whose channels look like I and Q
  double m_lastCorrelation = 0;
  Block m_total;       ///< everything observed, for the polarity
  int m_polarity = 1;  ///< +1: the right channel is added; -1: subtracted
  ChannelChoice m_choice;
  qint64 m_fadeFrames;
  qint64 m_mixed = 0;
};

}  // namespace varnock::audio::input
