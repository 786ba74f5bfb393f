// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Morse characters as the detector reads them: a pattern of dits and dahs.

#include <QChar>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace varnock::audio::keying {

/// A character's elements, first element in the lowest bit (1 = dah), with their count.
struct MorsePattern {
  std::uint8_t bits = 0;
  std::uint8_t length = 0;  ///< 1..7 elements; 0 for none

  friend bool operator==(MorsePattern, MorsePattern) = default;
  bool isDah(int element) const { return (bits >> element) & 1; }
  /// Dits and dahs, as ".-".
  QString toString() const;
};

/// The pattern of a character (letters in either case, digits, a few signs); none for
/// a character Morse has no code for.
std::optional<MorsePattern> PatternOf(QChar character);

/// The character a pattern stands for; none for a pattern that is no character.
std::optional<QChar> CharacterOf(MorsePattern pattern);

}  // namespace varnock::audio::keying
