// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Looking for the beacon's header, "BJ1SA XW XW", anywhere in the keying.

#include "audio/keying/anymorsefit.h"
#include "audio/keying/grammarsearch.h"
#include "audio/keying/keyinggrammar.h"
#include "audio/keying/keyingscorer.h"
#include "audio/track/mixedsignal.h"

#include <optional>
#include <vector>

namespace varnock::audio::frame {

/// A header found in the keying.
struct HeaderDetection {
  double startChunk = 0;   ///< where the header's first element begins
  double endChunk = 0;     ///< where its last element ends
  float score = 0;         ///< the fit's log-likelihood ratio
  float perfectScore = 0;  ///< what a perfect header would score at this level
  /// Its score less that of the best fit of any Morse over the same stretch: near or
  /// above zero where the header is really there.
  float lead = 0;
  double unitChunks = 0;  ///< the unit it was searched at, chunks
  double charGapUnits = 0;
  double wordGapUnits = 0;
};

/// Looks for the header anywhere in the keying, for one guess of the unit and the gaps:
/// a search over the header's grammar that may start at any step, on a grid of four
/// steps a unit. A fit counts as a header when it reaches a good share of what a perfect
/// one would score and explains the keying nearly as well as any Morse would; the best
/// such fit is reported once it has stayed the best for two units.
class HeaderSearch {
 public:
  /// Searches from chunk `originChunk` on, at a unit of `unitChunks` (20 to 65) and gaps
  /// of `charGapUnits` (3 or 5) and `wordGapUnits` (7 or 9).
  HeaderSearch(double originChunk, double unitChunks, double charGapUnits, double wordGapUnits);
  // The search keeps a reference to the grammar beside it.
  HeaderSearch(const HeaderSearch &) = delete;
  HeaderSearch &operator=(const HeaderSearch &) = delete;

  /// Runs over the steps of `signal` not yet searched; returns the headers found.
  std::vector<HeaderDetection> advance(const track::MixedSignal &signal);
  double unitChunks() const { return m_unitChunks; }
  /// The first chunk it will read again.
  long long firstChunkNeeded() const;

 private:
  /// Whether the header ending at `step` is the best so far, and a header at all.
  void consider(const track::MixedSignal &signal, int step,
                const keying::GrammarSearch::SlotEnd &end);
  /// What a perfect header would score at `step`: its key-down runs, each at the level.
  float perfectScore(const track::MixedSignal &signal, int step) const;

  double m_unitChunks;
  keying::RunTiming m_timing;
  keying::KeyingGrammar m_grammar;
  keying::KeyingScorer m_scorer;
  keying::GrammarSearch m_search;
  keying::AnyMorseFit m_anyMorse;
  std::vector<float> m_keyDown;
  long long m_nextStep = 0;
  std::optional<HeaderDetection> m_candidate;
  int m_candidateStep = 0;
};

}  // namespace varnock::audio::frame
