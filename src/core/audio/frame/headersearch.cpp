// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/frame/headersearch.h"

#include "audio/keying/beaconslots.h"

#include <algorithm>

namespace varnock::audio::frame {

namespace {
/// The fraction of a perfect header's score a fit must reach to count as a header.
constexpr float HeaderShare = 0.35f;
/// Below this a perfect header would be too weak to tell from noise at all.
constexpr float WeakestHeader = 150;
/// How much of what any Morse explains a header may leave unexplained: its strict timing
/// costs it a little under drift and fading, while keying forced into its shape (groups,
/// another station) costs far more.
constexpr float HeaderShortfall = 0.05f;
/// How long a header must stay the best before it is reported.
constexpr int HoldSteps = 2 * SearchStepsPerUnit;
/// How far back the fit of any Morse is kept: 500 units.
constexpr int AnyMorseSteps = 2000;

}  // namespace

HeaderSearch::HeaderSearch(double originChunk, double unitChunks, double charGapUnits,
                           double wordGapUnits)
    : m_unitChunks(unitChunks),
      m_timing({.stepsPerUnit = SearchStepsPerUnit,
                .charGapUnits = charGapUnits,
                .wordGapUnits = wordGapUnits}),
      m_grammar(keying::BeaconSlots(true), m_timing),
      m_scorer(originChunk, unitChunks / SearchStepsPerUnit, SearchStepsPerUnit),
      m_search(m_grammar, {.anyStart = true}),
      m_anyMorse(SearchStepsPerUnit),
      m_keyDown(
          std::size_t(std::max(m_grammar.longestKeyDown(), m_anyMorse.longestKeyDown()) + 1)) {}

std::vector<HeaderDetection> HeaderSearch::advance(const track::MixedSignal &signal) {
  std::vector<HeaderDetection> found;
  const int lastSlot = m_grammar.slotCount() - 1;
  while (m_scorer.available(signal, m_nextStep)) {
    const int step = int(m_nextStep++);
    m_scorer.scoreRunsEndingAt(signal, step, m_keyDown);
    m_search.advance(m_keyDown);
    m_anyMorse.advance(m_keyDown);
    consider(signal, step, m_search.slotEnd(lastSlot, step));
    if (m_candidate && step - m_candidateStep > HoldSteps) {
      found.push_back(*m_candidate);
      m_candidate.reset();
    }
    m_anyMorse.discardBefore(step - AnyMorseSteps);
  }
  return found;
}

void HeaderSearch::consider(const track::MixedSignal &signal, int step,
                            const keying::GrammarSearch::SlotEnd &end) {
  if (!(end.score > 0)) return;
  const float explained = m_anyMorse.bestUpTo(step) - m_anyMorse.bestUpTo(end.pathStart);
  const float lead = end.score - (1 - HeaderShortfall) * explained;
  if (m_candidate && !(lead > m_candidate->lead)) return;
  const float perfect = perfectScore(signal, step);
  if (!(perfect >= WeakestHeader && end.score >= HeaderShare * perfect && lead >= 0)) return;
  HeaderDetection detection;
  detection.startChunk = m_scorer.originChunk() + end.pathStart * m_scorer.chunksPerStep();
  detection.endChunk = m_scorer.originChunk() + step * m_scorer.chunksPerStep();
  detection.score = end.score;
  detection.perfectScore = perfect;
  detection.lead = lead;
  detection.unitChunks = m_unitChunks;
  detection.charGapUnits = m_timing.charGapUnits;
  detection.wordGapUnits = m_timing.wordGapUnits;
  m_candidate = detection;
  m_candidateStep = step;
}

float HeaderSearch::perfectScore(const track::MixedSignal &signal, int step) const {
  float perfect = 0;
  for (const keying::CharSlot &slot : keying::BeaconSlots(true)) {
    const keying::MorsePattern pattern = slot.candidates.front();
    for (int e = 0; e < pattern.length; ++e) {
      perfect +=
          m_scorer.expectedKeyDown(signal, step, (pattern.isDah(e) ? 3 : 1) * SearchStepsPerUnit);
    }
  }
  return perfect;
}

long long HeaderSearch::firstChunkNeeded() const {
  // The longest run the next step scores reaches back this far.
  return m_scorer.chunkOfStep(m_nextStep - ((long long)m_keyDown.size() - 1));
}

}  // namespace varnock::audio::frame
