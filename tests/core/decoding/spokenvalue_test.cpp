// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader reads for a value box, from what the box shows.
#include "decoding/spokenvalue.h"
#include "decoding/decodefield.h"
#include "rownames.h"

#include <gtest/gtest.h>

using namespace varnock;

namespace {

struct Case {
  const char *name;
  ChannelIndex channel;
  const char16_t *code;  ///< what the entry field holds
  const char16_t *spoken;
};

// Each row goes through the decoder, so that what is read matches what the box shows and
// the field's colour.
const Case Cases[] = {
    {"temperature with its unit", 2, u"AUA", u"21 C"},
    {"power in milliwatts", 3, u"AUV", u"123 mW"},
    {"volts with decimals", 4, u"EEE", u"5.55 V"},
    {"status text has no unit", 1, u"TTA", u"Beacon and Linear Transponder"},
    {"code that does not decode", 3, u"AU", u"not decoded"},
    {"status code that does not decode", 0, u"TTA", u"not decoded"},
    {"shown value of a code that does not decode", 2, u"T", u"-0 C, not decoded"},
    {"code that decodes to no value", 2, u"X12", u"no value"},
};

class SpokenValueCase : public ::testing::TestWithParam<Case> {};

TEST_P(SpokenValueCase, ReadsTheBoxWithItsUnitOrSaysItIsNotDecoded) {
  const Case &c = GetParam();
  const FieldDecoding decoded = DecodeField(c.channel, QString::fromUtf16(c.code), u'.');
  EXPECT_EQ(SpokenValue(c.channel, decoded.text, decoded.decodes), QString::fromUtf16(c.spoken));
}

INSTANTIATE_TEST_SUITE_P(Boxes, SpokenValueCase, ::testing::ValuesIn(Cases),
                         varnock::testing::ByCaseName());

TEST(SpokenValue, AnEmptyBoxReadsNothing) { EXPECT_EQ(SpokenValue(2, u"", false), QString()); }

}  // namespace
