// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "decoding/channels.h"
#include "decoding/shorttext.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace varnock {

/// What one entry field's code decodes to.
struct FieldDecoding {
  bool decodes = false;  ///< the code decodes: its field turns green
  QString text;          ///< what the value box shows; "?" where there is nothing to show
  /// The number the text shows, rounded to its digits as the text is: what reading the
  /// text back gives. None for the status texts and "?".
  std::optional<double> number;

  friend bool operator==(const FieldDecoding &, const FieldDecoding &) = default;
};

/// The text a value box shows for a code that does not decode.
inline constexpr QStringView UndecodedText = u"?";
/// A character that could not be read, in a code; a code that holds one never decodes.
/// A group the sound decoder could not read stands in its record as "???".
inline constexpr QChar UnreadableCharacter = u'?';

/// Decodes the text of entry field `channel` (0..12). Every text gives a result; "?"
/// marks a code that does not decode, as does a code holding UnreadableCharacter. Numbers are written with `decimalSeparator`.
FieldDecoding DecodeField(ChannelIndex channel, QStringView fieldText, QChar decimalSeparator);

/// FieldDecoding without its text, for callers that decode a great many fields: the
/// text is appended to their buffer instead.
struct AppendedField {
  bool decodes = false;
  std::optional<double> number;
};

/// DecodeField for callers that decode a great many fields: appends the value text to
/// `out` and returns the rest.
AppendedField AppendDecodedField(ChannelIndex channel, QStringView fieldText,
                                 QChar decimalSeparator, ShortText &out);

}  // namespace varnock
