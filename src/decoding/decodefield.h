// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "decoding/channels.h"
#include "decoding/shorttext.h"

#include <QString>
#include <QStringView>

namespace varnock {

/// What one entry field shows: its background (0xRRGGBB) and the text of its value box.
struct FieldDecoding {
  quint32 colour = 0;
  QString valueText;

  friend bool operator==(const FieldDecoding &, const FieldDecoding &) = default;
};

/// The text a value box shows for a code that does not decode.
inline constexpr QStringView UndecodedText = u"?";

/// Decodes the text of entry field `channel` (0..12). Every text gives a result; "?"
/// marks a code that does not decode. Numbers are written with `decimalSeparator`.
FieldDecoding DecodeField(ChannelIndex channel, QStringView fieldText, QChar decimalSeparator);

/// DecodeField for callers that decode a great many fields: appends the value text to
/// `out` and returns the colour.
quint32 AppendDecodedField(ChannelIndex channel, QStringView fieldText, QChar decimalSeparator,
                           ShortText &out);

}  // namespace varnock
