// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Listening to every keyed signal in the band at once, so that a carrier or a stronger
// station cannot take the decoder's only ear, and two beacons are both read.

#include "audio/band/keyedsignals.h"
#include "audio/common/decodertime.h"
#include "audio/common/pagedallocator.h"
#include "audio/ear.h"

#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace varnock::audio {

/// The first ear follows the strongest tone anywhere in the band. Beside it,
/// KeyedSignals looks for keyed signals, and each one it finds that no ear follows gets
/// an ear of its own, held within ToneTracker::ListenHalfWidthHz of it. While there are
/// others, the first ear is held in the same way to the signal it was following. A new
/// ear starts on the last ReplaySeconds of sound, so that it reads the frame whose keying
/// drew it from its start. An ear leaves when its signal has been gone for a while, or
/// when the first ear has taken it over.
///
/// Frames from every ear come out; one read twice (two ears on one beacon, for a while)
/// comes out once, the better reading of the two. Told where to listen, the first ear
/// stays there and no other is started.
class EarPool {
 public:
  /// At most this many ears beside the first: each costs about as much again.
  static constexpr int MostExtraEars = 3;
  /// The sound a new ear starts on: a frame's header and its first groups.
  static constexpr double ReplaySeconds = 20;

  struct Sink {
    /// Characters as the ear reading the beacon hears them.
    std::function<void(QChar character, double seconds)> heard;
    std::function<void(const frame::HeardFrame &frame)> frame;
    /// The track of the ear reading the beacon.
    std::function<void(const track::TrackPoint &point, double seconds)> track;
  };

  EarPool(double windowSum, double windowEnergy, double readableConfidence, Sink sink);
  ~EarPool();

  /// The next samples of the stream (8 kHz), before their hops.
  void addSamples(std::span<const float> samples);
  /// The next hop's power spectrum.
  void addHop(std::span<const float> power);
  /// After the hops of a block of samples: starts and ends ears as the keyed
  /// signals found say. (Not while hops are going out, so that a new ear starts on
  /// exactly the sound and the hops the others have had.)
  void settle();
  void finish();

  void setListenFrequency(std::optional<double> frequencyHz);

  /// The ear reading the beacon: the one whose frame was told last, at first the
  /// first ear.
  const Ear &reading() const;
  /// Where the other ears hear their tones now, Hz.
  std::vector<double> otherPitchesHz() const;

 private:
  static constexpr int FirstId = 0;
  /// An ear beside the first, on a keyed signal of its own.
  struct Extra {
    int id = 0;
    std::unique_ptr<Ear> ear;
    double centreHz = 0;
    int reportsUnseen = 0;   // reports in a row without its signal
    int reportsCovered = 0;  // reports in a row with the first ear on it
  };
  struct Pending {
    double frequencyHz = 0;
    int reports = 0;  // in a row that found it, with no ear on it
  };
  struct Told {
    double startSeconds, endSeconds, pitchHz;
    bool record;
  };

  std::unique_ptr<Ear> makeEar(long long originSample, int id);
  void followSignals(const std::vector<band::KeyedSignal> &found);
  void startEars(const std::vector<band::KeyedSignal> &found);
  void startEar(double frequencyHz);
  /// The signal found nearest `centreHz`, within FollowHz.
  static std::optional<double> signalNear(const std::vector<band::KeyedSignal> &found,
                                          double centreHz);
  /// Holds the first ear to the band around `frequencyHz`.
  void pinFirst(double frequencyHz);
  bool firstHears(double frequencyHz, double withinHz) const;
  /// Whether an ear other than `ear` may read a frame at this pitch too.
  bool othersHear(double pitchHz, int ear) const;
  static bool sameFrame(const frame::HeardFrame &a, double startSeconds, double endSeconds,
                        double pitchHz);
  /// A frame from any ear: told, held for a better reading, or dropped as read.
  void takeFrame(const frame::HeardFrame &frame, int ear);
  /// Tells the frames held until `untilSeconds` (of the stream).
  void tellHeld(double untilSeconds);

  double m_windowSum, m_windowEnergy, m_readableConfidence;
  Sink m_sink;
  std::optional<double> m_listen;
  std::unique_ptr<Ear> m_first;
  std::optional<double> m_firstCentreHz;  // where it is held while others listen too
  std::vector<Extra> m_extras;
  int m_nextId = FirstId + 1;
  int m_readingId = FirstId;
  band::KeyedSignals m_keyed;
  std::optional<std::vector<band::KeyedSignal>> m_found;  // the last report, not yet acted on
  std::vector<Pending> m_pending;

  static constexpr long long replaySamples() { return (long long)(ReplaySeconds * DecoderRateHz); }
  // The last ReplaySeconds or more of sound. In pages of its own: the blocks it leaves
  // behind as it grows would have malloc keep blocks of their size in its heap.
  std::vector<float, PagedAllocator<float>> m_recent;
  long long m_recentFirst = 0;  // its first sample's index: always a whole block
  long long m_samples = 0;
  double m_firstToneHz = 0;  // where the first ear last had a tone
  double m_firstToneSeconds = -1e9;

  struct Held {
    frame::HeardFrame frame;
    int ear;        // which read it
    double tellAt;  // seconds of the stream
  };
  std::vector<Held> m_held;  // waiting for the same frame from another ear
  std::deque<Told> m_told;   // frames told in the last few minutes
};

}  // namespace varnock::audio
