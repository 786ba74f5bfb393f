// SPDX-License-Identifier: GPL-3.0-or-later
// The station's place from a locator or from degrees, and the words for a bad one.
#include "orbit/station.h"

#include "rownames.h"

#include <gtest/gtest.h>

using namespace varnock::orbit;

namespace {

struct Place {
  std::string name;
  QString text;
  double latitudeDeg;
  double longitudeDeg;
  double heightM;
};

class StationPlace : public ::testing::TestWithParam<Place> {};

}  // namespace

TEST_P(StationPlace, IsTheCentreOfItsSmallestSquareOrTheDegreesGiven) {
  const Place &c = GetParam();
  QString problem;
  const std::optional<Station> station = ParseStation(c.text, problem);
  ASSERT_TRUE(station) << problem.toStdString();
  EXPECT_NEAR(station->latitudeDeg, c.latitudeDeg, 1e-9);
  EXPECT_NEAR(station->longitudeDeg, c.longitudeDeg, 1e-9);
  EXPECT_DOUBLE_EQ(station->heightM, c.heightM);
}

// Locators worked out by hand from their squares: field 20 x 10 degrees, square 2 x 1,
// subsquare 5' x 2.5', extended square 30" x 15".
INSTANTIATE_TEST_SUITE_P(
    Stations, StationPlace,
    ::testing::Values(
        Place{"field and square", QStringLiteral("JO22"), 52.5, 5.0, 0},
        Place{"subsquare", QStringLiteral("JO22nc"), 52.0 + 2.5 / 60 * 2.5, 4.0 + 5.0 / 60 * 13.5,
              0},
        Place{"any case and blanks", QStringLiteral("  jo22NC "), 52.0 + 2.5 / 60 * 2.5,
              4.0 + 5.0 / 60 * 13.5, 0},
        Place{"extended square", QStringLiteral("JO22nc45"), 52.0 + 2.5 / 60 * 2 + 0.25 / 60 * 5.5,
              4.0 + 5.0 / 60 * 13 + 0.5 / 60 * 4.5, 0},
        Place{"south west corner of the world", QStringLiteral("AA00aa"), -90 + 1.25 / 60,
              -180 + 2.5 / 60, 0},
        Place{"north east corner of the world", QStringLiteral("RR99xx"), 90 - 1.25 / 60,
              180 - 2.5 / 60, 0},
        Place{"degrees", QStringLiteral("48.137,11.575"), 48.137, 11.575, 0},
        Place{"degrees and height", QStringLiteral("48.137, 11.575, 520"), 48.137, 11.575, 520},
        Place{"south and west", QStringLiteral("-33.87,-70.5,-2.5"), -33.87, -70.5, -2.5},
        Place{"whole degrees", QStringLiteral("+10,20"), 10, 20, 0}),
    varnock::testing::ByCaseName());

TEST(Stations, AnythingElseIsRefusedWithWhatIsExpected) {
  const QString expected = QStringLiteral(
      "is neither a locator of 4, 6 or 8 characters (JO22nc) nor "
      "latitude,longitude[,height in m] (48.137,11.575,520)");
  // S is past the 18 field letters, y past the 24 subsquare ones; locators come in pairs;
  // the decimal mark is a full stop, since the comma parts the numbers.
  for (const QString &text : {QStringLiteral("JS22"), QStringLiteral("JO22ny"),
                              QStringLiteral("JO2"), QStringLiteral("JO22n"), QStringLiteral(""),
                              QStringLiteral("48,137 11,575"), QStringLiteral("48.1;11.5")}) {
    QString problem;
    EXPECT_FALSE(ParseStation(text, problem)) << text.toStdString();
    EXPECT_TRUE(problem.endsWith(expected)) << problem.toStdString();
  }
  QString problem;
  EXPECT_FALSE(ParseStation(QStringLiteral("91,0"), problem));
  EXPECT_EQ(problem, QStringLiteral("latitude is -90..90 and longitude -180..180 degrees, not "
                                    "'91,0'"));
  EXPECT_FALSE(ParseStation(QStringLiteral("0,180.5"), problem));
  EXPECT_FALSE(ParseStation(QStringLiteral("0,0,12000"), problem));
  EXPECT_EQ(problem, QStringLiteral("a station's height is -500..10000 m, not 12000"));
}

TEST(Stations, TextNamesTheHemispheres) {
  EXPECT_EQ(StationText({-33.87, 151.21, 40}), QStringLiteral("33.8700° S, 151.2100° E, 40 m"));
  EXPECT_EQ(StationText({52.1, -5.125, 0}), QStringLiteral("52.1000° N, 5.1250° W, 0 m"));
}
