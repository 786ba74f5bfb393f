// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The signal mixed down at the tracked tone, in 2 ms chunks.

#include "audio/common/decodertime.h"
#include "audio/track/tonetracker.h"

#include <array>
#include <complex>
#include <deque>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace varnock::audio::track {

/// Mixes the 8 kHz stream down to the tone and hands it on in 2 ms pieces ("chunks"),
/// each the sum of its mixed-down samples.
///
/// Two stages. A reference oscillator at the track's frequency, rounded and moved only
/// when the tone has clearly gone elsewhere, mixes the samples down. The residual
/// frequency (drift, and the track's own error) is then measured from the mixed-down
/// signal itself: the phase turn over 10 ms, summed over the half second either side,
/// which weighs key-down stretches by their power and lets noise average out. The
/// chunks are turned back by that residual before they are handed on, about 0.5 s after
/// their samples were mixed.
class Baseband {
 public:
  /// The next samples (8 kHz, −1..1); they wait until a track point says where the
  /// tone is.
  void addSamples(std::span<const float> samples);
  /// The tracker's next point: mixes the samples up to its centre, and appends to `mixed`
  /// the chunks whose residual frequency is now measured.
  void addTrackPoint(const TrackPoint &point, std::vector<std::complex<double>> &mixed);
  /// At the end of the stream: mixes what is left with the last track point and appends
  /// every chunk still held.
  void finish(std::vector<std::complex<double>> &mixed);

  /// A retune followed: while chunks [fromChunk, toChunk) went by the tone moved from
  /// one pitch to the other; the sound was mixed down at the old pitch before them and at
  /// the new one after.
  struct Retune {
    long long fromChunk, toChunk;
  };
  /// The retunes followed since the last call.
  std::vector<Retune> takeRetunes() { return std::exchange(m_retunes, {}); }

  /// The tone's frequency as last measured, Hz (0 before the first measurement).
  double frequencyHz() const { return m_frequencyHz; }

  /// Measures the tone only within ToneTracker::ListenHalfWidthHz of `frequencyHz`, as
  /// the tracker follows it; none: anywhere. A stronger signal beside the beacon passes
  /// the 2 ms sums nearly whole, and its turns would otherwise draw the measurement.
  void setListenFrequency(std::optional<double> frequencyHz) { m_listen = frequencyHz; }

 private:
  static constexpr int PairChunks = HopChunks;  // 10 ms: the lag of the phase turn
  static constexpr int PairWindow = 50;         // pairs each side: half a second

  /// A weighted straight line through the recent frequency measurements, each placed
  /// where its turns lie: it carries the tone on through fades and gaps, and tells which
  /// of the candidates 100 Hz apart the next measurement is.
  class FrequencyLine {
   public:
    /// Adds a measurement and forgets those from before `oldest` (chunks).
    void add(double chunk, double hz, double weight, double oldest);
    void clear() {
      m_points.clear();
      m_slope = 0;
    }
    double at(double chunk) const { return m_value + m_slope * (chunk - m_origin); }

   private:
    struct Point {
      double chunk, hz, weight;
    };
    std::deque<Point> m_points;
    double m_origin = 0, m_value = 0, m_slope = 0;  // Hz and Hz a chunk, about m_origin
  };
  static constexpr long long FitChunks = 1500;  // 3 s of measurements
  static constexpr double ShortestFit = 250;    // chunks: half a second
  static constexpr double SteepestDrift = 100;  // Hz/s
  /// Listening in a band, the tone measured lies within this of the track's: half the
  /// 100 Hz between the candidates the 10 ms turns leave.
  static constexpr double TrackAgreementHz = 50;

  /// Where the reference oscillator goes next, from the track.
  void steerReference(const TrackPoint &point);
  /// Watches the track's clear blocks for the tone heard elsewhere, and takes it up
  /// there once a few of them agree.
  void watchForRetune(const TrackPoint &point);
  /// Where the track's clear blocks around chunk `chunk` (within the turns' window, on
  /// its side of every retune) see the tone, if they agree and it lies near `reference`.
  std::optional<double> trackSeesNear(long long chunk, double reference) const;
  /// A clear block at the tone followed: the sound up to it is the tone's where it is.
  void heardNear(const TrackPoint &point);
  /// Where the tone followed is expected at `chunk`, Hz.
  double followedHz(double chunk) const;
  /// Narrows the pairs [from, to) measured around `pair` to its side of every retune:
  /// the turns on either side are of two different tones.
  void keepToOneSide(long long pair, long long &from, long long &to) const;
  void mixUpTo(double sampleLimit);
  void addCoarseChunk(std::complex<double> sum);
  void refine(bool endOfStream, std::vector<std::complex<double>> &mixed);
  /// Measures the tone's frequency from the phase turns of pairs [from, to) around
  /// `chunk`, mixed at `reference` Hz; none where the turns do not agree.
  void measure(long long chunk, double reference, long long from, long long to);
  /// The tone within 500 Hz from the 2 ms turns around `chunk`: the value nearest the
  /// reference.
  double coarseFrequency(long long chunk, double reference) const;
  void forgetOldTurns();

  std::deque<float> m_waiting;  // samples not yet mixed
  long long m_nextSample = 0;   // index of m_waiting.front()
  double m_reference = 0;       // Hz, the mixing oscillator
  double m_target = 0;          // Hz, where it moves at the next 10 ms boundary
  /// Clear blocks far from the tone, agreeing with each other: perhaps a retune. The
  /// sound from the first of them on waits until they are many enough or a clear block
  /// near the tone says otherwise, so that it can be mixed at the new pitch.
  struct Away {
    long long firstBlock;
    double firstSample;  // where that block starts
    double hz;           // their mean
    int blocks;
  };
  std::optional<Away> m_away;
  /// The strength of the tone's recent clear blocks: its key-downs' level over the noise.
  class RecentStrengths {
   public:
    void add(double strength);
    /// 0 before any.
    double median() const;

   private:
    static constexpr std::size_t Kept = 15;
    std::array<double, Kept> m_values{};
    std::size_t m_count = 0, m_next = 0;
  };
  RecentStrengths m_keyDownStrength;
  long long m_lastNearBlock = -1;  // the last clear block at the tone followed
  double m_nearStartSample = 0;    // where it starts
  double m_holdFromSample = 0;     // the first sound that may have to wait for a retune
  double m_nearNoiseVariance = 0;  // the noise the tracker measured there
  /// A retune, as the 10 ms sums see it: the first mixed at the new pitch, the first
  /// after the tone stopped moving, and the pitch the track heard it at.
  struct RetunePairs {
    long long first, settled;
    double hz;
  };
  /// The retune the reference moves for next: where the tone settled, in samples.
  std::optional<std::pair<double, double>> m_retuning;  // (sample, Hz)
  std::deque<RetunePairs> m_retunePairs;
  std::optional<double> m_retunedHz;  // the track's pitch after the retune last refined
  std::vector<Retune> m_retunes;      // not yet taken
  int m_agreeing = 0;                 // strong blocks in a row near m_candidateHz
  double m_candidateHz = 0;
  long long m_targetChunk = 0;     // the first chunk mixed with the latest target
  long long m_measuredChunk = -1;  // the chunk the frequency was last measured at
  int m_disagreeing = 0;           // measurements in a row the coarse value disputed
  double m_phase = 0;              // radians, of the reference oscillator
  std::complex<double> m_chunkSum;
  int m_inChunk = 0;

  std::deque<std::complex<double>> m_coarse;    // mixed chunks waiting for refining
  std::deque<double> m_coarseReference;         // the reference each was mixed with
  long long m_coarseFirst = 0;                  // index of m_coarse.front()
  long long m_coarseCount = 0;                  // chunks mixed in all
  std::complex<double> m_pairSum;               // the 10 ms sum being built
  std::deque<std::complex<double>> m_pairSums;  // 10 ms sums, for the next pair
  double m_pairReference = 0;                   // the reference of the last one
  // Running sum of the 2 ms phase turns, from chunk m_shortFirst on.
  std::deque<std::complex<double>> m_shortPrefix{std::complex<double>()};
  long long m_shortFirst = 0;
  // Running sums of the 10 ms phase turns, of their magnitudes, and of the magnitudes
  // times the pair's index (where in the window the turns lie).
  struct TurnSums {
    std::complex<double> turn;
    double weight = 0;
    double weightedPair = 0;
  };
  std::deque<TurnSums> m_pairPrefix{TurnSums{}};
  long long m_pairFirst = 0;  // pair index of m_pairPrefix.front()
  long long m_pairCount = 0;
  double m_residualHz = 0;
  double m_residualPhase = 0;
  double m_frequencyHz = 0;
  FrequencyLine m_line;
  bool m_locked = false;  // the frequency has been measured
  std::optional<double> m_listen;
  double m_trackHz = 0;  // the track's last strong point
  struct StrongPoint {
    long long chunk;  // at the block's middle
    double hz;
    double strength;
  };
  static constexpr std::size_t StrongPointsKept = 40;  // the last 4 s of blocks or more
  std::deque<StrongPoint> m_strongPoints;
};

}  // namespace varnock::audio::track
