// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/track/unitestimator.h"

#include "audio/common/estimation.h"
#include "audio/common/fftwrealplan.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace varnock::audio::track {

namespace {
constexpr int SpectrumChunks = 1 << 15;       // 65 s at 2 ms
constexpr long long EstimateEvery = 2500;     // 5 s
constexpr long long FirstEstimate = 10000;    // after 20 s
constexpr long long ShortestEstimate = 2500;  // 5 s, at the end of a short recording
constexpr double LowestUnitSeconds = 0.040;   // 30 WPM
constexpr double HighestUnitSeconds = 0.130;  // 9 WPM
// The chosen line must stand this far above the spectrum's typical level, and a lower
// line counts as the fundamental if it has half the strongest one's height.
constexpr double Significance = 12;
constexpr double FundamentalShare = 0.4;
// A frame surer than this sets the unit.
constexpr double SureFrame = 0.5;
}  // namespace

UnitEstimator::UnitEstimator() = default;

UnitEstimator::~UnitEstimator() = default;

void UnitEstimator::advance(const MixedSignal &signal) {
  if (m_next < signal.firstKept() + ChangeHalfChunks)
    m_next = signal.firstKept() + ChangeHalfChunks;
  while (m_next + ChangeHalfChunks <= signal.available()) {
    const double before = std::abs(signal.sum(m_next - ChangeHalfChunks, m_next));
    const double after = std::abs(signal.sum(m_next, m_next + ChangeHalfChunks));
    m_change.push_back(float((after - before) * (after - before)));
    if (m_change.size() > SpectrumChunks) m_change.pop_front();
    ++m_next;
    if (++m_sinceEstimate >= EstimateEvery && (long long)m_change.size() >= FirstEstimate) {
      m_sinceEstimate = 0;
      estimate();
    }
  }
}

void UnitEstimator::finish() {
  if (!m_unitSeconds && (long long)m_change.size() >= ShortestEstimate) estimate();
}

void UnitEstimator::useFrameTiming(double unitSeconds, double wordGapUnits, double confidence) {
  m_wordGapUnits = wordGapUnits;
  if (confidence > SureFrame) m_frameUnitSeconds = unitSeconds;
}

KeyingTiming UnitEstimator::timing() const {
  return {m_frameUnitSeconds ? m_frameUnitSeconds : m_unitSeconds, m_wordGapUnits};
}

void UnitEstimator::estimate() {
  if (!m_plan) m_plan = std::make_unique<FftwRealPlan>(SpectrumChunks);
  // The mean removed, zero beyond what there is.
  double mean = 0;
  for (float c : m_change) mean += c;
  mean /= double(m_change.size());
  std::size_t n = 0;
  for (float c : m_change) m_plan->input[n++] = float(c - mean);
  for (; n < SpectrumChunks; ++n) m_plan->input[n] = 0;
  m_plan->execute();

  const double binHz = 1.0 / SecondsOfChunks(SpectrumChunks);
  const int low = int(std::floor(1.0 / HighestUnitSeconds / binHz));
  const int high = int(std::ceil(1.0 / LowestUnitSeconds / binHz));
  std::vector<double> power;
  for (int k = low - 2; k <= high + 2; ++k) {
    const double re = m_plan->output[k][0];
    const double im = m_plan->output[k][1];
    power.push_back(re * re + im * im);
  }
  const auto at = [&](int k) { return power[std::size_t(k - low + 2)]; };
  std::vector<double> sorted(power.begin(), power.end());
  std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
  const double typical = sorted[sorted.size() / 2];
  double strongest = 0;
  for (int k = low; k <= high; ++k) strongest = std::max(strongest, at(k));
  // Digital silence has no lines at all, and no speed.
  if (strongest <= 0 || strongest < Significance * typical) return;
  for (int k = low; k <= high; ++k) {
    const bool peak = at(k) >= at(k - 1) && at(k) >= at(k + 1) &&
                      at(k) >= std::max(FundamentalShare * strongest, Significance * typical);
    if (!peak) continue;
    // Between the bins, by a parabola through the logarithms.
    const double offset = ParabolicPeakOffset(std::log(at(k - 1) + 1e-30), std::log(at(k) + 1e-30),
                                              std::log(at(k + 1) + 1e-30));
    m_unitSeconds = 1.0 / ((k + offset) * binHz);
    return;
  }
}

}  // namespace varnock::audio::track
