// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/framedecoder.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace varnock::audio {

namespace {

constexpr int StepsPerUnit = 6;
constexpr int GroupCount = 13;
constexpr int FirstGroupSlot = 9;
constexpr int FrameSlots = 52;
/// The fraction of a perfect header's score a fit must reach to count as a header.
constexpr float HeaderShare = 0.35f;
/// Below this a perfect header would be too weak to tell from noise at all.
constexpr float WeakestHeader = 150;
/// How long the end of a frame must stay the best end before it is taken.
constexpr double SettleSeconds = 0.7;
constexpr int LongestFrameUnits = 1000;

CharSlot fixedSlot(QChar character, CharSlot::GapAfter gap) {
  CharSlot slot;
  slot.candidates = {*PatternOf(character)};
  slot.gapAfter = gap;
  return slot;
}

CharSlot groupSlot(CharSlot::GapAfter gap) {
  CharSlot slot;
  for (QChar c : GroupAlphabet) slot.candidates.push_back(*PatternOf(c));
  slot.candidatePrior = -std::log(float(GroupAlphabet.size()));
  slot.wildcard = true;
  slot.gapAfter = gap;
  return slot;
}

/// Units from a character's first element to the end of its last.
int patternUnits(MorsePattern pattern) {
  int units = std::max(0, pattern.length - 1);
  for (int e = 0; e < pattern.length; ++e) units += pattern.isDah(e) ? 3 : 1;
  return units;
}

/// The key-down scores of runs ending at boundary `step`, for the lengths a dit or a dah
/// may have (the others are never read).
void scoreRunsEndingAt(const KeyingScorer &scorer, long long step, std::vector<float> &scores) {
  static const std::vector<int> lengths = KeyDownLengths(StepsPerUnit);
  for (int d : lengths) {
    scores[std::size_t(d)] =
        step - d >= 0 ? scorer.keyDown(step - d, step) : RunDecoder::Impossible;
  }
}

/// The best score of three group characters between two fixed boundaries of the grid,
/// each character limited as `slots` say, from the key-down scores at each boundary.
float segmentScore(const RunTiming &timing, const std::vector<CharSlot> &slots, int fromStep,
                   int toStep, const std::vector<std::vector<float>> &scores) {
  const KeyingGrammar grammar(slots, timing);
  RunDecoder decoder(grammar, false, 0, 0, false);
  for (int step = fromStep; step <= toStep; ++step) {
    decoder.advance(scores[std::size_t(step - fromStep)]);
  }
  return decoder.slotEnd(int(slots.size()) - 1, toStep - fromStep).score;
}

}  // namespace

bool HeardFrame::complete() const {
  return std::all_of(groups.begin(), groups.end(),
                     [](const GroupReading &g) { return g.readable; });
}

QString HeardFrame::line() const {
  QString line = QStringLiteral("BJ1SAXWXW");
  for (const GroupReading &group : groups) line += group.text;
  return line + QStringLiteral("XWXW");
}

QString HeardFrame::displayText() const {
  QString text = QStringLiteral("BJ1SA XW XW");
  for (const GroupReading &group : groups) {
    text += u' ';
    text += group.readable ? group.text : u'[' + group.text + u']';
  }
  return text + QStringLiteral(" XW XW");
}

std::vector<CharSlot> BeaconSlots(bool headerOnly) {
  using Gap = CharSlot::GapAfter;
  std::vector<CharSlot> slots;
  for (QChar c : QStringView(u"BJ1S")) slots.push_back(fixedSlot(c, Gap::Char));
  slots.push_back(fixedSlot(u'A', Gap::Word));
  slots.push_back(fixedSlot(u'X', Gap::Char));
  slots.push_back(fixedSlot(u'W', Gap::Word));
  slots.push_back(fixedSlot(u'X', Gap::Char));
  slots.push_back(fixedSlot(u'W', headerOnly ? Gap::None : Gap::Word));
  if (headerOnly) return slots;
  for (int g = 0; g < GroupCount; ++g) {
    slots.push_back(groupSlot(Gap::Char));
    slots.push_back(groupSlot(Gap::Char));
    slots.push_back(groupSlot(Gap::Word));
  }
  slots.push_back(fixedSlot(u'X', Gap::Char));
  slots.push_back(fixedSlot(u'W', Gap::Word));
  slots.push_back(fixedSlot(u'X', Gap::Char));
  slots.push_back(fixedSlot(u'W', Gap::None));
  return slots;
}

// --- the header -----------------------------------------------------------------------

namespace {
RunTiming timingFor(double charGapUnits, double wordGapUnits) {
  RunTiming timing;
  timing.stepsPerUnit = StepsPerUnit;
  timing.charGapUnits = charGapUnits;
  timing.wordGapUnits = wordGapUnits;
  return timing;
}
}  // namespace

HeaderSearch::HeaderSearch(const Baseband &baseband, double originChunk, double unitChunks,
                           double charGapUnits, double wordGapUnits)
    : m_baseband(baseband),
      m_unitChunks(unitChunks),
      m_timing(timingFor(charGapUnits, wordGapUnits)),
      m_grammar(BeaconSlots(true), m_timing),
      m_scorer(baseband, originChunk, unitChunks / StepsPerUnit, StepsPerUnit),
      m_decoder(m_grammar, true, 0, 0, false),
      m_generic(StepsPerUnit),
      m_keyDown(std::size_t(std::max(m_grammar.longestKeyDown(), m_generic.longestKeyDown()) + 1)) {
  m_nextStep = 0;
}

std::vector<HeaderSearch::Detection> HeaderSearch::advance() {
  std::vector<Detection> found;
  const int lastSlot = m_grammar.slotCount() - 1;
  const int hold = 2 * StepsPerUnit;
  while (m_scorer.available(m_nextStep)) {
    const int step = int(m_nextStep++);
    scoreRunsEndingAt(m_scorer, step, m_keyDown);
    m_decoder.advance(m_keyDown);
    m_generic.advance(m_keyDown);
    const RunDecoder::SlotEnd &end = m_decoder.slotEnd(lastSlot, step);
    if (end.score > 0) {
      const float lead = end.score - (m_generic.bestUpTo(step) - m_generic.bestUpTo(end.pathStart));
      if (!m_candidate || lead > m_candidate->lead) {
        // What a perfect header would score here: its key-down runs, each at the level.
        float perfect = 0;
        for (const CharSlot &slot : BeaconSlots(true)) {
          const MorsePattern pattern = slot.candidates.front();
          for (int e = 0; e < pattern.length; ++e) {
            perfect += m_scorer.expectedKeyDown(step, (pattern.isDah(e) ? 3 : 1) * StepsPerUnit);
          }
        }
        if (perfect >= WeakestHeader && end.score >= HeaderShare * perfect && lead >= 0) {
          Detection detection;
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
      }
    }
    if (m_candidate && step - m_candidateStep > hold) {
      found.push_back(*m_candidate);
      m_candidate.reset();
    }
    m_generic.discardBefore(step - 2000);
  }
  return found;
}

// --- the frame ------------------------------------------------------------------------

FrameDecoder::FrameDecoder(const Baseband &baseband, const HeaderSearch::Detection &header,
                           double readableConfidence)
    : m_baseband(baseband),
      m_header(header),
      m_readableConfidence(readableConfidence),
      m_slots(BeaconSlots(false)) {
  const double chunksPerStep = header.unitChunks / StepsPerUnit;
  m_origin = header.startChunk - 2 * chunksPerStep;
  m_grammar =
      std::make_unique<KeyingGrammar>(m_slots, timingFor(header.charGapUnits, header.wordGapUnits));
  m_scorer = std::make_unique<KeyingScorer>(baseband, m_origin, chunksPerStep, StepsPerUnit);
  m_decoder = std::make_unique<RunDecoder>(*m_grammar, false, 0, 4, true);
  m_generic = std::make_unique<GenericKeying>(StepsPerUnit);
  m_keyDown.resize(
      std::size_t(std::max(m_grammar->longestKeyDown(), m_generic->longestKeyDown()) + 1));
  m_nextStep = 0;
  m_lagSteps = int(std::ceil(SettleSeconds / (chunksPerStep * Baseband::ChunkSeconds)));
  m_maxSteps = LongestFrameUnits * StepsPerUnit;
}

FrameDecoder::~FrameDecoder() = default;

bool FrameDecoder::advance(bool endOfStream) {
  if (m_done) return true;
  const int lastSlot = FrameSlots - 1;
  while (m_scorer->available(m_nextStep)) {
    const int step = m_nextStep++;
    scoreRunsEndingAt(*m_scorer, step, m_keyDown);
    m_decoder->advance(m_keyDown);
    m_generic->advance(m_keyDown);
    // An end counts only where the frame explains the signal about as well as any Morse
    // would: a frame squeezed to end early leaves much of it unexplained.
    const RunDecoder::SlotEnd &end = m_decoder->slotEnd(lastSlot, step);
    const float lead = end.score - (m_generic->bestUpTo(step) - m_generic->bestUpTo(end.pathStart));
    if (end.score > m_bestEndScore && lead >= 0) {
      m_bestEndScore = end.score;
      m_bestEndStep = step;
    }
    if (m_bestEndStep >= 0 && m_bestEndScore > 0 && step - m_bestEndStep >= m_lagSteps) {
      finalize(m_bestEndStep);
      return m_done = true;
    }
    if (step >= m_maxSteps) return m_done = true;
  }
  if (endOfStream) {
    // Only a frame that ended a while before the recording did.
    if (m_bestEndStep >= 0 && m_bestEndScore > 0 &&
        m_nextStep - 1 - m_bestEndStep >= m_lagSteps / 2) {
      finalize(m_bestEndStep);
    }
    return m_done = true;
  }
  return false;
}

void FrameDecoder::finalize(int endStep) {
  const std::vector<RunDecoder::TracedChar> first = m_decoder->trace(endStep);
  if (int(first.size()) != FrameSlots) return;

  // Measure the unit and the gaps from the characters' starts: each start lies a whole
  // number of units (elements and gaps) after the frame's.
  const double chunksPerStep = m_scorer->chunksPerStep();
  std::vector<double> startChunk(FrameSlots);
  for (int c = 0; c < FrameSlots; ++c)
    startChunk[std::size_t(c)] = m_origin + first[std::size_t(c)].startStep * chunksPerStep;
  double charGap = m_header.charGapUnits;
  double wordGap = m_header.wordGapUnits;
  double unit = m_header.unitChunks;
  double origin = startChunk[0];
  for (int round = 0; round < 3; ++round) {
    std::vector<double> position(FrameSlots, 0.0);
    for (int c = 1; c < FrameSlots; ++c) {
      const auto gap = m_slots[std::size_t(c - 1)].gapAfter;
      position[std::size_t(c)] = position[std::size_t(c - 1)] +
                                 patternUnits(first[std::size_t(c - 1)].pattern) +
                                 (gap == CharSlot::GapAfter::Word ? wordGap : charGap);
    }
    const double n = FrameSlots;
    const double sx = std::accumulate(position.begin(), position.end(), 0.0);
    const double sy = std::accumulate(startChunk.begin(), startChunk.end(), 0.0);
    double sxx = 0, sxy = 0;
    for (int c = 0; c < FrameSlots; ++c) {
      sxx += position[std::size_t(c)] * position[std::size_t(c)];
      sxy += position[std::size_t(c)] * startChunk[std::size_t(c)];
    }
    unit = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    origin = (sy - unit * sx) / n;
    double charSum = 0, wordSum = 0;
    int charCount = 0, wordCount = 0;
    for (int c = 0; c + 1 < FrameSlots; ++c) {
      const double gap = (startChunk[std::size_t(c + 1)] - startChunk[std::size_t(c)]) / unit -
                         patternUnits(first[std::size_t(c)].pattern);
      if (m_slots[std::size_t(c)].gapAfter == CharSlot::GapAfter::Word) {
        wordSum += gap;
        ++wordCount;
      } else {
        charSum += gap;
        ++charCount;
      }
    }
    charGap = std::clamp(charSum / charCount, 2.5, 6.5);
    wordGap = std::clamp(wordSum / wordCount, 6.0, 11.0);
  }

  // The tone's level, measured on the elements just read.
  double magnitude = 0;
  double samples = 0;
  double trackedEnergy = 0;
  for (int c = 0; c < FrameSlots; ++c) {
    const MorsePattern pattern = first[std::size_t(c)].pattern;
    double offset = 0;
    for (int e = 0; e < pattern.length; ++e) {
      const double length = pattern.isDah(e) ? 3 : 1;
      const auto from = std::llround(startChunk[std::size_t(c)] + offset * unit);
      const auto to = std::llround(startChunk[std::size_t(c)] + (offset + length) * unit);
      if (from >= m_baseband.firstKept() && to <= m_baseband.available() && to > from) {
        magnitude += std::abs(m_baseband.prefix(to) - m_baseband.prefix(from));
        samples += double(to - from) * Baseband::ChunkSamples;
        trackedEnergy += double(to - from) * Baseband::ChunkSamples *
                         std::sqrt(m_baseband.trackAt((from + to) / 2).toneAmplitudeSquared);
      }
      offset += length + 1;
    }
  }
  const double amplitudeScale =
      trackedEnergy > 0 ? std::clamp(std::pow(magnitude / trackedEnergy, 2.0), 0.25, 4.0) : 1.0;

  // Read the frame again on the measured grid.
  const double stepChunks = unit / StepsPerUnit;
  const double secondOrigin = origin - 2 * stepChunks;
  const RunTiming timing = timingFor(charGap, wordGap);
  const KeyingGrammar grammar(m_slots, timing);
  KeyingScorer scorer(m_baseband, secondOrigin, stepChunks, StepsPerUnit);
  scorer.setAmplitudeScale(amplitudeScale);
  RunDecoder decoder(grammar, false, 0, 4, true);
  std::vector<float> keyDown(std::size_t(grammar.longestKeyDown() + 1));
  const double firstEndChunk = m_origin + endStep * chunksPerStep;
  const int expectedEnd = int(std::lround((firstEndChunk - secondOrigin) / stepChunks));
  const int lastStep = expectedEnd + 2 * StepsPerUnit;
  int bestEnd = -1;
  float bestScore = RunDecoder::Impossible;
  for (int step = 0; step <= lastStep && scorer.available(step); ++step) {
    scoreRunsEndingAt(scorer, step, keyDown);
    decoder.advance(keyDown);
    if (std::abs(step - expectedEnd) <= 2 * StepsPerUnit) {
      const float score = decoder.slotEnd(FrameSlots - 1, step).score;
      if (score > bestScore) {
        bestScore = score;
        bestEnd = step;
      }
    }
  }
  if (bestEnd < 0 || bestScore == RunDecoder::Impossible) return;
  const std::vector<RunDecoder::TracedChar> chars = decoder.trace(bestEnd);
  if (int(chars.size()) != FrameSlots) return;

  HeardFrame frame;
  frame.startSeconds = scorer.chunkOfStep(chars.front().startStep) * Baseband::ChunkSeconds;
  frame.endSeconds = scorer.chunkOfStep(chars.back().endStep) * Baseband::ChunkSeconds;
  frame.unitSeconds = unit * Baseband::ChunkSeconds;
  frame.charGapUnits = charGap;
  frame.wordGapUnits = wordGap;
  frame.confidence = 1;

  // Each group: how the reading as decoded compares with every reading that differs in
  // one character, the rest of the group free, between the same two boundaries.
  std::vector<float> scoresHere(keyDown.size());
  for (int g = 0; g < GroupCount; ++g) {
    const int firstSlot = FirstGroupSlot + 3 * g;
    const int from = chars[std::size_t(firstSlot)].startStep;
    const int to = chars[std::size_t(firstSlot + 2)].endStep;
    std::vector<std::vector<float>> scores;
    for (int step = from; step <= to; ++step) {
      scoreRunsEndingAt(scorer, step, scoresHere);
      // Runs may not reach back before the group's first boundary.
      for (std::size_t d = 0; d < scoresHere.size(); ++d) {
        if (step - (int)d < from) scoresHere[d] = RunDecoder::Impossible;
      }
      scores.push_back(scoresHere);
    }
    std::vector<CharSlot> slots(m_slots.begin() + firstSlot, m_slots.begin() + firstSlot + 3);
    std::array<MorsePattern, 3> decoded;
    GroupReading &reading = frame.groups[std::size_t(g)];
    bool characters = true;
    for (int p = 0; p < 3; ++p) {
      decoded[std::size_t(p)] = chars[std::size_t(firstSlot + p)].pattern;
      const auto character = CharacterOf(decoded[std::size_t(p)]);
      characters = characters && character.has_value();
      reading.text += character.value_or(u'?');
    }
    // The decoded reading itself.
    std::vector<CharSlot> constrained = slots;
    for (int p = 0; p < 3; ++p) {
      CharSlot &slot = constrained[std::size_t(p)];
      const bool inAlphabet = std::find(slot.candidates.begin(), slot.candidates.end(),
                                        decoded[std::size_t(p)]) != slot.candidates.end();
      slot.candidates = inAlphabet ? std::vector<MorsePattern>{decoded[std::size_t(p)]}
                                   : std::vector<MorsePattern>{};
      slot.wildcard = !inAlphabet;
    }
    const float own = segmentScore(timing, constrained, from, to, scores);
    // Every reading with one character different.
    double others = 0;
    for (int p = 0; p < 3; ++p) {
      std::vector<CharSlot> alternative = slots;
      CharSlot &slot = alternative[std::size_t(p)];
      const std::vector<MorsePattern> alphabet = slot.candidates;
      for (MorsePattern candidate : alphabet) {
        if (candidate == decoded[std::size_t(p)]) continue;
        slot.candidates = {candidate};
        slot.wildcard = false;
        others += std::exp(double(segmentScore(timing, alternative, from, to, scores) - own));
      }
      const bool decodedInAlphabet =
          std::find(alphabet.begin(), alphabet.end(), decoded[std::size_t(p)]) != alphabet.end();
      if (decodedInAlphabet) {
        slot.candidates.clear();
        slot.wildcard = true;
        slot.wildcardExcludes = alphabet;
        others += std::exp(double(segmentScore(timing, alternative, from, to, scores) - own));
      }
    }
    reading.confidence = own == RunDecoder::Impossible ? 0.0 : 1.0 / (1.0 + others);
    reading.readable = characters && reading.confidence >= m_readableConfidence;
    frame.confidence *= reading.confidence;
  }
  m_result = frame;
}

}  // namespace varnock::audio
