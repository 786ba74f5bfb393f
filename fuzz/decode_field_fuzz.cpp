// SPDX-License-Identifier: GPL-3.0-or-later
// LeadingNumber and DecodeField on any text: a value text every time, and a number
// exactly where that text shows one.
#include "decoding/decodefield.h"
#include "decoding/numbers.h"
#include "fuzzinput.h"

#include <cmath>

using namespace varnock;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QString text = fuzz::textFrom(data, size);
  fuzz::require(!std::isnan(LeadingNumber(text)));
  for (QChar separator : {QChar(u'.'), QChar(u',')}) {
    for (ChannelIndex channel = 0; channel < ChannelCount; ++channel) {
      const FieldDecoding decoded = DecodeField(channel, text, separator);
      fuzz::require(!decoded.text.isEmpty());
      fuzz::require(decoded.number == NumberFromText(decoded.text, separator));
      // A linear channel that decodes shows a number.
      if (channel >= 3 && decoded.decodes) fuzz::require(decoded.number.has_value());
    }
  }
  return 0;
}
