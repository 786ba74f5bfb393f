// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/frame/heldtiming.h"

#include "audio/keying/beaconslots.h"

#include <cmath>
#include <deque>
#include <limits>
#include <utility>

namespace varnock::audio::frame {

namespace {

constexpr int Rounds = 3;
/// How far either side the nearby level reaches.
constexpr double NearbySeconds = 1;

/// Solves m · x = v for four unknowns (Gaussian elimination with pivoting); false where
/// m is singular.
bool solveFour(double m[4][4], double v[4], double x[4]) {
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int row = col + 1; row < 4; ++row) {
      if (std::abs(m[row][col]) > std::abs(m[pivot][col])) pivot = row;
    }
    if (std::abs(m[pivot][col]) < 1e-12) return false;
    std::swap(m[col], m[pivot]);
    std::swap(v[col], v[pivot]);
    for (int row = col + 1; row < 4; ++row) {
      const double factor = m[row][col] / m[col][col];
      for (int k = col; k < 4; ++k) m[row][k] -= factor * m[col][k];
      v[row] -= factor * v[col];
    }
  }
  for (int row = 3; row >= 0; --row) {
    double sum = v[row];
    for (int k = row + 1; k < 4; ++k) sum -= m[row][k] * x[k];
    x[row] = sum / m[row][row];
  }
  return true;
}

/// How far from `atChunk` a character scores best, within `reach` chunks either way.
int bestMove(const UnitScores &units, keying::MorsePattern pattern, double atChunk,
             double unitChunks, int reach) {
  const std::vector<keying::ElementRun> runs = keying::ElementRuns(pattern);
  int best = 0;
  double bestScore = -std::numeric_limits<double>::infinity();
  for (int move = -reach; move <= reach; ++move) {
    double score = 0;
    for (const keying::ElementRun &run : runs) {
      for (int k = 0; k < run.units; ++k) {
        score += units.at(std::llround(atChunk + move + (run.offsetUnits + k) * unitChunks));
      }
    }
    if (score > bestScore) {
      bestScore = score;
      best = move;
    }
  }
  return best;
}

}  // namespace

UnitScores ScoreUnits(const keying::KeyingScorer &unitScorer, const track::MixedSignal &signal,
                      long long fromChunk, long long toChunk) {
  UnitScores units;
  units.firstChunk = std::max(fromChunk, signal.firstKept());
  const int unit = unitScorer.stepsPerUnit();
  for (long long chunk = units.firstChunk; chunk < toChunk && chunk + unit <= signal.available();
       ++chunk) {
    units.scores.push_back(unitScorer.keyDown(signal, chunk, chunk + unit));
    units.expected.push_back(unitScorer.expectedKeyDown(signal, chunk, unit));
  }
  // The highest within a second either side, through a window that slides.
  const auto reach = std::size_t(ChunksOfSeconds(NearbySeconds));
  const std::size_t count = units.expected.size();
  units.nearbyHighest.resize(count);
  std::deque<std::size_t> window;  // indices of falling values
  std::size_t added = 0;
  for (std::size_t i = 0; i < count; ++i) {
    for (; added < count && added <= i + reach; ++added) {
      while (!window.empty() && units.expected[window.back()] <= units.expected[added]) {
        window.pop_back();
      }
      window.push_back(added);
    }
    while (window.front() + reach < i) window.pop_front();
    units.nearbyHighest[i] = units.expected[window.front()];
  }
  return units;
}

HeldGrid FitHeldGrid(const UnitScores &units, const FrameTiming &timing,
                     std::span<const keying::CharSlot> slots,
                     std::span<const keying::MorsePattern> traced) {
  HeldGrid grid{timing.originChunk, timing.unitChunks, timing.charGapUnits, timing.wordGapUnits};
  const int reach = int(std::lround(grid.unitChunks / 2));
  for (int round = 0; round < Rounds; ++round) {
    // Each character's start where its elements score best, against its elements' and
    // gaps' units before it: start = origin + unit · elements + char gap · char gaps +
    // word gap · word gaps, all in chunks, by least squares. A character that moved the
    // whole half unit found nothing better within it, and says nothing.
    double m[4][4] = {}, v[4] = {};
    double elements = 0, charGaps = 0, wordGaps = 0;
    for (std::size_t c = 0; c < traced.size(); ++c) {
      const double at = grid.originChunk +
                        (elements + charGaps * grid.charGapUnits + wordGaps * grid.wordGapUnits) *
                            grid.unitChunks;
      const int move = bestMove(units, traced[c], at, grid.unitChunks, reach);
      if (std::abs(move) < reach) {
        const double x[4] = {1, elements, charGaps, wordGaps};
        for (int i = 0; i < 4; ++i) {
          for (int j = 0; j < 4; ++j) m[i][j] += x[i] * x[j];
          v[i] += x[i] * (at + move);
        }
      }
      elements += keying::PatternUnits(traced[c]);
      (slots[c].gapAfter == keying::CharSlot::GapAfter::Word ? wordGaps : charGaps) += 1;
    }
    double fitted[4];
    if (!solveFour(m, v, fitted) || !(fitted[1] > 0)) break;
    grid.originChunk = fitted[0];
    grid.unitChunks = fitted[1];
    grid.charGapUnits = std::clamp(fitted[2] / fitted[1], 2.5, 6.5);
    grid.wordGapUnits = std::clamp(fitted[3] / fitted[1], 6.0, 11.0);
  }
  return grid;
}

}  // namespace varnock::audio::frame
