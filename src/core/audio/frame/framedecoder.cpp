// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/frame/framedecoder.h"

#include "audio/frame/fadefinder.h"
#include "audio/frame/framelevel.h"
#include "audio/frame/groupconfidence.h"
#include "audio/frame/groupfit.h"
#include "audio/frame/heldtiming.h"
#include "audio/keying/beaconslots.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace varnock::audio::frame {

namespace {

constexpr int StepsPerUnit = FrameStepsPerUnit;
/// How long the end of a frame must stay the best end before it is taken. Its record
/// waits this long, on top of what the filters and the tone's tracking look ahead; 0.4 s
/// reads every frame of the accuracy sweep as a longer wait does.
constexpr double SettleSeconds = 0.4;
constexpr int LongestFrameUnits = 1000;
/// How much of what any Morse explains a frame may leave unexplained at its true end.
constexpr float EndShortfall = 0.03f;
/// And over its last two groups and the trailer: a little more, and a little more still
/// for the characters' prices, since the stretch is short.
constexpr int TailSlots = 2 * beacon::GroupLength + beacon::TrailerCharacters;
constexpr float TailShortfall = 0.08f;
constexpr float TailAllowance = 10;
/// The first element may begin within the first four steps of the search, which starts
/// two steps before the header did.
constexpr keying::GrammarSearch::Options FrameSearch{.lastStart = 4, .keepHistory = true};
/// The end is looked for within two units of where the first reading ended.
constexpr int EndReach = 2 * StepsPerUnit;

/// The grammar's timing at the frame's steps and the spacing measured for it.
keying::RunTiming frameTiming(double charGapUnits, double wordGapUnits) {
  return {.stepsPerUnit = StepsPerUnit, .charGapUnits = charGapUnits, .wordGapUnits = wordGapUnits};
}

}  // namespace

FrameDecoder::FrameDecoder(const HeaderDetection &header, double readableConfidence)
    : m_header(header),
      m_readableConfidence(readableConfidence),
      m_slots(keying::BeaconSlots(false)) {
  const double chunksPerStep = header.unitChunks / StepsPerUnit;
  m_origin = header.startChunk - 2 * chunksPerStep;
  m_grammar = std::make_unique<keying::KeyingGrammar>(
      m_slots, frameTiming(header.charGapUnits, header.wordGapUnits));
  m_scorer = std::make_unique<keying::KeyingScorer>(m_origin, chunksPerStep, StepsPerUnit);
  m_search = std::make_unique<keying::GrammarSearch>(*m_grammar, FrameSearch);
  m_anyMorse = std::make_unique<keying::AnyMorseFit>(StepsPerUnit);
  m_keyDown.resize(
      std::size_t(std::max(m_grammar->longestKeyDown(), m_anyMorse->longestKeyDown()) + 1));
  m_lagSteps = int(std::ceil(SettleSeconds / SecondsOfChunks(chunksPerStep)));
  m_maxSteps = LongestFrameUnits * StepsPerUnit;
}

FrameDecoder::~FrameDecoder() = default;

bool FrameDecoder::advance(const track::MixedSignal &signal, bool endOfStream) {
  if (m_done) return true;
  while (m_scorer->available(signal, m_nextStep)) {
    const int step = m_nextStep++;
    m_scorer->scoreRunsEndingAt(signal, step, m_keyDown);
    m_search->advance(m_keyDown);
    m_anyMorse->advance(m_keyDown);
    if (settled(step)) {
      finalize(signal, m_bestEndStep);
      return m_done = true;
    }
    if (step >= m_maxSteps) return m_done = true;
  }
  if (endOfStream) {
    // Only a frame that ended a while before the recording did.
    if (m_bestEndStep >= 0 && m_bestEndScore > 0 &&
        m_nextStep - 1 - m_bestEndStep >= m_lagSteps / 2 && explainsItsTail(m_bestEndStep)) {
      finalize(signal, m_bestEndStep);
    }
    return m_done = true;
  }
  return false;
}

bool FrameDecoder::settled(int step) {
  // An end counts only where the frame explains the signal nearly as well as any Morse
  // would: a frame squeezed to end early leaves a good part of it unexplained, while a
  // true one falls short only by what drift and fading cost its stricter timing.
  const keying::GrammarSearch::SlotEnd &end = m_search->slotEnd(keying::FrameSlots - 1, step);
  const float explained = m_anyMorse->bestUpTo(step) - m_anyMorse->bestUpTo(end.pathStart);
  const float lead = end.score - (1 - EndShortfall) * explained;
  if (end.score > m_bestEndScore && lead >= 0) {
    m_bestEndScore = end.score;
    m_bestEndStep = step;
  }
  if (m_bestEndStep < 0 || !(m_bestEndScore > 0) || step - m_bestEndStep < m_lagSteps) {
    return false;
  }
  if (explainsItsTail(m_bestEndStep)) return true;
  // A frame squeezed to end early: wait for a later end.
  m_bestEndStep = -1;
  m_bestEndScore = keying::GrammarSearch::Impossible;
  return false;
}

bool FrameDecoder::explainsItsTail(int endStep) const {
  // Over the whole frame a squeezed end may still fall only a little short; over its
  // last groups and the trailer, where the squeezing is, it falls well short.
  const std::vector<keying::GrammarSearch::TracedChar> chars = m_search->trace(endStep);
  if (int(chars.size()) != keying::FrameSlots) return false;
  const int tailSlot = keying::FrameSlots - TailSlots;
  const int from = chars[std::size_t(tailSlot)].startStep;
  const float frame = m_search->slotEnd(keying::FrameSlots - 1, endStep).score -
                      m_search->slotEnd(tailSlot - 1, from).score;
  const float any = m_anyMorse->bestUpTo(endStep) - m_anyMorse->bestUpTo(from);
  return frame >= (1 - TailShortfall) * any - TailAllowance;
}

void FrameDecoder::finalize(const track::MixedSignal &signal, int endStep) {
  const std::vector<keying::GrammarSearch::TracedChar> first = m_search->trace(endStep);
  if (int(first.size()) != keying::FrameSlots) return;
  const double chunksPerStep = m_scorer->chunksPerStep();
  std::vector<keying::MorsePattern> patterns(keying::FrameSlots);
  std::vector<double> startChunks(keying::FrameSlots);
  for (int c = 0; c < keying::FrameSlots; ++c) {
    patterns[std::size_t(c)] = first[std::size_t(c)].pattern;
    startChunks[std::size_t(c)] = m_origin + first[std::size_t(c)].startStep * chunksPerStep;
  }
  const FrameTiming timing = MeasureFrameTiming(patterns, startChunks, m_slots,
                                                m_header.charGapUnits, m_header.wordGapUnits);
  keying::LevelProfile profile = LevelAlongFrame(signal, patterns, startChunks, timing.unitChunks);
  const double endChunk = m_origin + endStep * chunksPerStep;
  std::vector<ChunkSpan> fades =
      FindFades(signal, profile, (long long)m_origin,
                (long long)std::ceil(endChunk + (EndReach + 1) * chunksPerStep));
  m_result = readAgain(signal, timing, std::move(profile),
                       LowestNearby(NearLevel(signal, patterns, startChunks, timing.unitChunks)),
                       std::move(fades), endChunk);
}

void FrameDecoder::judgeEdges(const keying::GrammarSearch &search,
                              std::span<const keying::GrammarSearch::TracedChar> chars,
                              const std::vector<std::vector<float>> &scores, HeardFrame &frame) {
  // The header from the path's start, the trailer from the last group's end.
  const int headerEnd = keying::FirstGroupSlot - 1;
  const int trailerStart = keying::FrameSlots - beacon::TrailerCharacters;
  const int headerTo = chars[std::size_t(headerEnd)].endStep;
  const int trailerFrom = chars[std::size_t(trailerStart)].startStep;
  const int trailerTo = chars.back().endStep;
  const float headerRead = search.slotEnd(headerEnd, headerTo).score;
  const float trailerRead = search.slotEnd(keying::FrameSlots - 1, trailerTo).score -
                            search.slotEnd(trailerStart - 1, trailerFrom).score;
  const float headerShortfall =
      GroupFitShortfall(StepsPerUnit, chars.front().startStep, headerTo, headerRead, scores);
  frame.trailerShortfall =
      GroupFitShortfall(StepsPerUnit, trailerFrom, trailerTo, trailerRead, scores);
  frame.edgesSure =
      headerShortfall <= BrokenKeyingShortfall && frame.trailerShortfall <= BrokenKeyingShortfall;
}

std::optional<HeardFrame> FrameDecoder::readAgain(
    const track::MixedSignal &signal, const FrameTiming &timing, keying::LevelProfile levelProfile,
    keying::LevelProfile lowestProfile, std::vector<ChunkSpan> fades, double endChunk) const {
  const double stepChunks = timing.unitChunks / StepsPerUnit;
  const double origin = timing.originChunk - 2 * stepChunks;
  const keying::RunTiming runTiming = frameTiming(timing.charGapUnits, timing.wordGapUnits);
  const keying::KeyingGrammar grammar(m_slots, runTiming);
  keying::KeyingScorer scorer(origin, stepChunks, StepsPerUnit);
  // The same scores a unit at a time at every chunk, for the reading with the timing held.
  keying::KeyingScorer unitScorer(0, 1, int(std::lround(timing.unitChunks)));
  unitScorer.setAmplitudeProfile(levelProfile);
  unitScorer.setLowestProfile(lowestProfile);
  unitScorer.setUnheard(fades);
  scorer.setAmplitudeProfile(std::move(levelProfile));
  scorer.setLowestProfile(std::move(lowestProfile));
  scorer.setUnheard(fades);
  keying::GrammarSearch search(grammar, FrameSearch);
  std::vector<float> keyDown(std::size_t(grammar.longestKeyDown() + 1));
  const int expectedEnd = int(std::lround((endChunk - origin) / stepChunks));
  int bestEnd = -1;
  float bestScore = keying::GrammarSearch::Impossible;
  std::vector<std::vector<float>> scores;  // per step, kept for the groups' confidence
  for (int step = 0; step <= expectedEnd + EndReach && scorer.available(signal, step); ++step) {
    scorer.scoreRunsEndingAt(signal, step, keyDown);
    search.advance(keyDown);
    scores.push_back(keyDown);
    if (std::abs(step - expectedEnd) <= EndReach) {
      const float score = search.slotEnd(keying::FrameSlots - 1, step).score;
      if (score > bestScore) {
        bestScore = score;
        bestEnd = step;
      }
    }
  }
  if (bestEnd < 0 || bestScore == keying::GrammarSearch::Impossible) return std::nullopt;
  const std::vector<keying::GrammarSearch::TracedChar> chars = search.trace(bestEnd);
  if (int(chars.size()) != keying::FrameSlots) return std::nullopt;

  HeardFrame frame;
  // The start from the fit over all the characters' starts, finer than the grid.
  frame.startSeconds = SecondsOfChunks(timing.originChunk);
  frame.endSeconds = SecondsOfChunks(double(scorer.chunkOfStep(chars.back().endStep)));
  frame.unitSeconds = SecondsOfChunks(timing.unitChunks);
  frame.charGapUnits = timing.charGapUnits;
  frame.wordGapUnits = timing.wordGapUnits;
  const std::array<HeldGroup, beacon::GroupCount> held =
      readWithTimingHeld(signal, unitScorer, scorer, chars, timing);
  judgeGroups(signal, timing, scorer, chars, runTiming, scores, fades, held, frame);
  judgeEdges(search, chars, scores, frame);
  frame.keepReadableOnlyInRecords();
  return frame;
}

std::array<HeldGroup, beacon::GroupCount> FrameDecoder::readWithTimingHeld(
    const track::MixedSignal &signal, const keying::KeyingScorer &unitScorer,
    const keying::KeyingScorer &scorer, std::span<const keying::GrammarSearch::TracedChar> chars,
    const FrameTiming &timing) const {
  std::vector<keying::MorsePattern> patterns;
  std::vector<double> startChunks;
  for (const keying::GrammarSearch::TracedChar &c : chars) {
    patterns.push_back(c.pattern);
    startChunks.push_back(double(scorer.chunkOfStep(c.startStep)));
  }
  const UnitScores units = ScoreUnits(unitScorer, signal, scorer.chunkOfStep(0),
                                      scorer.chunkOfStep(chars.back().endStep));
  const FrameTiming read =
      MeasureFrameTiming(patterns, startChunks, m_slots, timing.charGapUnits, timing.wordGapUnits);
  return ReadGroupsWithTimingHeld(units, FitHeldGrid(units, read, m_slots, patterns), m_slots,
                                  patterns);
}

bool FrameDecoder::heardClearly(const track::MixedSignal &signal, const FrameTiming &timing,
                                const keying::KeyingScorer &scorer,
                                std::span<const keying::GrammarSearch::TracedChar> chars, int g,
                                const std::vector<ChunkSpan> &fades) {
  const keying::GrammarSearch::TracedChar &first = chars[std::size_t(keying::GroupSlot(g))];
  const keying::GrammarSearch::TracedChar &last =
      chars[std::size_t(keying::GroupSlot(g) + beacon::GroupLength - 1)];
  // Keyed within a unit of where a retune moved the tone, a group is not readable
  // however sure its reading: nothing was heard there, and readings that differ only
  // there are told apart by how the timing fits at its edges, which can be far off.
  // The same holds for a fade at either end of the group, within a unit of where it
  // begins or ends: a reading may then have drawn the group's boundary into the fade,
  // a character short or long (a last dit lost in a notch reads B as D). A fade inside
  // the group, between heard keying, is weighed by the group's confidence.
  const double unit = double(StepsPerUnit);
  const long long keyedFrom = scorer.chunkOfStep((long long)std::floor(first.startStep - unit));
  const long long keyedTo =
      scorer.chunkOfStep((long long)std::ceil(last.endStep - (timing.wordGapUnits - 1) * unit));
  const auto fadeWithin = [&fades](long long from, long long to) {
    return std::any_of(fades.begin(), fades.end(), [&](const ChunkSpan &fade) {
      return fade.first < to && fade.second > from;
    });
  };
  const long long edge = scorer.chunkOfStep(2 * StepsPerUnit) - scorer.chunkOfStep(0);
  if (fadeWithin(keyedFrom, keyedFrom + edge) || fadeWithin(keyedTo - edge, keyedTo)) {
    return false;
  }
  // The silence read after the group's last element is no evidence either where a
  // retune follows it: the tone may have left before the sound showed it, and its last
  // elements then went unheard at the old pitch (a block of noise near it, taken for the
  // tone, put the retune a fifth of a second late, and BVU read as BVE).
  if (signal.retunedWithin(keyedFrom, scorer.chunkOfStep(last.endStep))) return false;
  // A step costs what was keyed within half a second or so of it, and the step window
  // reaches a second past the group's ends: a neighbour it left out is clear of it.
  return !PitchStepsWithin(signal, scorer.chunkOfStep(first.startStep),
                           scorer.chunkOfStep(last.endStep));
}

void FrameDecoder::judgeGroups(
    const track::MixedSignal &signal, const FrameTiming &timing, const keying::KeyingScorer &scorer,
    std::span<const keying::GrammarSearch::TracedChar> chars, const keying::RunTiming &runTiming,
    const std::vector<std::vector<float>> &scores, const std::vector<ChunkSpan> &fades,
    const std::array<HeldGroup, beacon::GroupCount> &held, HeardFrame &frame) const {
  frame.confidence = 1;
  std::array<bool, beacon::GroupCount> broken{}, odd{};
  for (int g = 0; g < beacon::GroupCount; ++g) {
    GroupReading &reading = frame.groups[std::size_t(g)];
    reading =
        ReadGroup(g, m_slots, chars, runTiming, scores, held[std::size_t(g)], m_readableConfidence);
    const keying::GrammarSearch::TracedChar &first = chars[std::size_t(keying::GroupSlot(g))];
    const keying::GrammarSearch::TracedChar &last =
        chars[std::size_t(keying::GroupSlot(g) + beacon::GroupLength - 1)];
    frame.confidence *= reading.confidence;
    if (!heardClearly(signal, timing, scorer, chars, g, fades)) reading.readable = false;
    broken[std::size_t(g)] = reading.fitShortfall > BrokenKeyingShortfall;
    odd[std::size_t(g)] = IsOddGroup(reading, held[std::size_t(g)]);
    // In a fade the level a key-down is scored at may be far from the one it had, and a
    // reading can be surer of itself than it has reason to be (a dit at a fade's edge,
    // scored as plainly gone, read 4 as V 0.99999 sure): such a group is as doubtful as
    // one beside an odd group, and makes its neighbours so.
    if (held[std::size_t(g)].faded ||
        scorer.fadedWithin(signal, scorer.chunkOfStep(first.startStep),
                           scorer.chunkOfStep(last.endStep))) {
      odd[std::size_t(g)] = true;
      if (reading.confidence < SureBesideOddGroups) reading.readable = false;
    }
  }
  DoubtNeighboursOfBrokenGroups(frame.groups, broken);
  DemandMoreBesideOddGroups(frame.groups, odd);
  KeepDoubtWithinRecord(frame.groups);
}

}  // namespace varnock::audio::frame
