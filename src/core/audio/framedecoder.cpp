// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/framedecoder.h"

#include "beaconframe.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace varnock::audio {

namespace {

constexpr int StepsPerUnit = FrameStepsPerUnit;
constexpr int GroupCount = 13;
constexpr int FirstGroupSlot = 9;
constexpr int FrameSlots = 52;
/// The fraction of a perfect header's score a fit must reach to count as a header.
constexpr float HeaderShare = 0.35f;
/// Below this a perfect header would be too weak to tell from noise at all.
constexpr float WeakestHeader = 150;
/// How much of what any Morse explains a header may leave unexplained: its strict timing
/// costs it a little under drift and fading, while keying forced into its shape (groups,
/// another station) costs far more.
constexpr float HeaderShortfall = 0.05f;
/// How long the end of a frame must stay the best end before it is taken. Its record
/// waits this long, on top of what the filters and the tone's tracking look ahead; 0.4 s
/// reads every frame of the accuracy sweep as 0.7 s did.
constexpr double SettleSeconds = 0.4;
constexpr int LongestFrameUnits = 1000;
/// How much of what any Morse explains a frame may leave unexplained at its true end.
constexpr float EndShortfall = 0.03f;
/// And over its last two groups and the trailer: a little more, and a little more still
/// for the characters' prices, since the stretch is short.
constexpr int TailSlots = 10;
constexpr float TailShortfall = 0.08f;
constexpr float TailAllowance = 10;
/// A reading this far behind the best of a group's segment adds nothing to its doubt.
constexpr float SegmentBeam = 30;
/// The time over which a frame's level is averaged: short against a fade.
constexpr double LevelSeconds = 1.5;

CharSlot fixedSlot(QChar character, CharSlot::GapAfter gap) {
  CharSlot slot;
  slot.candidates = {*PatternOf(character)};
  slot.gapAfter = gap;
  return slot;
}

CharSlot groupSlot(CharSlot::GapAfter gap) {
  CharSlot slot;
  for (QChar c : beacon::GroupAlphabet) slot.candidates.push_back(*PatternOf(c));
  slot.candidatePrior = -std::log(float(beacon::GroupAlphabet.size()));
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
void scoreRunsEndingAt(const KeyingScorer &scorer, long long step, std::vector<float> &scores,
                       int stepsPerUnit = StepsPerUnit) {
  static const std::vector<int> fine = KeyDownLengths(StepsPerUnit);
  static const std::vector<int> coarse = KeyDownLengths(SearchStepsPerUnit);
  const std::vector<int> &lengths = stepsPerUnit == StepsPerUnit ? fine : coarse;
  for (int d : lengths) {
    scores[std::size_t(d)] =
        step - d >= 0 ? scorer.keyDown(step - d, step) : GrammarSearch::Impossible;
  }
}

/// The best score of the characters between two fixed boundaries of the grid, each
/// limited as `slots` say, from the key-down scores at every step of the frame. The
/// decoder starts at `fromStep`, so no run reaches back before it.
float segmentScore(const RunTiming &timing, const std::vector<CharSlot> &slots, int fromStep,
                   int toStep, const std::vector<std::vector<float>> &scores) {
  const KeyingGrammar grammar(slots, timing);
  GrammarSearch decoder(grammar, {.beam = SegmentBeam});
  for (int step = fromStep; step <= toStep; ++step) decoder.advance(scores[std::size_t(step)]);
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
RunTiming timingFor(double charGapUnits, double wordGapUnits, int stepsPerUnit = StepsPerUnit) {
  RunTiming timing;
  timing.stepsPerUnit = stepsPerUnit;
  timing.charGapUnits = charGapUnits;
  timing.wordGapUnits = wordGapUnits;
  return timing;
}
}  // namespace

HeaderSearch::HeaderSearch(const Baseband &baseband, double originChunk, double unitChunks,
                           double charGapUnits, double wordGapUnits)
    : m_baseband(baseband),
      m_unitChunks(unitChunks),
      m_timing(timingFor(charGapUnits, wordGapUnits, SearchStepsPerUnit)),
      m_grammar(BeaconSlots(true), m_timing),
      m_scorer(baseband, originChunk, unitChunks / SearchStepsPerUnit, SearchStepsPerUnit),
      m_decoder(m_grammar, {.anyStart = true}),
      m_generic(SearchStepsPerUnit),
      m_keyDown(std::size_t(std::max(m_grammar.longestKeyDown(), m_generic.longestKeyDown()) + 1)) {
  m_nextStep = 0;
}

std::vector<HeaderSearch::Detection> HeaderSearch::advance() {
  std::vector<Detection> found;
  const int lastSlot = m_grammar.slotCount() - 1;
  const int hold = 2 * SearchStepsPerUnit;
  while (m_scorer.available(m_nextStep)) {
    const int step = int(m_nextStep++);
    scoreRunsEndingAt(m_scorer, step, m_keyDown, SearchStepsPerUnit);
    m_decoder.advance(m_keyDown);
    m_generic.advance(m_keyDown);
    const GrammarSearch::SlotEnd &end = m_decoder.slotEnd(lastSlot, step);
    if (end.score > 0) {
      const float explained = m_generic.bestUpTo(step) - m_generic.bestUpTo(end.pathStart);
      const float lead = end.score - (1 - HeaderShortfall) * explained;
      if (!m_candidate || lead > m_candidate->lead) {
        // What a perfect header would score here: its key-down runs, each at the level.
        float perfect = 0;
        for (const CharSlot &slot : BeaconSlots(true)) {
          const MorsePattern pattern = slot.candidates.front();
          for (int e = 0; e < pattern.length; ++e) {
            perfect +=
                m_scorer.expectedKeyDown(step, (pattern.isDah(e) ? 3 : 1) * SearchStepsPerUnit);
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
  m_decoder = std::make_unique<GrammarSearch>(
      *m_grammar, GrammarSearch::Options{.lastStart = 4, .keepHistory = true});
  m_generic = std::make_unique<AnyMorseFit>(StepsPerUnit);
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
    // An end counts only where the frame explains the signal nearly as well as any Morse
    // would: a frame squeezed to end early leaves a good part of it unexplained, while a
    // true one falls short only by what drift and fading cost its stricter timing.
    const GrammarSearch::SlotEnd &end = m_decoder->slotEnd(lastSlot, step);
    const float explained = m_generic->bestUpTo(step) - m_generic->bestUpTo(end.pathStart);
    const float lead = end.score - (1 - EndShortfall) * explained;
    if (end.score > m_bestEndScore && lead >= 0) {
      m_bestEndScore = end.score;
      m_bestEndStep = step;
    }
    if (m_bestEndStep >= 0 && m_bestEndScore > 0 && step - m_bestEndStep >= m_lagSteps) {
      if (explainsItsTail(m_bestEndStep)) {
        finalize(m_bestEndStep);
        return m_done = true;
      }
      // A frame squeezed to end early: wait for a later end.
      m_bestEndStep = -1;
      m_bestEndScore = GrammarSearch::Impossible;
    }
    if (step >= m_maxSteps) return m_done = true;
  }
  if (endOfStream) {
    // Only a frame that ended a while before the recording did.
    if (m_bestEndStep >= 0 && m_bestEndScore > 0 &&
        m_nextStep - 1 - m_bestEndStep >= m_lagSteps / 2 && explainsItsTail(m_bestEndStep)) {
      finalize(m_bestEndStep);
    }
    return m_done = true;
  }
  return false;
}

bool FrameDecoder::explainsItsTail(int endStep) const {
  // Over the whole frame a squeezed end may still fall only a little short; over its
  // last groups and the trailer, where the squeezing is, it falls well short.
  const std::vector<GrammarSearch::TracedChar> chars = m_decoder->trace(endStep);
  if (int(chars.size()) != FrameSlots) return false;
  const int tailSlot = FrameSlots - TailSlots;
  const int from = chars[std::size_t(tailSlot)].startStep;
  const float frame = m_decoder->slotEnd(FrameSlots - 1, endStep).score -
                      m_decoder->slotEnd(tailSlot - 1, from).score;
  const float any = m_generic->bestUpTo(endStep) - m_generic->bestUpTo(from);
  return frame >= (1 - TailShortfall) * any - TailAllowance;
}

void FrameDecoder::finalize(int endStep) {
  const std::vector<GrammarSearch::TracedChar> first = m_decoder->trace(endStep);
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

  // The tone's level along the frame, measured on the elements just read: each
  // element's coherent sum, the noise's share taken out, averaged over the elements of
  // the seconds around. It follows fading far closer than the spectrum's level.
  struct Element {
    double chunk;
    double samples;
    double amplitudeSquared;  // noise removed; may be below zero for one element
  };
  std::vector<Element> elements;
  for (int c = 0; c < FrameSlots; ++c) {
    const MorsePattern pattern = first[std::size_t(c)].pattern;
    double offset = 0;
    for (int e = 0; e < pattern.length; ++e) {
      const double length = pattern.isDah(e) ? 3 : 1;
      for (double piece = 0; piece < length; ++piece) {
        const auto from = std::llround(startChunk[std::size_t(c)] + (offset + piece) * unit);
        const auto to = std::llround(startChunk[std::size_t(c)] + (offset + piece + 1) * unit);
        if (from < m_baseband.firstKept() || to > m_baseband.available() || to <= from) continue;
        const double samples = double(to - from) * Baseband::ChunkSamples;
        const double noise = m_baseband.trackAt((from + to) / 2).noiseVariance;
        const double power = std::norm(m_baseband.prefix(to) - m_baseband.prefix(from));
        elements.push_back(
            {double(from + to) / 2, samples, (power - samples * noise) / (samples * samples)});
      }
      offset += length + 1;
    }
  }
  std::vector<std::pair<double, double>> profile;
  const double spread = LevelSeconds / Baseband::ChunkSeconds;
  for (std::size_t e = 0; e < elements.size(); e += 4) {
    double weight = 0, sum = 0;
    for (const Element &other : elements) {
      const double distance = (other.chunk - elements[e].chunk) / spread;
      if (std::abs(distance) > 3) continue;
      const double w = other.samples * std::exp(-0.5 * distance * distance);
      weight += w;
      sum += w * other.amplitudeSquared;
    }
    if (weight > 0) profile.emplace_back(elements[e].chunk, std::max(sum / weight, 0.0));
  }

  // Read the frame again on the measured grid.
  const double stepChunks = unit / StepsPerUnit;
  const double secondOrigin = origin - 2 * stepChunks;
  const RunTiming timing = timingFor(charGap, wordGap);
  const KeyingGrammar grammar(m_slots, timing);
  KeyingScorer scorer(m_baseband, secondOrigin, stepChunks, StepsPerUnit);
  scorer.setAmplitudeProfile(std::move(profile));
  GrammarSearch decoder(grammar, {.lastStart = 4, .keepHistory = true});
  std::vector<float> keyDown(std::size_t(grammar.longestKeyDown() + 1));
  const double firstEndChunk = m_origin + endStep * chunksPerStep;
  const int expectedEnd = int(std::lround((firstEndChunk - secondOrigin) / stepChunks));
  const int lastStep = expectedEnd + 2 * StepsPerUnit;
  int bestEnd = -1;
  float bestScore = GrammarSearch::Impossible;
  std::vector<std::vector<float>> scores;  // per step, kept for the groups' confidence
  for (int step = 0; step <= lastStep && scorer.available(step); ++step) {
    scoreRunsEndingAt(scorer, step, keyDown);
    decoder.advance(keyDown);
    scores.push_back(keyDown);
    if (std::abs(step - expectedEnd) <= 2 * StepsPerUnit) {
      const float score = decoder.slotEnd(FrameSlots - 1, step).score;
      if (score > bestScore) {
        bestScore = score;
        bestEnd = step;
      }
    }
  }
  if (bestEnd < 0 || bestScore == GrammarSearch::Impossible) return;
  const std::vector<GrammarSearch::TracedChar> chars = decoder.trace(bestEnd);
  if (int(chars.size()) != FrameSlots) return;

  HeardFrame frame;
  // The start from the fit over all the characters' starts, finer than the grid.
  frame.startSeconds = origin * Baseband::ChunkSeconds;
  frame.endSeconds = scorer.chunkOfStep(chars.back().endStep) * Baseband::ChunkSeconds;
  frame.unitSeconds = unit * Baseband::ChunkSeconds;
  frame.charGapUnits = charGap;
  frame.wordGapUnits = wordGap;
  frame.confidence = 1;

  // Each group: how the reading as decoded compares with the best reading that differs
  // in each of its characters. The groups either side are free too, between fixed
  // boundaries a group away, so that a reading that draws a group's boundary elsewhere
  // is weighed as well.
  for (int g = 0; g < GroupCount; ++g) {
    const int groupSlot = FirstGroupSlot + 3 * g;
    const int firstSlot = groupSlot - 3;
    const int lastSlot = std::min(groupSlot + 5, FrameSlots - 1);
    const int from = chars[std::size_t(firstSlot)].startStep;
    const int to = chars[std::size_t(lastSlot)].endStep;
    const std::vector<CharSlot> slots(m_slots.begin() + firstSlot, m_slots.begin() + lastSlot + 1);
    const int first = groupSlot - firstSlot;  // the group's first slot within the segment
    std::array<MorsePattern, 3> decoded;
    GroupReading &reading = frame.groups[std::size_t(g)];
    bool characters = true;
    for (int p = 0; p < 3; ++p) {
      decoded[std::size_t(p)] = chars[std::size_t(groupSlot + p)].pattern;
      const auto character = CharacterOf(decoded[std::size_t(p)]);
      characters = characters && character.has_value();
      reading.text += character.value_or(u'?');
    }
    const std::vector<MorsePattern> &alphabet = slots[std::size_t(first)].candidates;
    const auto inAlphabet = [&](MorsePattern pattern) {
      return std::find(alphabet.begin(), alphabet.end(), pattern) != alphabet.end();
    };
    // The reading as decoded.
    std::vector<CharSlot> constrained = slots;
    for (int p = 0; p < 3; ++p) {
      CharSlot &slot = constrained[std::size_t(first + p)];
      const MorsePattern pattern = decoded[std::size_t(p)];
      slot.candidates =
          inAlphabet(pattern) ? std::vector<MorsePattern>{pattern} : std::vector<MorsePattern>{};
      slot.wildcard = !inAlphabet(pattern);
      if (slot.wildcard) {
        // Only this odd pattern: everything else is another reading.
        std::vector<MorsePattern> others = alphabet;
        for (int length = 1; length <= 6; ++length) {
          for (int bits = 0; bits < (1 << length); ++bits) {
            const MorsePattern any{std::uint8_t(bits), std::uint8_t(length)};
            if (!(any == pattern)) others.push_back(any);
          }
        }
        slot.wildcardExcludes = others;
      }
    }
    const float own = segmentScore(timing, constrained, from, to, scores);
    // For each character, the best reading with anything else there.
    double others = 0;
    for (int p = 0; p < 3; ++p) {
      std::vector<CharSlot> alternative = slots;
      CharSlot &slot = alternative[std::size_t(first + p)];
      const MorsePattern pattern = decoded[std::size_t(p)];
      slot.candidates.erase(std::remove(slot.candidates.begin(), slot.candidates.end(), pattern),
                            slot.candidates.end());
      slot.wildcard = true;
      std::vector<MorsePattern> excluded = alphabet;
      if (!inAlphabet(pattern)) excluded.push_back(pattern);
      slot.wildcardExcludes = excluded;
      others += std::exp(double(segmentScore(timing, alternative, from, to, scores) - own));
    }
    reading.confidence = own == GrammarSearch::Impossible ? 0.0 : 1.0 / (1.0 + others);
    reading.readable = characters && reading.confidence >= m_readableConfidence;
    frame.confidence *= reading.confidence;
  }
  m_result = frame;
}

}  // namespace varnock::audio
