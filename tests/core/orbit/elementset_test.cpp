// SPDX-License-Identifier: GPL-3.0-or-later
// Element sets read from two- and three-line text; a bad line costs its set and is named.
#include "orbit/elementset.h"

#include "rownames.h"

#include <gtest/gtest.h>

using namespace varnock::orbit;

namespace {

// XW-1's set of 2016-12-18 as Celestrak published it, with its name line.
const QString Name = QStringLiteral("XIWANG-1 (HOPE-1)       ");
// Fields sit at fixed columns, so the runs of spaces matter: the tests below edit these lines by
// column. Column 69 is the check digit, the sum of the digits before it, with 1 for a minus sign,
// modulo 10. Here that is 168, so 8; in Line2 it is 203, so 3.
const QString Line1 =
    QStringLiteral("1 36122U 09072B   16353.21947918 -.00000056  00000-0 -36579-4 0  9998");
const QString Line2 =
    QStringLiteral("2 36122 100.1216  21.4447 0006903 294.4994  65.5399 13.16337436336813");
// An earlier one, of 2015-03-27.
const QString Earlier1 =
    QStringLiteral("1 36122U 09072B   15086.08104948 -.00000060  00000-0 -43517-4 0  9998");
const QString Earlier2 =
    QStringLiteral("2 36122 100.2040 133.7805 0007170 310.4492  49.6026 13.16325179253654");

// The column counts from 1, as in descriptions of the format. The line is taken by value, so the
// shared constants keep their text. The check digit is left as it was, so a caller that wants the
// line accepted must set it again.
QString replaced(QString line, int column, QChar with) {
  line[column - 1] = with;
  return line;
}

}  // namespace

TEST(ElementSets, ThreeLineSetGivesEveryFieldInItsUnits) {
  // The lines end in CR LF and the last one has no line end at all. The comparisons with Line1 and
  // Line2 at the end hold only if the carriage returns are dropped.
  const ElementSetReading reading =
      ReadElementSets(Name + QStringLiteral("\r\n") + Line1 + QStringLiteral("\r\n") + Line2);
  ASSERT_TRUE(reading.problems.isEmpty()) << reading.problems.join(u'\n').toStdString();
  ASSERT_EQ(reading.sets.size(), 1);
  const ElementSet &set = reading.sets.front();
  // The padding that fills the name line to 24 columns is trimmed.
  EXPECT_EQ(set.name, QStringLiteral("XIWANG-1 (HOPE-1)"));
  EXPECT_EQ(set.catalogueNumber, Xw1CatalogueNumber);
  EXPECT_EQ(set.designator, QStringLiteral("09072B"));
  // Day 353.21947918 of 2016 is 18 December, 05:16:03.001 UTC.
  EXPECT_EQ(DateTimeFrom(set.epoch).toString(Qt::ISODateWithMs).toStdString(),
            "2016-12-18T05:16:03.001Z");
  EXPECT_DOUBLE_EQ(set.inclinationDeg, 100.1216);
  EXPECT_DOUBLE_EQ(set.raanDeg, 21.4447);
  // The column holds 0006903, with the decimal point implied in front of the first digit.
  EXPECT_DOUBLE_EQ(set.eccentricity, 0.0006903);
  EXPECT_DOUBLE_EQ(set.argumentOfPerigeeDeg, 294.4994);
  EXPECT_DOUBLE_EQ(set.meanAnomalyDeg, 65.5399);
  // No space separates the mean motion from the revolution count and check digit after it:
  // 13.1633743633681 and 3 splits as 13.16337436, 33681 and 3.
  EXPECT_DOUBLE_EQ(set.meanMotionRevPerDay, 13.16337436);
  // The text -36579-4 has an implied point and a power of ten: -0.36579 times 10 to the -4.
  EXPECT_DOUBLE_EQ(set.bstarPerEarthRadius, -0.36579e-4);
  EXPECT_EQ(set.line1, Line1);
  EXPECT_EQ(set.line2, Line2);
}

TEST(ElementSets, NamesAreTakenOnlyFromTheLineJustBefore) {
  // A two-line set after another set has no name; Celestrak's "0 " prefix is dropped.
  const ElementSetReading reading =
      ReadElementSets(QStringLiteral("0 HO-68\n") + Earlier1 + u'\n' + Earlier2 + u'\n' + Line1 +
                      u'\n' + Line2 + u'\n');
  ASSERT_EQ(reading.sets.size(), 2);
  EXPECT_EQ(reading.sets.at(0).name, QStringLiteral("HO-68"));
  EXPECT_EQ(reading.sets.at(1).name, QString());
}

TEST(ElementSets, TheLatestSetOfTheCatalogueNumberIsPicked) {
  // The 2016 set comes first in the text, so picking the last one read would return the 2015 set.
  const ElementSetReading reading =
      ReadElementSets(Line1 + u'\n' + Line2 + u'\n' + Earlier1 + u'\n' + Earlier2);
  QString problem;
  const std::optional<ElementSet> picked = PickElementSet(reading, 36122, problem);
  ASSERT_TRUE(picked);
  EXPECT_EQ(picked->line1, Line1);

  EXPECT_FALSE(PickElementSet(reading, 25544, problem));
  EXPECT_EQ(problem, QStringLiteral("no element set for catalogue number 25544"));
}

TEST(ElementSets, AFiveCharacterCatalogueNumberMayStartWithALetter) {
  // "Alpha-5": A is 10, J (after I, which is skipped) 18, T (after O) 27.
  struct Case {
    QChar letter;
    int thousands;
  };
  for (const Case c : {Case{u'A', 100}, Case{u'J', 180}, Case{u'T', 270}}) {
    QString one = replaced(Line1, 3, c.letter);
    QString two = replaced(Line2, 3, c.letter);
    // Line 1 counted a 3 in column 3 for its check digit and a letter counts nothing.
    one[68] = QChar(u'0' + ElementLineCheckDigit(one));
    two[68] = QChar(u'0' + ElementLineCheckDigit(two));
    const ElementSetReading reading = ReadElementSets(one + u'\n' + two);
    ASSERT_EQ(reading.sets.size(), 1) << reading.problems.join(u' ').toStdString();
    // The letter replaces the leading 3 and 6122 stays: A gives 10 * 10000 + 6122 = 106122.
    EXPECT_EQ(reading.sets.front().catalogueNumber, c.thousands * 1000 + 6122);
  }
}

TEST(ElementSets, EpochYearsFrom57AreTheNineteenHundreds) {
  for (const auto &[digits, year] :
       {std::pair{u"57", 1957}, {u"99", 1999}, {u"00", 2000}, {u"56", 2056}}) {
    QString one = Line1;
    one.replace(18, 2, QString::fromUtf16(digits));
    one[68] = QChar(u'0' + ElementLineCheckDigit(one));
    const ElementSetReading reading = ReadElementSets(one + u'\n' + Line2);
    ASSERT_EQ(reading.sets.size(), 1);
    EXPECT_EQ(DateTimeFrom(reading.sets.front().epoch).date().year(), year);
  }
}

namespace {

struct BadText {
  std::string name;
  QString text;
  QString message;  ///< what the problem says, line number first
};

class BadElementText : public ::testing::TestWithParam<BadText> {};

}  // namespace

TEST_P(BadElementText, CostsTheSetAndNamesTheLine) {
  const BadText &c = GetParam();
  // A good set after the bad one is still read.
  const ElementSetReading reading = ReadElementSets(c.text + u'\n' + Earlier1 + u'\n' + Earlier2);
  ASSERT_EQ(reading.sets.size(), 1);
  // The count alone would not tell which set survived; the line shows it is the good one.
  EXPECT_EQ(reading.sets.front().line1, Earlier1);
  ASSERT_EQ(reading.problems.size(), 1);
  EXPECT_EQ(reading.problems.front(), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    ElementSets, BadElementText,
    ::testing::Values(
        BadText{"digit changed in line 2", Name + u'\n' + Line1 + u'\n' + replaced(Line2, 20, u'5'),
                QStringLiteral("line 3: the check digit is 3, but the line adds up to 7: a "
                               "character was changed")},
        BadText{"minus sign lost in line 1", replaced(Line1, 34, u' ') + u'\n' + Line2,
                QStringLiteral("line 1: the check digit is 8, but the line adds up to 7: a "
                               "character was changed")},
        BadText{"line cut short", Line1.left(60) + u'\n' + Line2,
                QStringLiteral("line 1: the line has 60 characters where an element line has 69")},
        BadText{"line 2 missing", Line1 + QStringLiteral("\nsomething else"),
                QStringLiteral("line 1: line 1 of a set is not followed by its line 2")},
        BadText{"line 1 missing", Name + u'\n' + Line2,
                QStringLiteral("line 2: line 2 of a set without its line 1")},
        BadText{"lines of two objects",
                Line1 + u'\n' +
                    QStringLiteral("2 36123 100.1216  21.4447 0006903 294.4994  "
                                   "65.5399 13.16337436336814"),
                QStringLiteral("line 2: its catalogue number differs from the line before")},
        BadText{"no check digit", replaced(Line1, 69, u'x') + u'\n' + Line2,
                QStringLiteral("line 1: the last column should be a check digit, not 'x'")},
        BadText{"eccentricity with a point",
                []() {
                  QString two = replaced(Line2, 27, u'.');
                  // With a matching check digit the line gets as far as the eccentricity field;
                  // otherwise a wrong sum could be reported first.
                  two[68] = QChar(u'0' + ElementLineCheckDigit(two));
                  return Line1 + u'\n' + two;
                }(),
                QStringLiteral("line 2: the eccentricity is unreadable")}),
    varnock::testing::ByCaseName());

TEST(ElementSets, ANoteOnAgeOnlyPastTwoWeeks) {
  const ElementSet set = ReadElementSets(Line1 + u'\n' + Line2).sets.value(0);
  // Exactly 14 days still gives no note; the limit itself is allowed.
  EXPECT_EQ(ElementSetAgeWarning(set, set.epoch + 14 * SecondsPerDay), QString());
  // Whole days are shown, cut rather than rounded: 20.5 reads as 20. The epoch, 05:16:03, is
  // likewise shown to the minute.
  EXPECT_EQ(ElementSetAgeWarning(set, set.epoch + 20.5 * SecondsPerDay),
            QStringLiteral("the element set is 20 days old (epoch 2016-12-18 05:16 UTC): passes "
                           "and Doppler drift as a set ages; load a newer one"));
}
