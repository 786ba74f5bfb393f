// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The beacon's frame, once for every part of the program that reads it: the text of a
// pasted line, the frames found in running text, the keying heard in sound.
//
//   BJ1SA XW XW  g1 g2 ... g13  XW XW
//   call sign, two header markers, thirteen groups of three characters, two trailer
//   markers; the groups are cut numbers (A=1 U=2 V=3 E=5 B=7 D=8 N=9 T=0, 4 and 6 as
//   digits).

#include <QStringView>

namespace varnock::beacon {

inline constexpr QStringView CallSign = u"BJ1SA";
/// The marker that follows the call sign twice and ends the frame twice.
inline constexpr QStringView Marker = u"XW";
inline constexpr int HeaderMarkers = 2;
inline constexpr int TrailerMarkers = 2;

inline constexpr int GroupCount = 13;
inline constexpr int GroupLength = 3;

/// The cut-number letters and the digits each stands for, in the same order.
inline constexpr QStringView CutLetters = u"AUVEBDNT";
inline constexpr QStringView CutDigits = u"12357890";
/// Every character a group is sent with: the cut-number letters, and 4 and 6 as digits.
inline constexpr QStringView GroupAlphabet = u"AUVEBDNT46";

/// The words of a frame as sent, in order: the call sign, the markers and the groups.
inline constexpr int HeaderWords = 1 + HeaderMarkers;
inline constexpr int FrameWords = HeaderWords + GroupCount + TrailerMarkers;

/// The characters before the first group, of the groups, and of a whole frame without
/// blanks (the normalised line): 9, 39 and 52.
inline constexpr int HeaderCharacters = int(CallSign.size()) + HeaderMarkers * int(Marker.size());
inline constexpr int GroupCharacters = GroupCount * GroupLength;
inline constexpr int TrailerCharacters = TrailerMarkers * int(Marker.size());
inline constexpr int FrameCharacters = HeaderCharacters + GroupCharacters + TrailerCharacters;

/// Where group g (0-based) starts in a normalised line, and where the trailer does.
constexpr int GroupOffset(int g) { return HeaderCharacters + GroupLength * g; }
inline constexpr int TrailerOffset = HeaderCharacters + GroupCharacters;

/// The display form puts one blank between words: 69 characters.
inline constexpr int DisplayCharacters = FrameCharacters + FrameWords - 1;
/// Where group g starts in a display line.
constexpr int DisplayGroupOffset(int g) {
  return HeaderCharacters + HeaderWords + (GroupLength + 1) * g;
}

static_assert(FrameCharacters == 52 && DisplayCharacters == 69 && DisplayGroupOffset(0) == 12);

}  // namespace varnock::beacon
