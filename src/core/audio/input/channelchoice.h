// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which of a stereo recording's channels, or their mix, carries keying most clearly,
// stretch by stretch.

#include <QtGlobal>

#include <deque>
#include <memory>
#include <span>
#include <vector>

namespace varnock::audio {
class FftwRealPlan;
}

namespace varnock::audio::input {

/// Mixing two channels that carry the same sound adds up the signal; mixing a channel
/// with something the other does not carry (a carrier on one receiver, another signal at
/// the same pitch) spoils what the other heard. Each stretch of about half a second is
/// judged with its neighbours, band by band of the receiver's audio: a channel keys in a
/// band where its power rises far above its floor and falls back to it again and again
/// (a carrier that starts or stops does so once; noise never rises far). Where one
/// channel keys clearly in its best band and the other adds power there that does not
/// rise and fall with it, the keying channel is taken alone, for a few stretches around
/// too; everywhere else, and in doubt, the mix is kept.
class ChannelChoice {
 public:
  enum class Take { Mix, Left, Right };

  explicit ChannelChoice(double sampleRateHz);
  ~ChannelChoice();
  ChannelChoice(const ChannelChoice &) = delete;
  ChannelChoice &operator=(const ChannelChoice &) = delete;

  /// Frames in each stretch judged alone.
  qint64 stretchFrames() const { return m_stretchFrames; }

  /// Looks at the next frames (left, right, ...).
  void observe(std::span<const float> interleaved);
  /// The next `frames` frames are silence (sound lost in the recording).
  void observeSilence(qint64 frames);
  /// The recording ended: every stretch observed is judged.
  void finish();

  /// Frames from the start of the recording whose choice is made.
  qint64 framesDecided() const { return m_firstKept + qint64(m_takes.size()) * m_stretchFrames; }
  /// What the frame at `frame` is taken from; the frame must be decided and not forgotten.
  Take takeAt(qint64 frame) const;
  /// Frames before `frame` will not be asked for again.
  void forget(qint64 frame);

 private:
  /// Each band's power in each spectrum of a stretch, for the left channel and the right:
  /// [spectrum][band] for each.
  struct Stretch {
    std::vector<float> power[2];
    int spectra = 0;
  };
  void transform();
  void closeStretch();
  void judge(std::size_t middle);
  void addVerdict(Take verdict);
  /// Makes the choices whose judgements around are all made; `all`: the rest too.
  void decide(bool all);
  /// How a band of one signal keys over stretches [from, to).
  struct Band {
    double contrast = 1;  ///< how far it rises above its floor, in most stretches
    double floor = 0;     ///< its power at key-up
  };
  Band band(int signal, int band, std::size_t from, std::size_t to) const;
  /// Whether the other channel spoils the band where `channel` keys most clearly.
  struct Spoiling {
    double contrast = 1;  ///< of that band
    bool spoilt = false;
  };
  Spoiling spoiling(int channel, std::size_t from, std::size_t to) const;

  int m_size;  // samples in each spectrum
  int m_firstBand, m_bands;
  qint64 m_stretchFrames;
  std::unique_ptr<FftwRealPlan> m_plan;
  std::vector<float> m_window;
  std::vector<float> m_samples[2];  // the spectrum being filled: left, right
  int m_filled = 0;
  qint64 m_observed = 0;        // frames observed
  std::deque<Stretch> m_open;   // the stretches still needed for a judgement
  std::size_t m_judged = 0;     // stretches of m_open judged
  std::deque<Take> m_verdicts;  // each stretch's judgement alone, from m_firstVerdict on
  qint64 m_firstVerdict = 0;
  qint64 m_verdictCount = 0;
  std::deque<Take> m_takes;  // each stretch's choice, from m_firstKept on
  qint64 m_firstKept = 0;
  bool m_finished = false;
};

}  // namespace varnock::audio::input
