// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading one beacon frame from its header on, with what is known about it: the header,
// the thirteen groups of three from a small alphabet, the trailer.

#include "audio/frame/frametiming.h"
#include "audio/frame/headersearch.h"
#include "audio/frame/heardframe.h"
#include "audio/frame/heldtiming.h"
#include "audio/keying/anymorsefit.h"
#include "audio/keying/grammarsearch.h"
#include "audio/keying/keyinggrammar.h"
#include "audio/keying/keyingscorer.h"
#include "audio/track/mixedsignal.h"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace varnock::audio::frame {

/// Reads one frame from a header onwards: a search over the whole frame's grammar,
/// advanced as the signal comes in; once the trailer has ended it measures the unit and
/// the gaps from what it read (MeasureFrameTiming), the tone's level along the frame
/// (LevelAlongFrame) and where it faded too fast for that level to follow (FindFades),
/// reads the frame again on that exact grid, hearing nothing in the fades, and judges
/// each group by how much worse every other reading of it fits (ReadGroup), whether its
/// reading explains its own keying (GroupFitShortfall), and whether the tone stepped in
/// pitch near it (PitchStepsWithin) or faded at either end of it; a group whose keying
/// is broken makes its neighbours doubtful too.
class FrameDecoder {
 public:
  /// `readableConfidence` (0..1): how sure a group must be to count as readable.
  FrameDecoder(const HeaderDetection &header, double readableConfidence);
  ~FrameDecoder();

  /// Runs over the steps of `signal` not yet read. True once the frame is done: read,
  /// or given up (result() then says which).
  bool advance(const track::MixedSignal &signal, bool endOfStream);
  const std::optional<HeardFrame> &result() const { return m_result; }
  const HeaderDetection &header() const { return m_header; }
  /// The first chunk it may still read: the frame is read again from its start.
  double firstChunkNeeded() const { return m_origin; }

 private:
  /// Whether the best end so far has stayed the best long enough, and is a true end.
  bool settled(int step);
  /// Whether the path ending at `endStep` explains its last groups and trailer nearly
  /// as well as any Morse would.
  bool explainsItsTail(int endStep) const;
  void finalize(const track::MixedSignal &signal, int endStep);
  /// The frame read again on the measured grid, its groups judged; none if it no longer
  /// fits.
  std::optional<HeardFrame> readAgain(const track::MixedSignal &signal, const FrameTiming &timing,
                                      keying::LevelProfile levelProfile,
                                      keying::LevelProfile lowestProfile,
                                      std::vector<std::pair<long long, long long>> fades,
                                      double endChunk) const;
  /// Each group read from the characters traced and judged: how sure its reading is, and
  /// whether a retune, a fade at either of its ends or a step in pitch leaves it
  /// unreadable; a group whose keying is broken makes its neighbours doubtful too.
  void judgeGroups(const track::MixedSignal &signal, const FrameTiming &timing,
                   const keying::KeyingScorer &scorer,
                   std::span<const keying::GrammarSearch::TracedChar> chars,
                   const keying::RunTiming &runTiming,
                   const std::vector<std::vector<float>> &scores,
                   const std::vector<std::pair<long long, long long>> &fades,
                   const std::array<HeldGroup, beacon::GroupCount> &held, HeardFrame &frame) const;
  /// The frame's groups read again on a grid held to its timing (ReadGroupsWithTimingHeld).
  std::array<HeldGroup, beacon::GroupCount> readWithTimingHeld(
      const track::MixedSignal &signal, const keying::KeyingScorer &unitScorer,
      const keying::KeyingScorer &scorer, std::span<const keying::GrammarSearch::TracedChar> chars,
      const FrameTiming &timing) const;
  /// Whether group `g` was heard clear of a retune, a fade at either of its ends and a
  /// step in pitch.
  static bool heardClearly(const track::MixedSignal &signal, const FrameTiming &timing,
                           const keying::KeyingScorer &scorer,
                           std::span<const keying::GrammarSearch::TracedChar> chars, int g,
                           const std::vector<std::pair<long long, long long>> &fades);
  /// Whether the header and the trailer, as traced, explain their keying as well as
  /// keying of any kind (`frame.edgesSure`, `frame.trailerShortfall`).
  static void judgeEdges(const keying::GrammarSearch &search,
                         std::span<const keying::GrammarSearch::TracedChar> chars,
                         const std::vector<std::vector<float>> &scores, HeardFrame &frame);

  HeaderDetection m_header;
  double m_readableConfidence;
  double m_origin;
  std::vector<keying::CharSlot> m_slots;
  std::unique_ptr<keying::KeyingGrammar> m_grammar;
  std::unique_ptr<keying::KeyingScorer> m_scorer;
  std::unique_ptr<keying::GrammarSearch> m_search;
  std::unique_ptr<keying::AnyMorseFit> m_anyMorse;
  std::vector<float> m_keyDown;
  int m_nextStep = 0;
  int m_bestEndStep = -1;
  float m_bestEndScore = keying::GrammarSearch::Impossible;
  int m_lagSteps = 0;
  int m_maxSteps = 0;
  bool m_done = false;
  std::optional<HeardFrame> m_result;
};

}  // namespace varnock::audio::frame
