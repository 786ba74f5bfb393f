// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/keying/morse.h"

#include <array>

namespace varnock::audio::keying {

namespace {

// Translates between characters and patterns through one table, searched from the top in either
// direction. The table keeps its elements as readable text, and each lookup turns that text into
// bits and a length before returning or comparing it. Nothing is cached or changed, so the lookups
// can be called in any order.
struct Code {
  char16_t character;
  const char *elements;
};

// International Morse: letters, digits and the signs a CW reader may meet.
constexpr std::array<Code, 54> Codes{{
    {u'A', ".-"},     {u'B', "-..."},   {u'C', "-.-."},   {u'D', "-.."},     {u'E', "."},
    {u'F', "..-."},   {u'G', "--."},    {u'H', "...."},   {u'I', ".."},      {u'J', ".---"},
    {u'K', "-.-"},    {u'L', ".-.."},   {u'M', "--"},     {u'N', "-."},      {u'O', "---"},
    {u'P', ".--."},   {u'Q', "--.-"},   {u'R', ".-."},    {u'S', "..."},     {u'T', "-"},
    {u'U', "..-"},    {u'V', "...-"},   {u'W', ".--"},    {u'X', "-..-"},    {u'Y', "-.--"},
    {u'Z', "--.."},   {u'0', "-----"},  {u'1', ".----"},  {u'2', "..---"},   {u'3', "...--"},
    {u'4', "....-"},  {u'5', "....."},  {u'6', "-...."},  {u'7', "--..."},   {u'8', "---.."},
    {u'9', "----."},  {u'.', ".-.-.-"}, {u',', "--..--"}, {u'?', "..--.."},  {u'/', "-..-."},
    {u'=', "-...-"},  {u'+', ".-.-."},  {u'-', "-....-"}, {u'(', "-.--."},   {u')', "-.--.-"},
    {u':', "---..."}, {u';', "-.-.-."}, {u'"', ".-..-."}, {u'\'', ".----."}, {u'@', ".--.-."},
    {u'!', "-.-.--"}, {u'&', ".-..."},  {u'_', "..--.-"}, {u'$', "...-..-"},
}};

// Elements fill the bits from the lowest up: ".-" gives bits 2 and length 2, "-." bits 1 and
// length 2. Eight bits hold the table's longest entry, which has seven elements.
constexpr MorsePattern patternFrom(const char *elements) {
  MorsePattern pattern;
  for (; *elements; ++elements) {
    if (*elements == '-') pattern.bits |= std::uint8_t(1u << pattern.length);
    ++pattern.length;
  }
  return pattern;
}

}  // namespace

QString MorsePattern::toString() const {
  QString text;
  for (int e = 0; e < length; ++e) text += isDah(e) ? u'-' : u'.';
  return text;
}

std::optional<MorsePattern> PatternOf(QChar character) {
  // The table holds capitals only, so a small letter must be raised before it is compared.
  const char16_t upper = character.toUpper().unicode();
  for (const Code &code : Codes) {
    if (code.character == upper) return patternFrom(code.elements);
  }
  return std::nullopt;
}

std::optional<QChar> CharacterOf(MorsePattern pattern) {
  for (const Code &code : Codes) {
    // Equality takes in the length as well, without which "E", "I", "S" and "H", all with bits 0,
    // would be the same. An empty pattern matches no entry.
    if (patternFrom(code.elements) == pattern) return QChar(code.character);
  }
  return std::nullopt;
}

}  // namespace varnock::audio::keying
