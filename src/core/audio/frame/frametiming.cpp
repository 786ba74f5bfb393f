// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/frame/frametiming.h"

#include "audio/keying/beaconslots.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace varnock::audio::frame {

namespace {

constexpr int Rounds = 4;
/// A distance further than this from what the unit and the gaps make of it was read
/// from a character read wrong, and is left out of the next round.
constexpr double OutlierUnits = 0.75;

/// Where each character starts, in units from the first, with these gaps.
std::vector<double> placesInUnits(std::span<const keying::MorsePattern> patterns,
                                  std::span<const keying::CharSlot> slots, double charGapUnits,
                                  double wordGapUnits) {
  std::vector<double> places(patterns.size(), 0.0);
  for (std::size_t c = 1; c < patterns.size(); ++c) {
    const auto gap = slots[c - 1].gapAfter;
    places[c] = places[c - 1] + keying::PatternUnits(patterns[c - 1]) +
                (gap == keying::CharSlot::GapAfter::Word ? wordGapUnits : charGapUnits);
  }
  return places;
}

/// From one character's start to the next: the elements' units of the first, and
/// whether a word gap follows it.
struct Distance {
  double chunks;
  int elementUnits;
  bool word;
};

/// The unit and the two gaps, in chunks, fitted to the distances kept by least squares:
/// distance = unit · elements + the gap that follows. False where they do not say.
bool fitDistances(const std::vector<Distance> &distances, const std::vector<bool> &kept,
                  double &unit, double &charGap, double &wordGap) {
  // The normal equations; the two gaps never occur together, so they drop out in turn.
  double ee = 0, ec = 0, ew = 0, cc = 0, ww = 0, ed = 0, cd = 0, wd = 0;
  for (std::size_t i = 0; i < distances.size(); ++i) {
    if (!kept[i]) continue;
    const Distance &d = distances[i];
    const double e = d.elementUnits;
    ee += e * e;
    ed += e * d.chunks;
    if (d.word) {
      ew += e;
      ww += 1;
      wd += d.chunks;
    } else {
      ec += e;
      cc += 1;
      cd += d.chunks;
    }
  }
  if (cc <= 0 || ww <= 0) return false;
  const double reduced = ee - ec * ec / cc - ew * ew / ww;
  if (!(reduced > 0)) return false;
  unit = (ed - ec * cd / cc - ew * wd / ww) / reduced;
  charGap = (cd - ec * unit) / cc;
  wordGap = (wd - ew * unit) / ww;
  return unit > 0;
}

/// Solves m · x = v for three unknowns by Cramer's rule; false where m is singular.
bool SolveThree(const double m[3][3], const double v[3], double x[3]) {
  const auto det = [](const double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  const double d = det(m);
  if (std::abs(d) < 1e-9) return false;
  for (int k = 0; k < 3; ++k) {
    double a[3][3];
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) a[i][j] = j == k ? v[i] : m[i][j];
    }
    x[k] = det(a) / d;
  }
  return true;
}

}  // namespace

FrameTiming MeasureFrameTiming(std::span<const keying::MorsePattern> patterns,
                               std::span<const double> startChunks,
                               std::span<const keying::CharSlot> slots, double charGapUnits,
                               double wordGapUnits) {
  FrameTiming timing;
  timing.charGapUnits = charGapUnits;
  timing.wordGapUnits = wordGapUnits;
  std::vector<Distance> distances;
  double chunks = 0, units = 0;
  for (std::size_t c = 0; c + 1 < patterns.size(); ++c) {
    const bool word = slots[c].gapAfter == keying::CharSlot::GapAfter::Word;
    distances.push_back(
        {startChunks[c + 1] - startChunks[c], keying::PatternUnits(patterns[c]), word});
    chunks += distances.back().chunks;
    units += distances.back().elementUnits + (word ? wordGapUnits : charGapUnits);
  }
  // The first guess at the gaps the frame was read with; then each round leaves out the
  // distances the last one does not explain.
  double unit = chunks / units;
  double charGap = charGapUnits * unit, wordGap = wordGapUnits * unit;
  std::vector<bool> kept(distances.size(), true);
  for (int round = 0; round < Rounds; ++round) {
    for (std::size_t i = 0; i < distances.size(); ++i) {
      const Distance &d = distances[i];
      const double expected = unit * d.elementUnits + (d.word ? wordGap : charGap);
      kept[i] = std::abs(d.chunks - expected) < OutlierUnits * unit;
    }
    if (!fitDistances(distances, kept, unit, charGap, wordGap)) break;
  }
  timing.charGapUnits = std::clamp(charGap / unit, 2.5, 6.5);
  timing.wordGapUnits = std::clamp(wordGap / unit, 6.0, 11.0);
  // The distances kept split the frame into stretches read right. Within each, the starts
  // against the elements and gaps before them give the unit and the gaps more exactly
  // than the distances do, where each start was read a little off: start = origin +
  // unit · elements + char gap · char gaps + word gap · word gaps (chunks), one unit and
  // one pair of gaps for all, each stretch its own origin, by least squares.
  double xx[3][3] = {}, xy[3] = {};
  for (std::size_t from = 0; from < patterns.size();) {
    std::size_t to = from + 1;
    while (to < patterns.size() && kept[to - 1]) ++to;
    // The stretch's starts and counts, less their means.
    std::vector<std::array<double, 4>> rows;  // elements, char gaps, word gaps, start
    double elements = 0, charGaps = 0, wordGaps = 0;
    for (std::size_t c = 0; c < patterns.size() && c < to; ++c) {
      if (c >= from) rows.push_back({elements, charGaps, wordGaps, startChunks[c]});
      elements += keying::PatternUnits(patterns[c]);
      (slots[c].gapAfter == keying::CharSlot::GapAfter::Word ? wordGaps : charGaps) += 1;
    }
    std::array<double, 4> mean{};
    for (const auto &row : rows) {
      for (int k = 0; k < 4; ++k) mean[std::size_t(k)] += row[std::size_t(k)] / double(rows.size());
    }
    for (const auto &row : rows) {
      for (int i = 0; i < 3; ++i) {
        const double xi = row[std::size_t(i)] - mean[std::size_t(i)];
        for (int j = 0; j < 3; ++j) xx[i][j] += xi * (row[std::size_t(j)] - mean[std::size_t(j)]);
        xy[i] += xi * (row[3] - mean[3]);
      }
    }
    from = to;
  }
  double fitted[3];
  if (SolveThree(xx, xy, fitted) && fitted[0] > 0) {
    unit = fitted[0];
    timing.charGapUnits = std::clamp(fitted[1] / unit, 2.5, 6.5);
    timing.wordGapUnits = std::clamp(fitted[2] / unit, 6.0, 11.0);
  }
  timing.unitChunks = unit;
  // The characters up to the first distance left out place the origin: they hold the
  // call sign and the markers, where a header was found.
  const std::vector<double> places =
      placesInUnits(patterns, slots, timing.charGapUnits, timing.wordGapUnits);
  std::size_t firstStretch = 1;
  while (firstStretch < patterns.size() && kept[firstStretch - 1]) ++firstStretch;
  double sum = 0;
  for (std::size_t c = 0; c < firstStretch; ++c) sum += startChunks[c] - places[c] * unit;
  timing.originChunk = sum / double(firstStretch);
  return timing;
}

}  // namespace varnock::audio::frame
