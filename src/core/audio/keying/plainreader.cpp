// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/keying/plainreader.h"

#include "audio/keying/morse.h"

namespace varnock::audio::keying {

namespace {
/// The longest pattern it gathers: the longest Morse character has seven elements.
constexpr int LongestPattern = 7;
}  // namespace

// Reads runs one by one with fixed thresholds instead of a search. Key-downs passed to add gather
// elements in m_bits and m_length; a key-up passed to add or look comes here, where a silence of
// two units, midway between an element gap and a standard character gap, closes the character.
std::vector<PlainReader::Heard> PlainReader::silence(double seconds, double at, double unitSeconds,
                                                     double wordGapUnits) {
  std::vector<Heard> heard;
  if (m_length > 0 && seconds >= 2 * unitSeconds) {
    const MorsePattern pattern{m_bits, std::uint8_t(m_length)};
    heard.push_back({CharacterOf(pattern).value_or(u'*'), at});
    m_length = 0;
    m_bits = 0;
    m_wordDone = false;
  }
  // A long silence can give the character and the space in one call: with word gaps of 7 units,
  // from 6 units on. m_wordDone then holds back further spaces until another character is closed.
  if (!m_wordDone && m_length == 0 && seconds >= (wordGapUnits - 1) * unitSeconds) {
    heard.push_back({u' ', at});
    m_wordDone = true;
  }
  return heard;
}

std::vector<PlainReader::Heard> PlainReader::add(const KeyingRun &run, double unitSeconds,
                                                 double wordGapUnits) {
  if (run.keyDown) {
    // Elements past the seventh are dropped, and the character is read from the first seven.
    if (m_length < LongestPattern) {
      if (run.seconds >= 2 * unitSeconds) m_bits = std::uint8_t(m_bits | (1u << m_length));
      ++m_length;
    }
    return {};
  }
  return silence(run.seconds, run.endSeconds, unitSeconds, wordGapUnits);
}

// Shares its state with add, so a gap looked at while it grows and added later gives its character
// and space only once.
std::vector<PlainReader::Heard> PlainReader::look(const KeyingRun &open, double unitSeconds,
                                                  double wordGapUnits) {
  if (open.keyDown) return {};
  return silence(open.seconds, open.endSeconds, unitSeconds, wordGapUnits);
}

}  // namespace varnock::audio::keying
