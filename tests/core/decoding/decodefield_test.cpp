// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/decodefield.h"
#include "decoding/numbers.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <random>

using namespace varnock;

namespace {

/// The entry field's colour: green where the code decodes.
enum Colour { Green, Red };

struct Case {
  const char *name;
  int channel;
  const char16_t *code;
  Colour colour;
  const char16_t *value;
  char16_t separator = u'.';
};

const Case Cases[] = {
    {"empty status A", 0, u"", Red, u"?"},
    {"empty linear", 7, u"", Red, u"?"},
    {"empty temperature", 2, u"", Red, u"?"},
    {"PA1", 0, u"TTT", Green, u"PA1 Works (Transponder and Beacon)"},
    {"PA1 lower case", 0, u"ttt", Green, u"PA1 Works (Transponder and Beacon)"},
    {"PA2", 0, u"AAA", Green, u"PA2 Works (Beacon only)"},
    {"PA unknown", 0, u"TTA", Red, u"?"},
    {"PA digits", 0, u"111", Green, u"PA2 Works (Beacon only)"},
    {"mode beacon only", 1, u"TTT", Green, u"Beacon only"},
    {"mode linear", 1, u"TTA", Green, u"Beacon and Linear Transponder"},
    {"mode FM", 1, u"TAT", Green, u"Beacon and FM Transponder"},
    {"mode upload", 1, u"ATT", Green, u"Upload Software"},
    {"mode unknown", 1, u"AAA", Red, u"?"},
    {"mode too long", 1, u"TTTT", Red, u"?"},
    {"temperature below zero", 2, u"TAV", Green, u"-13"},
    {"temperature above zero", 2, u"AUV", Green, u"23"},
    {"temperature 125", 2, u"AUE", Green, u"25"},
    {"temperature 199", 2, u"ANN", Green, u"99"},
    {"temperature 200", 2, u"UTT", Red, u"?"},
    {"temperature one digit 0", 2, u"T", Red, u"-0"},
    {"temperature one digit 1", 2, u"A", Red, u"0"},
    {"temperature sign flag unknown", 2, u"X12", Green, u"?"},
    {"temperature fraction comma", 2, u"T.E", Green, u"-0,5", u','},
    {"temperature after sign flag", 2, u"1.E", Green, u"0.5"},
    {"linear 123", 3, u"AUV", Green, u"123"},
    {"volts 5.55", 4, u"EEE", Green, u"5.55"},
    {"volts 5.55 with a comma", 4, u"EEE", Green, u"5,55", u','},
    {"power times three", 7, u"NNN", Green, u"2997"},
    {"volts 0.4", 12, u"T4T", Green, u"0.4"},
    {"volts 0.4 with a comma", 12, u"T4T", Green, u"0,4", u','},
    {"current 600", 5, u"6TT", Green, u"600"},
    {"negative pasted code", 5, u"-12", Red, u"?"},
    {"dots decode as zero", 8, u"...", Green, u"0"},
    {"underscores decode as zero", 9, u"_4_", Green, u"0"},
    // A character that could not be read: the code was not received, whatever else it holds.
    {"unreadable group, linear", 5, u"???", Red, u"?"},
    {"unreadable group, temperature", 2, u"???", Red, u"?"},
    {"unreadable group, status", 0, u"???", Red, u"?"},
    {"one character unreadable", 3, u"4?6", Red, u"?"},
    {"unreadable first character", 12, u"?4T", Red, u"?"},
    {"fraction code", 3, u"4.6", Green, u"4.6"},
    {"fraction code divided", 6, u"4.6", Green, u"0.046"},
    {"two characters", 3, u"AU", Red, u"?"},
    {"field 12 long text", 12, u"AUVAUVAUVAU", Red, u"?"},
    {"hex code", 3, u"&HC", Green, u"12"},
    {"sharp s keeps the length", 3, u"ßAA", Green, u"0"},
    {"channel out of range", 13, u"TTT", Red, u"?"},
    {"negative channel", -1, u"TTT", Red, u"?"},
};

class DecodeFieldCase : public ::testing::TestWithParam<Case> {};

TEST_P(DecodeFieldCase, ShowsTheValueAndTellsWhetherItDecodes) {
  const Case &c = GetParam();
  const FieldDecoding result =
      DecodeField(c.channel, QString::fromUtf16(c.code), QChar(c.separator));
  EXPECT_EQ(result.text, QString::fromUtf16(c.value));
  EXPECT_EQ(result.decodes, c.colour == Green);
  // The number is what reading the shown text back gives, and only a number has one.
  EXPECT_EQ(result.number, NumberFromText(result.text, QChar(c.separator)));
}

INSTANTIATE_TEST_SUITE_P(Codes, DecodeFieldCase, ::testing::ValuesIn(Cases),
                         varnock::testing::ByCaseName());

// The record and the chart take the number the core returns; it must be the one the
// value box shows, whatever the code and the separator. Every code the entry row can
// hold on a numeric channel, from the characters a field takes and a few it does not.
TEST(DecodeField, TheNumberIsWhatTheShownTextSays) {
  const QString alphabet = QStringLiteral("TAUVE4B6DN._X-&H1");
  for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
    for (ChannelIndex channel = FirstNumericChannel; channel < ChannelCount; ++channel) {
      for (QChar a : alphabet) {
        for (QChar b : alphabet) {
          for (QChar c : alphabet) {
            const QString code = QString(a) + b + c;
            const FieldDecoding result = DecodeField(channel, code, separator);
            ASSERT_EQ(result.number, NumberFromText(result.text, separator))
                << code.toStdString() << " on channel " << channel;
          }
        }
      }
    }
  }
}

TEST(DecodeField, ChannelTableNamesAndUnits) {
  EXPECT_EQ(ChannelName(9), QStringLiteral("Linear Transponder Up Conv "));
  EXPECT_EQ(ChannelName(0), QStringLiteral("PA Output RF Switch Status"));
  EXPECT_EQ(ChannelUnit(2), QStringLiteral("C"));
  EXPECT_EQ(ChannelUnit(7), QStringLiteral("mW"));
  EXPECT_EQ(ChannelUnit(1), QString());
}

// Any text at all gives a value text, and a number only where that text shows one;
// nothing throws or hangs.
TEST(DecodeField, AnyTextGivesAResult) {
  std::mt19937 random(12);
  std::uniform_int_distribution<int> unit(0, 0xFFFF);
  std::uniform_int_distribution<int> length(0, 40);
  for (int round = 0; round < 20000; ++round) {
    QString text(length(random), Qt::Uninitialized);
    for (QChar &c : text) c = QChar(char16_t(round % 2 ? unit(random) : unit(random) % 0x80));
    for (int channel = 0; channel < ChannelCount; ++channel) {
      const FieldDecoding result = DecodeField(channel, text, u',');
      ASSERT_FALSE(result.text.isEmpty());
      ASSERT_EQ(result.number, NumberFromText(result.text, u','));
    }
  }
}

}  // namespace
