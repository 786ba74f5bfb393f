// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/track/tonetracker.h"

#include "audio/common/estimation.h"

#include <algorithm>
#include <cmath>

namespace varnock::audio::track {

namespace {

constexpr int NoTone = ToneTracker::HighestBin - ToneTracker::LowestBin + 1;
// A bin must stand this far above the noise floor, on average over a block, to be worth
// following rather than "no tone".
constexpr double BreakEven = 2.5;
constexpr double StepPenalty = 1.0;  // moving two bins in one block (200 Hz/s)
// Between a tone and no tone, each way: enough that the silence between words (a good
// part of a second) does not lose the tone.
constexpr double SwitchPenalty = 8.0;
// Outside the band a bin is never followed.
constexpr double Excluded = -1e9;
// Hann's peak, averaged over where between bins a drifting tone falls, is this much
// below the tone's true power.
constexpr double ScallopLoss = 0.85;
// The median of white noise's 100 ms block means, against their mean.
constexpr double MedianOfMean = 0.854;
// Noise and level follow changes over about a second and two seconds.
constexpr double NoiseSmoothing = 0.1;
constexpr double LevelSmoothing = 0.05;
// A block whose loudest hop stands this far above the noise (8 dB) shows the tone clearly.
constexpr double ClearTone = 5;
// The near level is taken over at least 0.3 s of hops and at most 1.5 s, back from 0.2 s
// after a block, until 30 of them were surely keyed: as a rule a dah among them, which
// the spectrum's 100 ms window sees whole. A spinning satellite's null, 20 dB deep over
// a second and a half, moves the level by a few decibels in that time. (Fewer keyed hops
// follow a null closer, but without a dah the level falls short by several decibels.)
// A hop is surely keyed 6 dB over the noise in its bin.
constexpr std::size_t NearLeastHops = 30;
constexpr std::size_t NearMostHops = 150;
constexpr int NearKeyedHops = 30;
constexpr double KeyedOverNoise = 3;
// The near level stands for the level only where it is this far below it (6 dB): more
// than it falls short for want of a dah, so that only a fade moves it.
constexpr double FadedShare = 0.25;

/// The mean of the loudest 30 % of the tone's powers in hops, or of the loudest `most`:
/// those inside dahs, where the spectrum's window sees the whole tone. 0 for none.
/// Reorders `powers`.
double MeanOfLoudest(std::vector<float> &powers, std::size_t most = SIZE_MAX) {
  if (powers.empty()) return 0;
  const auto top =
      std::clamp<std::size_t>(powers.size() * 3 / 10, 1, std::max<std::size_t>(most, 1));
  std::nth_element(powers.begin(), powers.begin() + long(top), powers.end(), std::greater<>());
  double level = 0;
  for (std::size_t i = 0; i < top; ++i) level += powers[i];
  return level / double(top);
}

}  // namespace

ToneTracker::ToneTracker(double windowSum, double windowEnergy)
    : m_windowSum(windowSum), m_windowEnergy(windowEnergy), m_score(States + 1, 0.0) {
  m_powers.reserve(RecentHops + NearMostHops);
}

std::optional<TrackPoint> ToneTracker::addHop(std::span<const float> power) {
  m_currentHops.emplace_back(power.begin(), power.end());
  if (int(m_currentHops.size()) < BlockHops) return std::nullopt;
  closeBlock();
  return emitSmoothed();
}

double ToneTracker::emission(const Block &block, int state) const {
  if (state == NoTone) return 0;
  const int bin = LowestBin + state;
  if (!listensAt(bin)) return Excluded;
  const float peak = std::max({block.mean[std::size_t(bin - 1)], block.mean[std::size_t(bin)],
                               block.mean[std::size_t(bin + 1)]});
  const double z = peak / std::max(block.noiseFloor, 1e-30f);
  // Capped only far above any real signal, so that the strongest bin stays the best.
  // A block quieter than its own floor (digital silence) says nothing against the tone.
  return std::min(std::log(std::max(z, 0.5)), 20.0) - std::log(BreakEven);
}

void ToneTracker::closeBlock() {
  Block block;
  block.index = m_nextBlock++;
  block.mean.assign(band::Spectrogram::Bins, 0.0f);
  for (const auto &hop : m_currentHops) {
    for (int k = 0; k < band::Spectrogram::Bins; ++k)
      block.mean[std::size_t(k)] += hop[std::size_t(k)];
  }
  for (float &value : block.mean) value /= float(m_currentHops.size());
  std::vector<float> band(block.mean.begin() + LowestBin, block.mean.begin() + HighestBin + 1);
  std::nth_element(band.begin(), band.begin() + band.size() / 2, band.end());
  // Digital silence would leave no floor at all: never take it below 60 dB under the
  // strongest bin.
  const float strongest = *std::max_element(band.begin(), band.end());
  block.noiseFloor = std::max(band[band.size() / 2], 1e-6f * strongest + 1e-30f);
  block.hops = std::move(m_currentHops);
  m_currentHops.clear();

  viterbiStep(block);
  m_blocks.push_back(std::move(block));
  if (int(m_blocks.size()) > DecisionLag) {
    // Trace the best path back to the oldest block and settle it.
    int state = int(std::max_element(m_score.begin(), m_score.end()) - m_score.begin());
    for (std::size_t j = m_backPointers.size() - 1; j > 0; --j) {
      state = m_backPointers[j][std::size_t(state)];
    }
    decide(m_blocks.front(), state);
    m_blocks.pop_front();
    m_backPointers.pop_front();
  }
}

void ToneTracker::viterbiStep(const Block &block) {
  std::vector<double> next(States + 1);
  std::vector<short> from(States + 1);
  double bestTone = -1e300;
  int bestToneState = 0;
  for (int s = 0; s < States; ++s) {
    if (m_score[std::size_t(s)] > bestTone) {
      bestTone = m_score[std::size_t(s)];
      bestToneState = s;
    }
  }
  for (int s = 0; s < States; ++s) {
    double best = m_score[NoTone] - SwitchPenalty;
    int arg = NoTone;
    for (int d = -2; d <= 2; ++d) {
      const int p = s + d;
      if (p < 0 || p >= States) continue;
      const double candidate = m_score[std::size_t(p)] - (std::abs(d) == 2 ? StepPenalty : 0.0);
      if (candidate > best) {
        best = candidate;
        arg = p;
      }
    }
    next[std::size_t(s)] = best + emission(block, s);
    from[std::size_t(s)] = short(arg);
  }
  const bool stayQuiet = m_score[NoTone] >= bestTone - SwitchPenalty;
  next[NoTone] = (stayQuiet ? m_score[NoTone] : bestTone - SwitchPenalty);
  from[NoTone] = short(stayQuiet ? NoTone : bestToneState);
  const double top = *std::max_element(next.begin(), next.end());
  for (double &value : next) value -= top;
  m_score = std::move(next);
  m_backPointers.push_back(std::move(from));
}

void ToneTracker::decide(const Block &block, int state) {
  Decided decided;
  decided.block = block.index;
  int bin = state == NoTone ? -1 : climbToPeak(block, LowestBin + state);
  if (bin >= 0 && !listensAt(bin)) bin = LowestBin + state;  // the peak is outside the band
  if (bin >= 0) {
    // The frequency from the loudest hop, the one most likely to lie wholly inside a
    // key-down run: a parabola through the logarithms around its peak.
    const std::vector<float> *loudest = &block.hops.front();
    for (const auto &hop : block.hops) {
      if (hop[std::size_t(bin)] > (*loudest)[std::size_t(bin)]) loudest = &hop;
    }
    const auto &hop = *loudest;
    const double offset =
        ParabolicPeakOffset(std::log(std::max(hop[std::size_t(bin - 1)], 1e-30f)),
                            std::log(std::max(hop[std::size_t(bin)], 1e-30f)),
                            std::log(std::max(hop[std::size_t(bin + 1)], 1e-30f)));
    decided.bin = bin;
    decided.rawFrequencyHz = (bin + offset) * band::Spectrogram::BinHz;
    decided.weight = std::clamp(hop[std::size_t(bin)] / block.noiseFloor - 1.0, 0.0, 1000.0);
  }
  const double noise = noiseNear(block, bin);
  decided.noiseVariance = noise / m_windowEnergy;
  if (bin >= 0) {
    for (const auto &hop : block.hops) {
      const float peak =
          std::max({hop[std::size_t(bin - 1)], hop[std::size_t(bin)], hop[std::size_t(bin + 1)]});
      decided.onPowers.push_back(float(std::max(0.0, peak - noise)));
    }
    decided.keyedPower = float(KeyedOverNoise * noise);
  }
  m_decided.push_back(std::move(decided));
}

bool ToneTracker::listensAt(int bin) const {
  return !m_listen || std::abs(bin * band::Spectrogram::BinHz - *m_listen) <= ListenHalfWidthHz;
}

int ToneTracker::climbToPeak(const Block &block, int bin) {
  for (int climb = 0; climb < 3; ++climb) {
    const int left = std::max(bin - 1, 1);
    const int right = std::min(bin + 1, band::Spectrogram::Bins - 2);
    if (block.mean[std::size_t(left)] > block.mean[std::size_t(bin)])
      bin = left;
    else if (block.mean[std::size_t(right)] > block.mean[std::size_t(bin)])
      bin = right;
    else
      break;
  }
  return bin;
}

double ToneTracker::noiseNear(const Block &block, int bin) {
  // Clear of the tone's skirts and of the keying's sidebands: the median of the bins 60
  // to 300 Hz away, which a few other signals among them cannot move.
  std::vector<float> around;
  const int centre = bin >= 0 ? bin : (LowestBin + HighestBin) / 2;
  const int reach = bin >= 0 ? 30 : (HighestBin - LowestBin) / 2;
  for (int k = centre - reach; k <= centre + reach; ++k) {
    if (k < 1 || k >= band::Spectrogram::Bins - 1 || (bin >= 0 && std::abs(k - bin) < 6)) continue;
    around.push_back(block.mean[std::size_t(k)]);
  }
  std::nth_element(around.begin(), around.begin() + long(around.size() / 2), around.end());
  return around.empty() ? 0.0 : around[around.size() / 2] / MedianOfMean;
}

std::optional<TrackPoint> ToneTracker::emitSmoothed() {
  if (m_decided.empty()) return std::nullopt;
  const long long wanted = m_nextEmitted;
  const long long lastDecided = m_decided.back().block;
  if (lastDecided < wanted + SmoothingRadius) return std::nullopt;

  auto at = std::find_if(m_decided.begin(), m_decided.end(),
                         [wanted](const Decided &d) { return d.block == wanted; });
  if (at == m_decided.end()) return std::nullopt;
  const Decided &centre = *at;

  TrackPoint point;
  point.block = wanted;
  point.centreSample = BlockCentreSample(wanted);
  // A running mean at first, so that the start does not lean on one block.
  ++m_noiseBlocks;
  m_noiseVariance += std::max(NoiseSmoothing, 1.0 / double(m_noiseBlocks)) *
                     (centre.noiseVariance - m_noiseVariance);
  point.noiseVariance = m_noiseVariance;
  for (float power : centre.onPowers) {
    m_recentOnPowers.push_back({power, power > centre.keyedPower});
  }
  // The level is kept through a pause; after a long one the tone counts as gone.
  m_silentBlocks = centre.bin < 0 ? m_silentBlocks + 1 : 0;
  if (m_silentBlocks > 30) {
    m_recentOnPowers.clear();
    m_amplitudeSquared = 0;
    m_levelBlocks = 0;
  }
  while (m_recentOnPowers.size() > RecentHops) m_recentOnPowers.pop_front();

  if (centre.bin < 0) m_lastFrequencyHz = 0;
  if (centre.bin >= 0) {
    point.frequencyHz = smoothedFrequencyHz(centre, wanted);
    m_lastFrequencyHz = point.frequencyHz;
    point.tone = true;
    point.strength = centre.weight;
    const double amplitudeSquared = keyDownPower() / ScallopLoss / (m_windowSum * m_windowSum);
    ++m_levelBlocks;
    m_amplitudeSquared += std::max(LevelSmoothing, 1.0 / double(m_levelBlocks)) *
                          (amplitudeSquared - m_amplitudeSquared);
    point.toneAmplitudeSquared = m_amplitudeSquared;
    point.nearAmplitudeSquared = m_amplitudeSquared;
    if (const std::optional<double> near = nearKeyDownPower(wanted)) {
      const double nearAmplitudeSquared = *near / ScallopLoss / (m_windowSum * m_windowSum);
      if (nearAmplitudeSquared < FadedShare * m_amplitudeSquared) {
        point.nearAmplitudeSquared = nearAmplitudeSquared;
      }
    }
    // A recording with digital silence between the elements has no noise to speak of;
    // a floor keeps the scores finite (as if at 40 dB).
    point.noiseVariance = std::max({point.noiseVariance, 1e-4 * m_amplitudeSquared, 1e-14});
  }

  ++m_nextEmitted;
  while (!m_decided.empty() && m_decided.front().block < m_nextEmitted - SmoothingRadius) {
    m_decided.pop_front();
  }
  return point;
}

double ToneTracker::smoothedFrequencyHz(const Decided &centre, long long wanted) {
  // A weighted straight line through the raw frequencies of the blocks around that
  // belong to the same track, read at the centre.
  LineSums sums;
  for (const Decided &d : m_decided) {
    const long long dx = d.block - wanted;
    if (d.bin < 0 || std::llabs(dx) > SmoothingRadius) continue;
    if (std::abs(d.rawFrequencyHz - centre.rawFrequencyHz) > 30 + 10.0 * double(std::llabs(dx))) {
      continue;
    }
    sums.add(double(dx), d.rawFrequencyHz, d.weight + 1e-3);
  }
  // The slope leans on the last one, so that a run of silent blocks on one side cannot
  // tilt the line; a new track (after a silence or a jump) starts level.
  const bool continues =
      m_lastFrequencyHz > 0 && std::abs(centre.rawFrequencyHz - m_lastFrequencyHz) <= 30;
  if (!continues) m_slope = 0;
  sums.leanTowards(m_slope, 4 * sums.weight);
  const double frequencyHz = sums.intercept();
  // Only a block with a clear tone says how it moves; a weak one keeps the slope.
  if (centre.weight >= ClearTone) m_slope = sums.slope();
  return frequencyHz;
}

double ToneTracker::keyDownPower() const {
  // The loudest hops of the last few seconds are the ones inside dahs, where the 100 ms
  // window sees the whole tone.
  m_powers.clear();
  for (std::size_t i = 0; i < m_recentOnPowers.size(); ++i) {
    m_powers.push_back(m_recentOnPowers[i].power);
  }
  return MeanOfLoudest(m_powers);
}

std::optional<double> ToneTracker::nearKeyDownPower(long long wanted) const {
  // The blocks decided after this one (they wait for the smoothing) are heard too, so
  // that the level is taken around the block, not only behind it.
  std::vector<float> &powers = m_powers;
  powers.clear();
  int keyed = 0;
  for (const Decided &d : m_decided) {
    if (d.block <= wanted) continue;
    for (float power : d.onPowers) {
      powers.push_back(power);
      keyed += power > d.keyedPower;
    }
  }
  // Back from there, only as far as it takes to hear enough of the key down: the nearer
  // the hops, the closer the level follows a fade.
  for (std::size_t back = m_recentOnPowers.size();
       back > 0 && (keyed < NearKeyedHops || powers.size() < NearLeastHops) &&
       powers.size() < NearMostHops;
       --back) {
    const HopPower &hop = m_recentOnPowers[back - 1];
    powers.push_back(hop.power);
    keyed += hop.keyed;
  }
  // Too deep in the noise for that, it says nothing.
  if (keyed < NearKeyedHops) return std::nullopt;
  // No more of them than were keyed: after the last element, the silence is no level.
  return MeanOfLoudest(powers, std::size_t(keyed));
}

std::vector<TrackPoint> ToneTracker::finish() {
  std::vector<TrackPoint> points;
  if (!m_blocks.empty()) {
    // Settle every waiting block along the best path to the last one.
    std::vector<int> states(m_blocks.size());
    int state = int(std::max_element(m_score.begin(), m_score.end()) - m_score.begin());
    for (std::size_t j = m_blocks.size(); j-- > 0;) {
      states[j] = state;
      if (j > 0) state = m_backPointers[j][std::size_t(state)];
    }
    for (std::size_t j = 0; j < m_blocks.size(); ++j) decide(m_blocks[j], states[j]);
    m_blocks.clear();
    m_backPointers.clear();
  }
  // Smooth the last blocks with what there is.
  const long long last = m_decided.empty() ? m_nextEmitted - 1 : m_decided.back().block;
  for (long long k = 0; k < SmoothingRadius; ++k) {
    Decided pad;
    pad.block = last + 1 + k;
    pad.noiseVariance = m_decided.empty() ? 0 : m_decided.back().noiseVariance;
    m_decided.push_back(pad);
  }
  while (m_nextEmitted <= last) {
    if (auto point = emitSmoothed())
      points.push_back(*point);
    else
      break;
  }
  return points;
}

}  // namespace varnock::audio::track
