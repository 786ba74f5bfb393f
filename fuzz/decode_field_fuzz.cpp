// SPDX-License-Identifier: GPL-3.0-or-later
// LeadingNumber and DecodeField on any text: a colour and a value text every time.
#include "decoding/colours.h"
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
      fuzz::require(decoded.colour == ColorValid || decoded.colour == ColorInvalid);
      fuzz::require(!decoded.valueText.isEmpty());
      // A linear channel that decodes shows a number that reads back.
      if (channel >= 3 && decoded.colour == ColorValid) {
        fuzz::require(NumberFromText(decoded.valueText, separator).has_value());
      }
    }
  }
  return 0;
}
