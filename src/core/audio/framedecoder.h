// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Finding the beacon's frames in the keying and reading them with what is known about
// them: the header, the thirteen groups of three from a small alphabet, the trailer.

#include "audio/anymorsefit.h"
#include "audio/baseband.h"
#include "audio/grammarsearch.h"
#include "audio/keyingscorer.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace varnock::audio {

/// One group of a frame as the decoder read it.
struct GroupReading {
  QString text;           ///< three characters; "?" where a pattern is no character
  double confidence = 0;  ///< that the text is what was sent, 0..1
  bool readable = false;  ///< confident enough to stand in a record
};

/// A frame read from the keying.
struct HeardFrame {
  double startSeconds = 0;  ///< its first element, from the start of the stream
  double endSeconds = 0;    ///< its last element ends
  std::array<GroupReading, 13> groups;
  double confidence = 0;    ///< that every group is right, 0..1
  double unitSeconds = 0;   ///< the measured length of a dit
  double charGapUnits = 0;  ///< the measured gaps, in units
  double wordGapUnits = 0;

  /// Every group readable: the frame can become a record.
  bool complete() const;
  /// The normalised 52-character beacon line (header, groups, trailer, no blanks).
  QString line() const;
  /// The frame as heard, "BJ1SA XW XW TTT ..." with unreadable groups in brackets.
  QString displayText() const;
};

/// The characters of the header, "BJ1SA XW XW", or of a whole frame with the groups
/// open (the alphabet and, at a price, any other pattern).
std::vector<CharSlot> BeaconSlots(bool headerOnly);

/// Looks for the header anywhere in the keying: a free-starting run decoder on a grid of
/// `stepsPerUnit` steps a unit, for one guess of the unit and the gaps.
class HeaderSearch {
 public:
  struct Detection {
    double startChunk = 0;   ///< where the header's first element begins
    double endChunk = 0;     ///< where its last element ends
    float score = 0;         ///< the fit's log-likelihood ratio
    float perfectScore = 0;  ///< what a perfect header would score at this level
    /// Its score less that of the best fit of any Morse over the same stretch: near or
    /// above zero where the header is really there.
    float lead = 0;
    double unitChunks = 0;
    double charGapUnits = 0;
    double wordGapUnits = 0;
  };

  /// Searches from chunk `originChunk` on.
  HeaderSearch(const Baseband &baseband, double originChunk, double unitChunks, double charGapUnits,
               double wordGapUnits);

  /// Runs over the steps mixed since the last call; returns the headers found.
  std::vector<Detection> advance();
  double unitChunks() const { return m_unitChunks; }

 private:
  const Baseband &m_baseband;
  double m_unitChunks;
  RunTiming m_timing;
  KeyingGrammar m_grammar;
  KeyingScorer m_scorer;
  GrammarSearch m_decoder;
  AnyMorseFit m_generic;
  std::vector<float> m_keyDown;
  long long m_nextStep = 1;
  std::optional<Detection> m_candidate;
  int m_candidateStep = 0;
  float m_perfect = 0;
};

/// Reads one frame from a header onwards: a run decoder over the whole frame, advanced
/// as the signal comes in; once the trailer has ended it measures the unit and the gaps
/// from what it read, reads the frame again on that exact grid, and judges each group
/// by how much worse every other reading of it fits.
class FrameDecoder {
 public:
  /// `readableConfidence`: how sure a group must be to count as readable.
  FrameDecoder(const Baseband &baseband, const HeaderSearch::Detection &header,
               double readableConfidence);
  ~FrameDecoder();

  /// Runs over the steps mixed since the last call. True once the frame is done: read,
  /// or given up (result() then says which).
  bool advance(bool endOfStream);
  const std::optional<HeardFrame> &result() const { return m_result; }
  const HeaderSearch::Detection &header() const { return m_header; }
  /// The chunks this decoder may still need.
  double firstChunkNeeded() const { return m_origin; }

 private:
  /// Whether the path ending at `endStep` explains its last groups and trailer nearly
  /// as well as any Morse would.
  bool explainsItsTail(int endStep) const;
  void finalize(int endStep);

  const Baseband &m_baseband;
  HeaderSearch::Detection m_header;
  double m_readableConfidence;
  double m_origin;
  std::vector<CharSlot> m_slots;
  std::unique_ptr<KeyingGrammar> m_grammar;
  std::unique_ptr<KeyingScorer> m_scorer;
  std::unique_ptr<GrammarSearch> m_decoder;
  std::unique_ptr<AnyMorseFit> m_generic;
  std::vector<float> m_keyDown;
  int m_nextStep = 1;
  int m_bestEndStep = -1;
  float m_bestEndScore = GrammarSearch::Impossible;
  int m_lagSteps = 0;
  int m_maxSteps = 0;
  bool m_done = false;
  std::optional<HeardFrame> m_result;
};

}  // namespace varnock::audio
