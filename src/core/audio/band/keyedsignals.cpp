// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/band/keyedsignals.h"

#include "audio/band/toneband.h"

#include <algorithm>
#include <cmath>

namespace varnock::audio::band {

namespace {

// The quiet blocks are the fifth below this share, the loud ones the fifth above: the
// beacon keys well over a fifth of the time, and falls silent for longer than that.
constexpr double QuietShare = 0.2;
constexpr double LoudShare = 0.8;
// A keyed signal's quiet blocks lie near the noise: what they hold above it is less than
// the step from quiet to loud. A carrier's lie at its own level, far above its small
// spread.
constexpr double MostQuietOverSpread = 1;
constexpr double SidebandShare = 1e-3;
constexpr int NoiseSampleStride = 4;
constexpr int LowestBin = LowestToneBin;
constexpr int HighestBin = HighestToneBin;

double quantile(std::vector<float> &values, double share) {
  const auto at = std::size_t(share * double(values.size() - 1) + 0.5);
  std::nth_element(values.begin(), values.begin() + long(at), values.end());
  return values[at];
}

double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
  return values[values.size() / 2];
}

}  // namespace

KeyedSignals::KeyedSignals()
    : m_blockSum(Spectrogram::Bins, 0.0f),
      m_blockLoudest(WindowBlocks, std::vector<float>(HighestBin - LowestBin + 1, 0.0f)) {}

std::optional<std::vector<KeyedSignal>> KeyedSignals::addHop(std::span<const float> power) {
  for (int k = 0; k < Spectrogram::Bins; ++k) m_blockSum[std::size_t(k)] += power[std::size_t(k)];
  if (++m_hopsInBlock < BlockHops) return std::nullopt;
  // A tone between two bins, or drifting by a bin or two over the window, is taken at its
  // loudest of three neighbouring bins.
  auto &loudest = m_blockLoudest[std::size_t(m_blocks % WindowBlocks)];
  for (int k = LowestBin; k <= HighestBin; ++k) {
    const auto at = std::size_t(k);
    loudest[at - LowestBin] =
        std::max({m_blockSum[at - 1], m_blockSum[at], m_blockSum[at + 1]}) / float(BlockHops);
  }
  std::fill(m_blockSum.begin(), m_blockSum.end(), 0.0f);
  m_hopsInBlock = 0;
  ++m_blocks;
  if (m_blocks < WindowBlocks || m_blocks % ReportBlocks != 0) return std::nullopt;
  return find();
}

std::vector<KeyedSignal> KeyedSignals::find() const {
  // Per bin, the quiet and the loud blocks.
  const int bins = HighestBin - LowestBin + 1;
  const auto binCount = static_cast<std::size_t>(bins);
  std::vector<double> quiet(binCount, 0.0), spread(binCount, 0.0);
  std::vector<float> series(WindowBlocks);
  const auto measure = [&](int i) {
    for (int b = 0; b < WindowBlocks; ++b) {
      series[std::size_t(b)] = m_blockLoudest[std::size_t(b)][std::size_t(i)];
    }
    quiet[std::size_t(i)] = quantile(series, QuietShare);
    spread[std::size_t(i)] = quantile(series, LoudShare) - quiet[std::size_t(i)];
  };
  // Most bins hold noise alone: the medians over every fourth bin are the noise's.
  std::vector<double> sampledQuiet, sampledSpread;
  for (int i = 0; i < bins; i += NoiseSampleStride) {
    measure(i);
    sampledQuiet.push_back(quiet[std::size_t(i)]);
    sampledSpread.push_back(spread[std::size_t(i)]);
  }
  const double noiseQuiet = median(sampledQuiet);
  const double typicalSpread = median(sampledSpread);
  // The other bins only where their loudest block stands far enough above their quietest
  // for a keyed signal's spread: the quantiles lie between the two.
  for (int i = 0; i < bins; ++i) {
    if (i % NoiseSampleStride == 0) continue;
    float low = m_blockLoudest[0][std::size_t(i)], high = low;
    for (int b = 1; b < WindowBlocks; ++b) {
      const float value = m_blockLoudest[std::size_t(b)][std::size_t(i)];
      low = std::min(low, value);
      high = std::max(high, value);
    }
    if (high - low >= LeastKeying * typicalSpread) measure(i);
  }
  // Without noise (digital silence around a clean signal) a keyed signal's faint sidebands
  // would stand far above it: no signal counts whose spread is 30 dB below the strongest's.
  const double strongest = *std::max_element(spread.begin(), spread.end());
  const double noiseSpread = std::max(typicalSpread, SidebandShare * strongest);
  if (!(noiseSpread > 0)) return {};

  std::vector<int> order;  // the bins spread enough, most first
  for (int i = 0; i < bins; ++i) {
    if (spread[std::size_t(i)] >= LeastKeying * noiseSpread) order.push_back(i);
  }
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return spread[std::size_t(a)] > spread[std::size_t(b)]; });
  std::vector<KeyedSignal> found;
  std::vector<int> claimed;  // bins of the signals found so far, keyed or not
  const int separationBins = int(std::lround(SeparationHz / Spectrogram::BinHz));
  for (int i : order) {
    const bool near = std::any_of(claimed.begin(), claimed.end(),
                                  [&](int other) { return std::abs(other - i) < separationBins; });
    if (near) continue;
    // Even when it is no keyed signal, its skirts and sidebands are its own.
    claimed.push_back(i);
    const double quietExcess = quiet[std::size_t(i)] - noiseQuiet;
    if (quietExcess > MostQuietOverSpread * spread[std::size_t(i)]) continue;
    found.push_back(
        {double(LowestBin + i) * Spectrogram::BinHz, spread[std::size_t(i)] / noiseSpread});
  }
  return found;
}

}  // namespace varnock::audio::band
