// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/telemetryline.h"
#include "beaconlines.h"
#include "records/pastetext.h"
#include "rownames.h"

#include <gtest/gtest.h>

using namespace varnock;
using varnock::testing::BeaconLine;
using varnock::testing::FiveGoodLines;

namespace {

// Checks the way from received text to display line. FindTelemetryLines() cuts a paste at CR LF
// pairs and keeps the pieces that are telemetry lines, AcceptTelemetryLine() reduces a line to 52
// upper-case characters without blanks, and FormatRecordLine() puts the blanks back. The two field
// readers must find the same codes in either form. The tables start from good lines and vary them,
// so that each row tests one rule.
const QStringList Codes = {"TTT", "TTA", "TAV", "AUV", "EEE", "AUE", "TAT",
                           "NNN", "AAA", "TTE", "AUV", "ETT", "T4T"};

TEST(TelemetryLine, DisplayLineFromALowerCaseLineWithExtraBlanks) {
  const QString received =
      QStringLiteral("  bj1sa xw   xw ttt tta tav auv eee aue tat nnn aaa tte auv ett t4t xw xw ");
  const auto normalized = AcceptTelemetryLine(received);
  ASSERT_TRUE(normalized.has_value());
  EXPECT_EQ(*normalized, QStringLiteral("BJ1SAXWXWTTTTTATAVAUVEEEAUETATNNNAAATTEAUVETTT4TXWXW"));
  const QString display = FormatRecordLine(*normalized);
  EXPECT_EQ(display, BeaconLine(Codes));
  EXPECT_EQ(display.size(), DisplayLineLength);
  // Code k starts at 12 + 4k in the display line and at 9 + 3k in the normalized one, which has no
  // blanks. For k = 1 that is 16 and 12, and both must read TTA.
  for (int k = 0; k < 13; ++k) {
    EXPECT_EQ(DisplayFieldCode(display, k), Codes[k]);
    EXPECT_EQ(TelemetryFieldCode(*normalized, k), Codes[k]);
  }
}

// ByCaseName turns `name` into the test's name with "_" for blanks and punctuation, so names must
// still differ after that: GoogleTest refuses duplicates.
struct AcceptCase {
  const char *name;
  QString line;
  bool accepted;
};

std::vector<AcceptCase> acceptCases() {
  const QString good = BeaconLine(Codes);
  // In the good line, index 11 is the blank before the first code and index 12 that code's first
  // letter. A tab put at 11 is not dropped as a blank, which makes 53 characters. The row with "X"
  // in front loses a letter elsewhere, so its length stays 52 and only the misplaced call sign can
  // reject it. Sharp s would become "SS" in full upper-casing and push the line to 53.
  return {
      {"good", good, true},
      {"blanks anywhere", QString(good).replace(u' ', QStringLiteral("   ")), true},
      {"no blanks at all", QString(good).remove(u' '), true},
      {"tab instead of a blank", QString(good).replace(11, 1, u'\t'), false},
      {"51 characters", QString(good).remove(12, 1), false},
      {"53 characters", QString(good).insert(12, u'T'), false},
      {"other call sign", QString(good).replace(0, 5, QStringLiteral("BJ1SB")), false},
      {"call sign not first", QStringLiteral("X") + QString(good).remove(12, 1), false},
      {"empty", QString(), false},
      {"lone carriage return inside", QString(good).replace(11, 1, u'\r'), false},
      {"no-break space is not a blank", QString(good).replace(11, 1, QChar(0xA0)), false},
      {"sharp s stays one character", QString(good).replace(12, 1, QChar(0xDF)), true},
  };
}

class AcceptTelemetryLineCase : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(AcceptTelemetryLineCase, AcceptsOnlyFiftyTwoCharactersStartingWithTheCallSign) {
  EXPECT_EQ(AcceptTelemetryLine(GetParam().line).has_value(), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(Lines, AcceptTelemetryLineCase, ::testing::ValuesIn(acceptCases()),
                         varnock::testing::ByCaseName());

TEST(DisplayFieldCode, ShortOrEmptyLinesGiveShortOrEmptyCodes) {
  EXPECT_EQ(DisplayFieldCode(u"", 0), QString());
  // The text has 14 characters and code 0 starts at 12, so two letters are left of it; code 1
  // would start at 16, past the end.
  EXPECT_EQ(DisplayFieldCode(u"BJ1SA XW XW TT", 0), QStringLiteral("TT"));
  EXPECT_EQ(DisplayFieldCode(u"BJ1SA XW XW TT", 1), QString());
}

struct SplitCase {
  const char *name;
  QString text;
  qsizetype found;
};

std::vector<SplitCase> splitCases() {
  const QStringList lines = FiveGoodLines();
  const QString crlf = QStringLiteral("\r\n");
  // The mixed row holds seven pieces: five good lines, the garbage, and a good line short of its
  // last character, which leaves 51 and is dropped. Without a CR LF pair, five joined lines count
  // as one piece that is far too long. Repeated lines are both kept.
  return {
      {"five lines", lines.join(crlf), 5},
      {"trailing pair and blank pieces", crlf + lines.join(crlf + crlf) + crlf, 5},
      {"good and bad mixed",
       lines.mid(0, 2).join(crlf) + crlf + QStringLiteral("garbage") + crlf +
           lines.mid(2).join(crlf) + crlf + lines[0].chopped(1),
       5},
      {"bare line feeds make one piece", lines.join(u'\n'), 0},
      {"bare carriage returns make one piece", lines.join(u'\r'), 0},
      {"LF CR is not a pair", lines.join(QStringLiteral("\n\r")), 0},
      {"empty", QString(), 0},
      {"the same line twice", lines[0] + crlf + lines[0], 2},
  };
}

class FindTelemetryLinesCase : public ::testing::TestWithParam<SplitCase> {};

TEST_P(FindTelemetryLinesCase, SplitsAtCarriageReturnLineFeedPairsOnly) {
  EXPECT_EQ(FindTelemetryLines(GetParam().text, 100).telemetryLines.size(), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Pastes, FindTelemetryLinesCase, ::testing::ValuesIn(splitCases()),
                         varnock::testing::ByCaseName());

TEST(FindTelemetryLines, KeepsTheFirstHundredAndCountsTheRest) {
  QStringList lines;
  for (int i = 0; i < 150; ++i) lines << FiveGoodLines()[i % 5];
  // The noise sits beyond the hundredth good line, where lines are only counted. It must not
  // count: 150 good lines less 100 kept gives 50, not 51. The last one kept has index 99, and 99 %
  // 5 = 4 picks the fifth good line.
  lines.insert(120, QStringLiteral("noise"));
  const PasteScan scan = FindTelemetryLines(lines.join(QStringLiteral("\r\n")), 100);
  EXPECT_EQ(scan.telemetryLines.size(), 100);
  EXPECT_EQ(scan.notKept, 50);
  EXPECT_EQ(FormatRecordLine(scan.telemetryLines[99]), FiveGoodLines()[4]);
}

TEST(FindTelemetryLines, JunkEndsInNothing) {
  QString junk;
  // 7919 is odd, so the first 65536 steps visit each 16-bit value once, lone surrogates and
  // control characters included, before the sequence repeats.
  for (int i = 0; i < 70000; ++i) junk += QChar(char16_t((i * 7919) % 0x10000));
  const QString megabyteLine = QStringLiteral("BJ1SA") + QString(1 << 20, u'T');
  EXPECT_TRUE(FindTelemetryLines(junk, 100).telemetryLines.isEmpty());
  EXPECT_TRUE(FindTelemetryLines(megabyteLine, 100).telemetryLines.isEmpty());
  EXPECT_TRUE(FindTelemetryLines(QString(52, QChar(0)), 100).telemetryLines.isEmpty());
}

}  // namespace
