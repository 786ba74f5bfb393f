// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Listening to every keyed signal in the band at once, so that a carrier or a stronger
// station cannot take the decoder's only ear, and two beacons are both read.

#include "audio/band/keyedsignals.h"
#include "audio/beaconlistener.h"
#include "audio/common/decodertime.h"

#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace varnock::audio {

/// One listener follows the strongest tone anywhere in the band, as it always has. Beside
/// it, KeyedSignals looks for keyed signals, and each one it finds that no listener
/// follows gets a listener of its own, held within ToneTracker::ListenHalfWidthHz of it.
/// While there are others, the first listener is held in the same way to the signal it
/// was following.
/// A new listener starts on the last ReplaySeconds of sound, so that it reads the frame
/// whose keying drew it from its start. A listener leaves when its signal has been gone
/// for a while, or when the first listener has taken it over.
///
/// Frames from every listener come out; one read twice (two listeners on one beacon, for
/// a while) comes out once, the better reading of the two. Told where to listen, the
/// first listener stays there and no other is started.
class ListenerPool {
 public:
  /// At most this many listeners beside the first: each costs about as much again.
  static constexpr int MostExtraListeners = 3;
  /// The sound a new listener starts on: a frame's header and its first groups.
  static constexpr double ReplaySeconds = 20;

  struct Sink {
    /// Characters as the listener reading the beacon hears them.
    std::function<void(QChar character, double seconds)> heard;
    std::function<void(const frame::HeardFrame &frame)> frame;
    /// The track of the listener reading the beacon.
    std::function<void(const track::TrackPoint &point, double seconds)> track;
  };

  ListenerPool(double windowSum, double windowEnergy, double readableConfidence, Sink sink);
  ~ListenerPool();

  /// The next samples of the stream (8 kHz), before their hops.
  void addSamples(std::span<const float> samples);
  /// The next hop's power spectrum.
  void addHop(std::span<const float> power);
  /// After the hops of a block of samples: starts and ends listeners as the keyed
  /// signals found say. (Not while hops are going out, so that a new listener starts on
  /// exactly the sound and the hops the others have had.)
  void settle();
  void finish();

  void setListenFrequency(std::optional<double> frequencyHz);

  /// The listener reading the beacon: the one whose frame was told last, at first the
  /// first listener.
  const BeaconListener &reading() const;
  /// Where the other listeners hear their tones now, Hz.
  std::vector<double> otherPitchesHz() const;

 private:
  static constexpr int FirstId = 0;
  struct Ear {
    int id = 0;
    std::unique_ptr<BeaconListener> listener;
    double centreHz = 0;
    int reportsUnseen = 0;   // reports in a row without its signal
    int reportsCovered = 0;  // reports in a row with the first listener on it
  };
  struct Pending {
    double frequencyHz = 0;
    int reports = 0;  // in a row that found it, with no listener on it
  };
  struct Told {
    double startSeconds, endSeconds, pitchHz;
    bool record;
  };

  std::unique_ptr<BeaconListener> makeListener(long long originSample, int id);
  void followSignals(const std::vector<band::KeyedSignal> &found);
  void startListeners(const std::vector<band::KeyedSignal> &found);
  void startListener(double frequencyHz);
  /// The signal found nearest `centreHz`, within FollowHz.
  static std::optional<double> signalNear(const std::vector<band::KeyedSignal> &found,
                                          double centreHz);
  /// Holds the first listener to the band around `frequencyHz`.
  void pinFirst(double frequencyHz);
  bool firstHears(double frequencyHz, double withinHz) const;
  /// Whether a listener other than `listener` may read a frame at this pitch too.
  bool othersHear(double pitchHz, int listener) const;
  static bool sameFrame(const frame::HeardFrame &a, double startSeconds, double endSeconds,
                        double pitchHz);
  /// A frame from any listener: told, held for a better reading, or dropped as read.
  void takeFrame(const frame::HeardFrame &frame, int listener);
  /// Tells the frames held until `untilSeconds` (of the stream).
  void tellHeld(double untilSeconds);

  double m_windowSum, m_windowEnergy, m_readableConfidence;
  Sink m_sink;
  std::optional<double> m_listen;
  std::unique_ptr<BeaconListener> m_first;
  std::optional<double> m_firstCentreHz;  // where it is held while others listen too
  std::vector<Ear> m_ears;
  int m_nextId = FirstId + 1;
  int m_readingId = FirstId;
  band::KeyedSignals m_keyed;
  std::optional<std::vector<band::KeyedSignal>> m_found;  // the last report, not yet acted on
  std::vector<Pending> m_pending;

  static constexpr long long replaySamples() { return (long long)(ReplaySeconds * DecoderRateHz); }
  std::vector<float> m_recent;  // the last ReplaySeconds or more of sound
  long long m_recentFirst = 0;  // its first sample's index: always a whole block
  long long m_samples = 0;
  double m_firstToneHz = 0;  // where the first listener last had a tone
  double m_firstToneSeconds = -1e9;

  struct Held {
    frame::HeardFrame frame;
    int listener;   // which read it
    double tellAt;  // seconds of the stream
  };
  std::vector<Held> m_held;  // waiting for the same frame from another listener
  std::deque<Told> m_told;   // frames told in the last few minutes
};

}  // namespace varnock::audio
