// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Characters from the keying's runs as a plain Morse reader hears them, for showing what
// is heard, not for records.

#include "audio/keying/runlengths.h"

#include <QChar>

#include <cstdint>
#include <vector>

namespace varnock::audio::keying {

/// Characters from the runs with a plain reader: a key-down run of two units or more is
/// a dah; a key-up run of two units ends a character, one of the word gap less one unit
/// ends a word too.
class PlainReader {
 public:
  struct Heard {
    QChar character;  ///< a blank between words; '*' for a pattern that is no character
    double seconds;   ///< when the run that completed it ended
  };

  /// Takes the next run, read at a unit of `unitSeconds` (0.040 to 0.130) and a word gap
  /// of `wordGapUnits` (6 to 11); returns what it completes.
  std::vector<Heard> add(const KeyingRun &run, double unitSeconds, double wordGapUnits);
  /// Looks at the run still going on: a long enough silence completes a character (or a
  /// word) without waiting for the next element.
  std::vector<Heard> look(const KeyingRun &open, double unitSeconds, double wordGapUnits);

 private:
  std::vector<Heard> silence(double seconds, double at, double unitSeconds, double wordGapUnits);
  std::uint8_t m_bits = 0;
  int m_length = 0;
  bool m_wordDone = true;
};

}  // namespace varnock::audio::keying
