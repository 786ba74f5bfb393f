// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Finding the beacon's tone in the spectrum and following it as it drifts.

#include "audio/band/spectrogram.h"
#include "audio/band/toneband.h"
#include "audio/common/ring.h"

#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace varnock::audio::track {

/// The tone as the tracker settled on it for one 100 ms block.
struct TrackPoint {
  long long block = 0;      ///< block b covers hops 10b..10b+9
  double centreSample = 0;  ///< the block's centre, in samples (BlockCentreSample)
  bool tone = false;        ///< a tone is being followed
  double frequencyHz = 0;   ///< smoothed; meaningful only with a tone
  double strength = 0;      ///< the loudest hop of the block over the noise, less one
  /// Per-sample noise variance near the tone (the sum of L samples of the mixed-down
  /// noise has variance L·noiseVariance).
  double noiseVariance = 0;
  /// The tone's key-down amplitude in the mixed-down signal (half its real amplitude),
  /// squared; 0 without a tone.
  double toneAmplitudeSquared = 0;
  /// The level the keying is read at: the one above, or where the tone has faded well
  /// below it (a spinning satellite's null, which the level over seconds rides over),
  /// the level of the loudest hops of the second or so around the block. 0 without a
  /// tone.
  double nearAmplitudeSquared = 0;
};

/// Follows the strongest keyed tone between 280 and 2,550 Hz in the Spectrogram's
/// spectra. Every 100 ms block of spectra goes through a Viterbi search over 10 Hz bins
/// that lets the tone move by up to a bin a block (100 Hz/s) and jump only at a price;
/// the decision about a block is taken a few blocks later, and its frequency is smoothed
/// by a weighted straight-line fit over the blocks around it. Each decided block comes
/// out as a TrackPoint, about 0.9 s after its spectra went in.
class ToneTracker {
 public:
  static constexpr int LowestBin = band::LowestToneBin;    // 280 Hz
  static constexpr int HighestBin = band::HighestToneBin;  // 2,550 Hz

  /// `windowSum` and `windowEnergy`: Σw and Σw² of the spectrogram's window, which tell
  /// a tone's power and the noise's from the spectrum's.
  ToneTracker(double windowSum, double windowEnergy);

  /// Takes one hop's power spectrum (|X|², Spectrogram::Bins values); returns the block
  /// decided by it, if any.
  std::optional<TrackPoint> addHop(std::span<const float> power);

  /// At the end of the stream: the blocks still waiting for a decision.
  std::vector<TrackPoint> finish();

  /// How far from the pitch it is told to listen at it follows a tone, in Hz: a stronger
  /// signal 200 Hz away stays out however loud it is, and a beacon that drifts can be
  /// followed for a while before the listener moves the pitch after it.
  static constexpr double ListenHalfWidthHz = 100;
  /// Listens only within ±ListenHalfWidthHz of `frequencyHz` (a click on the waterfall,
  /// `--pitch`): nothing outside is followed, however strong. None: anywhere.
  void setListenFrequency(std::optional<double> frequencyHz) { m_listen = frequencyHz; }

 private:
  static constexpr int States = HighestBin - LowestBin + 1;  // plus "no tone"
  static constexpr int DecisionLag = 5;                      // blocks
  static constexpr int SmoothingRadius = 2;                  // blocks each side
  static constexpr std::size_t RecentHops = 300;             // the level's, 3 s

  struct Block {
    long long index = 0;
    std::vector<float> mean;               // mean power per bin over the block's hops
    std::vector<float> hopPeak;            // per hop, filled once the bin is decided
    std::vector<std::vector<float>> hops;  // the block's hop spectra, kept until decided
    float noiseFloor = 0;                  // median of the means over the search band
  };
  struct Decided {
    long long block = 0;
    int bin = -1;  // -1: no tone
    double rawFrequencyHz = 0;
    double weight = 0;
    double noiseVariance = 0;
    std::vector<float> onPowers;  // the tone's power in each hop, noise removed
    float keyedPower = 0;         // an on-power above this is surely the key down
  };

  void closeBlock();
  /// One Viterbi step over the bins and "no tone".
  void viterbiStep(const Block &block);
  void decide(const Block &block, int state);
  /// Whether `bin` is within the band listened to.
  bool listensAt(int bin) const;
  /// Up the slope of the block's mean to the nearest peak.
  static int climbToPeak(const Block &block, int bin);
  /// The noise power per bin near the tone (or over the band without one).
  static double noiseNear(const Block &block, int bin);
  std::optional<TrackPoint> emitSmoothed();
  /// The frequency of the block `wanted` from a line through the blocks around it.
  double smoothedFrequencyHz(const Decided &centre, long long wanted);
  /// The tone's key-down power in the spectrum, from the loudest hops of the last few
  /// seconds.
  double keyDownPower() const;
  /// The same from the hops around block `wanted` alone: back from the blocks decided
  /// after it until enough of them were surely keyed, 1.5 s at most.
  /// None where too few of them were keyed clearly enough to tell.
  std::optional<double> nearKeyDownPower(long long wanted) const;
  double emission(const Block &block, int state) const;

  double m_windowSum;
  double m_windowEnergy;
  std::optional<double> m_listen;

  std::vector<std::vector<float>> m_currentHops;
  std::deque<Block> m_blocks;                     // the last DecisionLag+1 blocks
  std::vector<double> m_score;                    // per state
  std::deque<std::vector<short>> m_backPointers;  // per block, per state
  long long m_nextBlock = 0;

  std::deque<Decided> m_decided;  // waiting for smoothing
  long long m_nextEmitted = 0;
  struct HopPower {
    float power;  // the tone's, noise removed
    bool keyed;   // surely the key down
  };
  // The last few seconds, for the level; with room for them all from the start, and the
  // powers picked from them each block in a buffer kept too: a queue that took and freed
  // blocks as it went, or a new vector a block, would scatter the heap over hours.
  Ring<HopPower> m_recentOnPowers{RecentHops + 1};
  mutable std::vector<float> m_powers;
  double m_slope = 0;             // Hz a block, of the last smoothing
  double m_lastFrequencyHz = 0;   // of the last block with a tone; 0 after a silence
  double m_noiseVariance = 0;     // smoothed
  double m_amplitudeSquared = 0;  // smoothed
  int m_silentBlocks = 0;
  long long m_noiseBlocks = 0;  // blocks averaged so far, up to the smoothing's reach
  long long m_levelBlocks = 0;
};

}  // namespace varnock::audio::track
