// SPDX-License-Identifier: GPL-3.0-or-later
// LeadingNumber and DecodeField on any text: a value text every time, and a number
// exactly where that text shows one.
#include "decoding/decodefield.h"
#include "decoding/numbers.h"
#include "fuzzinput.h"

#include <cmath>

using namespace varnock;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QString text = fuzz::TextFrom(data, size);
  fuzz::Require(!std::isnan(LeadingNumber(text)));
  for (QChar separator : {QChar(u'.'), QChar(u',')}) {
    for (ChannelIndex channel = 0; channel < ChannelCount; ++channel) {
      const FieldDecoding decoded = DecodeField(channel, text, separator);
      fuzz::Require(!decoded.text.isEmpty());
      fuzz::Require(decoded.number == NumberFromText(decoded.text, separator));
      // A linear channel that decodes shows a number.
      if (channel >= 3 && decoded.decodes) fuzz::Require(decoded.number.has_value());
    }
  }
  return 0;
}
