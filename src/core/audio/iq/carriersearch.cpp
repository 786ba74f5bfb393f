// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/iq/carriersearch.h"

#include "audio/common/fftwrealplan.h"

#include <QMutexLocker>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <numbers>
#include <optional>

namespace varnock::audio::iq {

namespace {

constexpr double WindowSeconds = 0.0625;  // 16 Hz bins
constexpr int BlockHops = 16;             // half a second of hops 31.25 ms apart
/// A bin stands well above the noise floor at this many times it, near it below this.
constexpr float HighOverFloor = 4;
constexpr float LowOverFloor = 2;
/// What a noise bin's keying comes to on average, about: each half second's score is
/// taken less this, so that a path through noise loses and the beacon's gains.
constexpr double NoiseKeying = 0.06;
/// The farthest the path moves from one half second to the next, in bins: 32 Hz.
constexpr int StepBins = 2;
/// Half seconds the path is decided behind the newest, and the smoothing's reach.
constexpr int DecisionLagBlocks = 24;
constexpr int SmoothingBlocks = 8;
/// A point's weight is the path's keying over this many half seconds either side.
constexpr int WeightBlocks = 2;
/// A decided point this far off the smoothing line is a slip of the path, left out.
constexpr double OutlierHz = 25;
/// The keying a path through noise reaches by chance, over NoiseKeying, about; and the
/// weight of a point where nothing keyed more, beside the keying of those where it did.
constexpr double ChanceKeying = 0.02;
constexpr double SilentWeight = 1e-6;
/// A line that rests on less weight than one half second of the beacon keying clearly
/// rests on nothing; the last line that did runs on for this many half seconds, then holds.
constexpr double LeastSupport = 0.003;
constexpr int HoldBlocks = 20;

/// A complex FFTW transform of one size, made under the planner's lock.
class ComplexPlan {
 public:
  explicit ComplexPlan(int size) {
    const QMutexLocker locker(&FftwRealPlan::plannerLock());
    data = fftwf_alloc_complex(std::size_t(size));
    m_plan = fftwf_plan_dft_1d(size, data, data, FFTW_FORWARD, FFTW_ESTIMATE);
  }
  ~ComplexPlan() {
    const QMutexLocker locker(&FftwRealPlan::plannerLock());
    fftwf_destroy_plan(m_plan);
    fftwf_free(data);
  }
  ComplexPlan(const ComplexPlan &) = delete;
  ComplexPlan &operator=(const ComplexPlan &) = delete;
  void execute() { fftwf_execute(m_plan); }
  fftwf_complex *data = nullptr;

 private:
  fftwf_plan m_plan = nullptr;
};

}  // namespace

struct CarrierSearch::State {
  explicit State(double rateHz)
      : rateHz(rateHz),
        window(std::max(16, int(std::lround(rateHz * WindowSeconds)) & ~1)),
        hop(window / 2),
        binHz(rateHz / window),
        sideBins(int(std::ceil(SpanHz / binHz))),
        bins(2 * sideBins + 1),
        plan(window) {
    taper.resize(std::size_t(window));
    for (int n = 0; n < window; ++n)
      taper[std::size_t(n)] =
          float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * (n + 0.5) / window));
    score.assign(std::size_t(bins), 0.0);
  }

  double rateHz;
  int window;
  int hop;
  double binHz;
  int sideBins;
  int bins;
  ComplexPlan plan;
  std::vector<float> taper;

  std::vector<std::complex<float>> pending;  ///< input not yet in a spectrum
  long long pendingStart = 0;                ///< the input sample pending[0] is
  std::vector<float> blockPower;             ///< this block's hops, bins each
  int blockHopsDone = 0;
  long long blocks = 0;

  std::vector<double> score;                   ///< the best path's keying, ending in each bin
  std::deque<std::vector<std::int8_t>> steps;  ///< per block: where each bin's path came from
  std::deque<std::vector<float>> means;        ///< per block: each bin's mean power, less the floor
  std::deque<std::vector<double>> keyings;     ///< per block: each bin's keying, less noise's
  long long firstKeptBlock = 0;                ///< the block steps.front() is
  std::vector<double> decidedHz;               ///< per block, as decided
  std::vector<double> decidedWeight;           ///< how surely the beacon keyed there
  std::vector<int> decidedBins;
  std::vector<double> smoothHz;  ///< per block, smoothed
  struct Supported {
    long long block;
    double slope;
  };
  std::optional<Supported> lastSupported;  ///< the last block whose line rested on keying
  bool finished = false;

  double blockCentre(long long block) const {
    return (double(block) * BlockHops + (BlockHops - 1) / 2.0) * hop + window / 2.0;
  }

  void feed(std::span<const std::complex<float>> samples) {
    pending.insert(pending.end(), samples.begin(), samples.end());
    std::size_t at = 0;
    while (at + std::size_t(window) <= pending.size()) {
      spectrum(pending.data() + at);
      at += std::size_t(hop);
    }
    pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(at));
    pendingStart += (long long)at;
  }

  void spectrum(const std::complex<float> *samples) {
    for (int n = 0; n < window; ++n) {
      plan.data[n][0] = samples[n].real() * taper[std::size_t(n)];
      plan.data[n][1] = samples[n].imag() * taper[std::size_t(n)];
    }
    plan.execute();
    const std::size_t row = blockPower.size();
    blockPower.resize(row + std::size_t(bins));
    for (int b = 0; b < bins; ++b) {
      const int k = (b - sideBins + window) % window;
      blockPower[row + std::size_t(b)] =
          plan.data[k][0] * plan.data[k][0] + plan.data[k][1] * plan.data[k][1];
    }
    spectrumDone();
  }

  void spectrumDone() {
    if (++blockHopsDone == BlockHops) closeBlock();
  }

  /// How keyed each bin was over the block, and the path carried one block on.
  void closeBlock() {
    std::vector<float> mean(std::size_t(bins), 0.0f);
    for (int h = 0; h < BlockHops; ++h)
      for (int b = 0; b < bins; ++b)
        mean[std::size_t(b)] += blockPower[std::size_t(h * bins + b)] / BlockHops;
    std::vector<float> sorted = mean;
    std::nth_element(sorted.begin(), sorted.begin() + bins / 2, sorted.end());
    // Without noise (a test's signal) the floor is the strongest bin's leakage, far down.
    const float strongest = *std::max_element(mean.begin(), mean.end());
    const float floor = std::max(
        {sorted[std::size_t(bins / 2)], 1e-7f * strongest, std::numeric_limits<float>::min()});
    std::vector<double> keying(std::size_t(bins), 0.0);
    for (int b = 0; b < bins; ++b) {
      int high = 0, low = 0;
      for (int h = 0; h < BlockHops; ++h) {
        const float *row = blockPower.data() + h * bins;
        // The strongest of three neighbours follows a tone that drifts across them.
        float power = row[b];
        if (b > 0) power = std::max(power, row[b - 1]);
        if (b + 1 < bins) power = std::max(power, row[b + 1]);
        if (power > HighOverFloor * floor) ++high;
        if (power < LowOverFloor * floor) ++low;
      }
      keying[std::size_t(b)] = double(high) * low / (BlockHops * BlockHops) - NoiseKeying;
    }
    for (float &m : mean) m = std::max(0.0f, m - floor);
    advancePath(keying);
    means.push_back(std::move(mean));
    keyings.push_back(std::move(keying));
    blockPower.clear();
    blockHopsDone = 0;
    ++blocks;
    if (blocks > DecisionLagBlocks) decide(blocks - 1 - DecisionLagBlocks, bestBin());
  }

  void advancePath(const std::vector<double> &keying) {
    std::vector<double> next(static_cast<std::size_t>(bins));
    std::vector<std::int8_t> from(static_cast<std::size_t>(bins));
    for (int b = 0; b < bins; ++b) {
      double best = -std::numeric_limits<double>::infinity();
      int bestStep = 0;
      for (int d = -StepBins; d <= StepBins; ++d) {
        const int source = b + d;
        if (source < 0 || source >= bins) continue;
        // Standing still wins a tie: the path stays put through silence.
        const double value = score[std::size_t(source)] - (d == 0 ? 0 : 1e-9 * std::abs(d));
        if (value > best) {
          best = value;
          bestStep = d;
        }
      }
      next[std::size_t(b)] = best + keying[std::size_t(b)];
      from[std::size_t(b)] = std::int8_t(bestStep);
    }
    const double top = *std::max_element(next.begin(), next.end());
    for (double &value : next) value -= top;  // kept near zero
    score = std::move(next);
    steps.push_back(std::move(from));
  }

  /// Where the path into `bin` at `block` came from, a block before.
  int previousBin(long long block, int bin) const {
    return bin + steps[std::size_t(block - firstKeptBlock)][std::size_t(bin)];
  }

  int bestBin() const { return int(std::max_element(score.begin(), score.end()) - score.begin()); }

  /// Decides block `target` by following the best path back from the newest block's
  /// `bin`, then forgets what no later decision needs.
  void decide(long long target, int bin) {
    std::vector<int> path(static_cast<std::size_t>(blocks - target));
    for (long long block = blocks - 1; block >= target; --block) {
      path[std::size_t(block - target)] = bin;
      if (block > target) bin = previousBin(block, bin);
    }
    keep(target, path);
    while (firstKeptBlock < target - WeightBlocks) {
      steps.pop_front();
      means.pop_front();
      keyings.pop_front();
      ++firstKeptBlock;
    }
    smoothUpTo((long long)decidedHz.size() - SmoothingBlocks);
  }

  /// Keeps block `block`'s point of the path (`ahead` holds the path's bins from it on),
  /// weighted by how keyed the sound was along the path about it: where the beacon is
  /// silent, the path wanders through the noise, and its points there must not pull the
  /// line.
  void keep(long long block, const std::vector<int> &ahead) {
    const int bin = ahead.front();
    decidedBins.push_back(bin);
    decidedHz.push_back(refinedHz(block, bin));
    double sum = 0;
    int count = 0;
    for (long long b = std::max(firstKeptBlock, block - WeightBlocks);
         b <= block + WeightBlocks && b - block < (long long)ahead.size(); ++b) {
      const int at = b < block ? decidedBins[std::size_t(b)] : ahead[std::size_t(b - block)];
      sum += keyings[std::size_t(b - firstKeptBlock)][std::size_t(at)];
      ++count;
    }
    // A path through noise picks the bins that keyed most by chance, but cannot keep
    // doing so block after block as the beacon does: what the path's keying about the
    // point reaches by chance counts for nothing, and the rest squared, so that the
    // beacon's points alone draw the line.
    const double keying = sum / count;
    decidedWeight.push_back(std::pow(std::max(0.0, keying - ChanceKeying), 2) + SilentWeight);
  }

  /// The frequency near the path's bin: the path may run beside the strongest bin, since
  /// a bin is judged with its neighbours, so the strongest within two bins is taken, and
  /// moved to where its power and its neighbours' centres.
  double refinedHz(long long block, int bin) const {
    const std::vector<float> &mean = means[std::size_t(block - firstKeptBlock)];
    int peak = bin;
    for (int b = std::max(0, bin - StepBins); b <= std::min(bins - 1, bin + StepBins); ++b)
      if (mean[std::size_t(b)] > mean[std::size_t(peak)]) peak = b;
    double weight = 0, sum = 0;
    for (int b = std::max(0, peak - 1); b <= std::min(bins - 1, peak + 1); ++b) {
      weight += mean[std::size_t(b)];
      sum += mean[std::size_t(b)] * (b - peak);
    }
    const double offset = weight > 0 ? sum / weight : 0;
    return (peak - sideBins + offset) * binHz;
  }

  /// Smooths the decided points up to block `end` (not included).
  void smoothUpTo(long long end) {
    const auto decided = (long long)decidedHz.size();
    while ((long long)smoothHz.size() < std::min(end, decided)) {
      const long long j = (long long)smoothHz.size();
      const long long from = std::max(0LL, j - SmoothingBlocks);
      const long long to = std::min(decided - 1, j + SmoothingBlocks);
      const Line line = LineAt(j, from, to);
      if (line.support >= LeastSupport || !lastSupported) {
        smoothHz.push_back(line.value);
        if (line.support >= LeastSupport) lastSupported = {j, line.slope};
        continue;
      }
      // Nothing keyed about here: the beacon is silent or gone. The line it last drew
      // runs on a while, then holds, rather than follow the path through the noise.
      const double blocksOn = double(std::min(j - lastSupported->block, (long long)HoldBlocks));
      const double slope =
          std::clamp(lastSupported->slope, -double(StepBins) * binHz, double(StepBins) * binHz);
      smoothHz.push_back(smoothHz[std::size_t(lastSupported->block)] + slope * blocksOn);
    }
  }

  struct Line {
    double value = 0;
    double slope = 0;    ///< Hz a block
    double support = 0;  ///< the weight of the points it rests on
  };

  /// A straight line through the decided points from..to at block j, fitted three times:
  /// each time without the points far off the line before.
  Line LineAt(long long j, long long from, long long to) const {
    Line line{decidedHz[std::size_t(j)], 0, 0};
    for (int pass = 0; pass < 3; ++pass) {
      double w = 0, x = 0, y = 0, xx = 0, xy = 0;
      for (long long i = from; i <= to; ++i) {
        const double f = decidedHz[std::size_t(i)];
        if (pass > 0 && std::abs(f - (line.value + line.slope * double(i - j))) > OutlierHz)
          continue;
        const double dx = double(i - j);
        const double weight = decidedWeight[std::size_t(i)];
        w += weight;
        x += weight * dx;
        y += weight * f;
        xx += weight * dx * dx;
        xy += weight * dx * f;
      }
      if (w == 0) break;
      const double spread = w * xx - x * x;
      line.slope = spread > 0 ? (w * xy - x * y) / spread : 0;
      line.value = (y - line.slope * x) / w;
      line.support = w;
    }
    return line;
  }

  void finish() {
    if (finished) return;
    if (blockHopsDone > 0) {
      // A part block still says where the path goes: its hops stand in for the rest.
      const int done = blockHopsDone;
      blockPower.resize(std::size_t(BlockHops * bins));
      for (int h = done; h < BlockHops; ++h)
        std::copy_n(blockPower.begin() + (h % done) * bins, bins, blockPower.begin() + h * bins);
      blockHopsDone = BlockHops - 1;
      spectrumDone();
    }
    finished = true;
    if (blocks == 0) return;
    // Every block not yet decided, along the best path back from the last.
    const auto first = (long long)decidedHz.size();
    std::vector<int> path(static_cast<std::size_t>(blocks - first));
    int bin = bestBin();
    for (long long block = blocks - 1; block >= first; --block) {
      path[std::size_t(block - first)] = bin;
      if (block > first) bin = previousBin(block, bin);
    }
    for (long long block = first; block < blocks; ++block)
      keep(block, std::vector<int>(path.begin() + (block - first), path.end()));
    smoothUpTo(blocks);
  }
};

CarrierSearch::CarrierSearch(double rateHz) : m_state(std::make_unique<State>(rateHz)) {}
CarrierSearch::~CarrierSearch() = default;

void CarrierSearch::feed(std::span<const std::complex<float>> samples) { m_state->feed(samples); }

void CarrierSearch::finish() { m_state->finish(); }

long long CarrierSearch::settledUntil() const {
  const State &s = *m_state;
  if (s.finished) return std::numeric_limits<long long>::max();
  if (s.smoothHz.empty()) return 0;
  return (long long)std::floor(s.blockCentre((long long)s.smoothHz.size() - 1));
}

double CarrierSearch::frequencyAt(double sample) const {
  const State &s = *m_state;
  if (s.smoothHz.empty()) return 0;
  const double position = (sample - s.blockCentre(0)) / (double(BlockHops) * s.hop);
  if (position <= 0) return s.smoothHz.front();
  const auto last = double(s.smoothHz.size() - 1);
  if (position >= last) return s.smoothHz.back();
  const auto below = std::size_t(position);
  const double share = position - double(below);
  return s.smoothHz[below] * (1 - share) + s.smoothHz[below + 1] * share;
}

}  // namespace varnock::audio::iq
