// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/numbers.h"
#include "decoding/cutnumbers.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>

using namespace varnock;
using varnock::testing::RowName;

namespace {

// The texts are UTF-16 literals so that rows can hold digits and blanks outside ASCII.
struct LeadingCase {
  const char16_t *text;
  double expected;
};

// Spaces, tabs and line feeds are skipped even inside a number, so "1\t.\n5" gives 1.5, but a
// carriage return or a no-break space ends it. &H reads hexadecimal and &O octal, where "&O19"
// stops at the 9 and gives 1. There are no exponents: "1e3" is 1. Text with no number at its start
// gives 0, not an error.
const LeadingCase LeadingCases[] = {
    {u"123", 123},    {u"4.6", 4.6},     {u"1X3", 1},          {u"X12", 0},      {u"", 0},
    {u"-12", -12},    {u"+7", 7},        {u".5", 0.5},         {u"-.5", -0.5},   {u"5.", 5},
    {u"1.2.3", 1.2},  {u"...", 0},       {u"_4_", 0},          {u"-", 0},        {u"1 2 3", 123},
    {u" \t\n12", 12}, {u"1\t.\n5", 1.5}, {u"1\r2", 1},         {u"&H1F", 31},    {u"&hff", 255},
    {u"& H 1 0", 16}, {u"&O17", 15},     {u"&O19", 1},         {u"&X1", 0},      {u"&H", 0},
    {u"0012", 12},    {u"1e3", 1},       {u"\u0661\u0662", 0}, {u"9\u00A07", 9},
};

class LeadingNumberCase : public ::testing::TestWithParam<LeadingCase> {};

TEST_P(LeadingNumberCase, ReadsTheNumberAtTheStart) {
  const QString text = QString::fromUtf16(GetParam().text);
  EXPECT_DOUBLE_EQ(LeadingNumber(text), GetParam().expected) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Texts, LeadingNumberCase, ::testing::ValuesIn(LeadingCases),
                         [](const ::testing::TestParamInfo<LeadingCase> &info) {
                           // GoogleTest needs unique names of letters, digits and underscores.
                           // Some texts here are symbols alone or empty, so the index goes in as
                           // well.
                           return RowName(info.index, QString::fromUtf16(info.param.text));
                         });

TEST(LeadingNumber, StopsAtANulCharacter) {
  // The length is given explicitly, because a terminated string would end before the 3. The result
  // 12 shows that a NUL ends the number and is not skipped as a space is.
  const QChar withNul[] = {u'1', u'2', QChar(0), u'3'};
  EXPECT_EQ(LeadingNumber(QStringView(withNul, 4)), 12);
}

TEST(LeadingNumber, HugeNumbersDoNotWrapOrThrow) {
  // 400 nines exceed the largest double, about 1.8e308, so the result is infinity with the sign
  // kept. The last text is 1e-401, below the smallest double, and becomes 0.
  EXPECT_TRUE(std::isinf(LeadingNumber(QString(400, u'9'))));
  EXPECT_EQ(LeadingNumber(QStringLiteral("-") + QString(400, u'9')), -INFINITY);
  EXPECT_EQ(LeadingNumber(QStringLiteral("0.") + QString(400, u'0') + QStringLiteral("1")), 0.0);
}

struct TextCase {
  double value;
  char16_t separator;
  const char16_t *expected;
};

// At most 15 significant digits are written, which hides binary rounding: 0.1 + 0.2 is stored as
// 0.30000000000000004 and shows as 0.3. Negative zero loses its sign.
const TextCase TextCases[] = {
    {123, u'.', u"123"},
    {5.55, u'.', u"5.55"},
    {0.4, u'.', u"0.4"},
    {12.0 / 100, u'.', u"0.12"},
    {555.0 / 100, u',', u"5,55"},
    {0.4, u',', u"0,4"},
    {999.0 * 3, u',', u"2997"},
    {-13, u'.', u"-13"},
    {-0.0, u'.', u"0"},
    {0.1 + 0.2, u'.', u"0.3"},
    {1.0 / 3, u'.', u"0.333333333333333"},
    {4.6 / 100, u',', u"0,046"},
    {123456789012345678.0, u'.', u"1.23456789012346e+17"},
};

class NumberTextCase : public ::testing::TestWithParam<TextCase> {};

TEST_P(NumberTextCase, WritesTheShortestTextWithTheGivenSeparator) {
  const TextCase &c = GetParam();
  EXPECT_EQ(NumberText(c.value, QChar(c.separator)), QString::fromUtf16(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Values, NumberTextCase, ::testing::ValuesIn(TextCases),
                         [](const ::testing::TestParamInfo<TextCase> &info) {
                           return RowName(info.index, QString::fromUtf16(info.param.expected));
                         });

// Exact equality can hold because these values have far fewer than 15 significant digits, so their
// text leads back to the same double.
TEST(NumberFromText, ReadsBackWhatNumberTextWrote) {
  for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
    for (double value : {0.0, 5.55, -13.0, 0.12, 2997.0, 0.046, 123.0}) {
      EXPECT_EQ(NumberFromText(NumberText(value, separator), separator), value);
    }
  }
  // NumberText writes negative zero as "0", so this text needs its own check. The comparison
  // ignores the sign of zero.
  EXPECT_EQ(NumberFromText(u"-0", u'.'), 0.0);
  // Here the whole text must be a number, unlike in LeadingNumber: "12x" and "1 2" give none.
  // "5.55" fails because the separator is a comma.
  for (const char16_t *notANumber : {u"?", u"", u"-", u"5.55", u"1 2", u"12x", u"\u0661"}) {
    EXPECT_FALSE(NumberFromText(QString::fromUtf16(notANumber), u',').has_value())
        << QString::fromUtf16(notANumber).toStdString();
  }
}

// Letters that stand for no digit are only upper-cased: "bj1sa xw" becomes "7J1S1 XW".
TEST(NormalizeCutNumbers, MapsLettersToDigitsAndKeepsTheLength) {
  EXPECT_EQ(NormalizeCutNumbers(u"AUVEBDNT46"), u"1235789046");
  EXPECT_EQ(NormalizeCutNumbers(u"auvebdnt"), u"12357890");
  EXPECT_EQ(NormalizeCutNumbers(u"bj1sa xw"), u"7J1S1 XW");
  EXPECT_EQ(NormalizeCutNumbers(u"_.x"), u"_.X");
  // ß has a two-letter upper case; the text must keep its length.
  EXPECT_EQ(NormalizeCutNumbers(u"ßa"), u"ß1");
  // One character outside the basic plane takes two QChars. Only the size is checked, so the case
  // of such a letter is left open.
  const QString surrogates = QString::fromUtf16(u"\xD801\xDC28t");  // lowercase Deseret, then t
  EXPECT_EQ(NormalizeCutNumbers(surrogates).size(), surrogates.size());
  // The expected literal is in two parts because a \x escape takes in all hex digits that follow,
  // and the 0 would join it.
  EXPECT_EQ(NormalizeCutNumbers(u"\xD800t"), QString::fromUtf16(u"\xD800"
                                                                u"0"));
}

}  // namespace

namespace {

// The reference for the test below. Negative zero is replaced first, since to_chars would write
// "-0".
QString generalNumberText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value == 0 ? 0.0 : value,
                                    std::chars_format::general, 15);
  // to_chars writes no terminating NUL, so the length comes from the end pointer.
  return QString::fromLatin1(buffer, result.ptr - buffer);
}

// NumberText writes the channels' values by a short path; it must say exactly what the
// general %.15g formatting says.
TEST(NumberText, ShortPathAgreesWithTheGeneralFormat) {
  // The fixed seed repeats the same values, so a failure can be reproduced.
  std::mt19937_64 random(7);
  std::uniform_int_distribution<qint64> hundredths(-99999999999, 99999999999);
  for (int i = 0; i < 200000; ++i) {
    // The first 100000 rounds run through -50000 to 49999 without a gap, or -500.00 to 499.99 as
    // hundredths. The rest are drawn from the wide range.
    const qint64 n = i < 100000 ? i - 50000 : hundredths(random);
    // For n = 555 these are 5.55, 1665, 555 and 16.65. Dividing before multiplying can leave an
    // error in the last bits, which both writers must round away alike.
    for (double value : {double(n) / 100, double(n) * 3, double(n), double(n) / 100 * 3}) {
      ASSERT_EQ(NumberText(value, u'.'), generalNumberText(value)) << value;
    }
  }
}

}  // namespace
