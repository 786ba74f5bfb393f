// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/frame/spinnotches.h"

#include "audio/common/decodertime.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace varnock::audio::frame {

namespace {

/// Spin fading comes round with a period of a second or more, each turn a little early
/// or late: a jitter of up to this share of the period, growing as the square root of
/// the turns counted.
constexpr double ShortestPeriodSeconds = 1;
constexpr double JitterShare = 0.06;
/// It takes this many intervals between notches found, three in four a whole number of
/// periods, to say the fading is periodic; an interval may span this many periods.
constexpr int LeastIntervals = 3;
constexpr int MostPeriodsInInterval = 4;

/// The period the notches found come round with: the longest that puts nearly every
/// interval between them at a whole number of periods. None unless there are enough of
/// them for that to be more than chance.
std::optional<double> spinPeriod(const std::vector<double> &intervals) {
  if (int(intervals.size()) < LeastIntervals) return std::nullopt;
  const double shortest = ChunksOfSeconds(ShortestPeriodSeconds);
  std::optional<double> best;
  int bestFit = 0;
  double bestCandidate = 0;
  for (double interval : intervals) {
    for (int k = 1; k <= MostPeriodsInInterval; ++k) {
      const double period = interval / k;
      if (period < shortest) continue;
      int fit = 0;
      double spanned = 0, periods = 0;
      for (double d : intervals) {
        const double n = std::round(d / period);
        if (n >= 1 && std::abs(d - n * period) <= JitterShare * period * std::sqrt(n)) {
          ++fit;
          spanned += d;
          periods += n;
        }
      }
      // The period that fits the most intervals, the longest of those: a multiple of the
      // true one fits fewer, a fraction of it as many.
      if (fit * 4 < int(intervals.size()) * 3) continue;
      if (fit > bestFit || (fit == bestFit && period > bestCandidate)) {
        best = spanned / periods;
        bestFit = fit;
        bestCandidate = period;
      }
    }
  }
  return best;
}

}  // namespace

std::vector<ChunkSpan> PeriodicFades(std::vector<double> middles, long long fromChunk,
                                     long long toChunk) {
  std::sort(middles.begin(), middles.end());
  // A notch found from both its edges counts once.
  std::vector<double> notches;
  for (double middle : middles) {
    if (notches.empty() || middle - notches.back() > ChunksOfSeconds(ShortestPeriodSeconds) / 2) {
      notches.push_back(middle);
    }
  }
  std::vector<double> intervals;
  for (std::size_t i = 1; i < notches.size(); ++i) intervals.push_back(notches[i] - notches[i - 1]);
  const std::optional<double> period = spinPeriod(intervals);
  if (!period) return {};
  const double half = ChunksOfSeconds(NotchHalfSeconds);
  std::vector<ChunkSpan> spans;
  const auto predict = [&](double middle, double periodsAway) {
    const double jitter = JitterShare * *period * std::sqrt(periodsAway);
    spans.emplace_back(std::llround(middle - half - jitter), std::llround(middle + half + jitter));
  };
  for (std::size_t i = 1; i < notches.size(); ++i) {
    const double n = std::round(intervals[i - 1] / *period);
    for (double m = 1; m < n; ++m) {
      // Pinned at both ends, a turn in between strays less than one counted from one end.
      predict(notches[i - 1] + m * intervals[i - 1] / n, m * (n - m) / n);
    }
  }
  for (double m = 1; m <= MostPeriodsInInterval; ++m) {
    if (notches.front() - m * *period + half > double(fromChunk)) {
      predict(notches.front() - m * *period, m);
    }
    if (notches.back() + m * *period - half < double(toChunk)) {
      predict(notches.back() + m * *period, m);
    }
  }
  return spans;
}

}  // namespace varnock::audio::frame
