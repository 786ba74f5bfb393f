// SPDX-License-Identifier: GPL-3.0-or-later
// What the station sees: sidereal time, look angles and range against python3-orbit-
// predictor (written elsewhere), the range rate against the range itself, and the Doppler.
#include "orbit/tracker.h"
#include "orbit/earthframes.h"
#include "orbit/passes.h"

#include "xw1sets.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>
#include <numbers>

using namespace varnock::orbit;
using varnock::testing::Xw1Line1;
using varnock::testing::Xw1Line2;
using varnock::testing::Xw1Model;
using varnock::testing::Xw1Set;

namespace {

const Station Munich{48.137, 11.575, 520};

/// orbit-predictor's view of XW-1 from Munich at `times`: azimuth and elevation in
/// degrees, range in km, each a row.
QJsonArray theirLook(const QList<UtcSeconds> &times) {
  static const char *Script = R"(
import datetime as dt, json, math, sys
from orbit_predictor.locations import Location
from orbit_predictor.sources import get_predictor_from_tle_lines
line1, line2, lat, lon, height = sys.argv[1:6]
predictor = get_predictor_from_tle_lines((line1, line2))
station = Location("station", float(lat), float(lon), float(height))
rows = []
for seconds in json.loads(sys.stdin.read()):
    when = dt.datetime(1970, 1, 1) + dt.timedelta(seconds=seconds)
    position = predictor.get_position(when)
    azimuth, elevation = station.get_azimuth_elev_deg(position)
    offset = [a - b for a, b in zip(position.position_ecef, station.position_ecef)]
    rows.append([azimuth % 360.0, elevation, math.sqrt(sum(x * x for x in offset))])
print(json.dumps(rows))
)";
  QJsonArray seconds;
  for (UtcSeconds t : times) seconds.append(t);
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"), QString::fromUtf8(Script), Xw1Line1, Xw1Line2,
                QString::number(Munich.latitudeDeg), QString::number(Munich.longitudeDeg),
                QString::number(Munich.heightM)});
  python.write(QJsonDocument(seconds).toJson());
  python.closeWriteChannel();
  if (!python.waitForFinished(60000) || python.exitCode() != 0) {
    ADD_FAILURE() << "orbit-predictor did not run: " << python.readAllStandardError().toStdString();
    return {};
  }
  return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

double azimuthDifference(double a, double b) { return std::abs(std::remainder(a - b, 360.0)); }

}  // namespace

TEST(EarthFrames, SiderealTimeIsTheIau1982Value) {
  // Vallado, Fundamentals of Astrodynamics, example 3-5: 1992-08-20 12:14 UT1.
  const UtcSeconds utc = UtcSecondsFrom(QDateTime(QDate(1992, 8, 20), QTime(12, 14), Qt::UTC));
  EXPECT_NEAR(GreenwichMeanSiderealTime(utc) * 180.0 / std::numbers::pi, 152.578787810, 1e-6);
}

TEST(Tracker, LookAnglesAndRangeAgreeWithOrbitPredictor) {
  const Tracker tracker(Xw1Model(), Munich);
  // Every pass of two days, sampled through each, and some instants below the horizon.
  QList<UtcSeconds> times;
  const UtcSeconds epoch = Xw1Set().epoch;
  for (const Pass &pass : PredictPasses(tracker, epoch, epoch + 2 * SecondsPerDay).passes) {
    for (UtcSeconds t = pass.aos; t <= pass.los; t += 97.0) times << t;
  }
  for (int hour = 0; hour < 48; hour += 5) times << epoch + hour * 3600.0;
  const QJsonArray theirs = theirLook(times);
  ASSERT_EQ(theirs.size(), times.size());
  for (qsizetype i = 0; i < times.size(); ++i) {
    const std::optional<LookAngles> ours = tracker.look(times.at(i));
    ASSERT_TRUE(ours);
    const QJsonArray row = theirs.at(i).toArray();
    const QString when = DateTimeFrom(times.at(i)).toString(Qt::ISODate);
    // orbit-predictor runs SGP4 on WGS-84's constants where the sets are fitted to
    // WGS-72: over two days that moves the satellite by some tens of metres, a hundredth
    // of a degree seen from the ground (more in azimuth right overhead).
    if (ours->elevationDeg > 0) {
      EXPECT_LT(azimuthDifference(ours->azimuthDeg, row.at(0).toDouble()), 0.03)
          << when.toStdString();
    }
    EXPECT_NEAR(ours->elevationDeg, row.at(1).toDouble(), 0.01) << when.toStdString();
    EXPECT_NEAR(ours->rangeKm, row.at(2).toDouble(), 0.1) << when.toStdString();
  }
}

TEST(Tracker, RangeRateIsHowFastTheRangeChanges) {
  const Tracker tracker(Xw1Model(), Munich);
  const UtcSeconds epoch = Xw1Set().epoch;
  for (int minute = 0; minute < 24 * 60; minute += 37) {
    const UtcSeconds t = epoch + minute * 60.0;
    const double slope = (tracker.look(t + 0.5)->rangeKm - tracker.look(t - 0.5)->rangeKm);
    // Within 10 cm/s (0.15 Hz at 70 cm): SGP4's velocity is the osculating orbit's, not
    // quite the slope of its position. The Earth's turning alone would be 400 m/s.
    EXPECT_NEAR(tracker.look(t)->rangeRateKmPerS, slope, 1e-4) << minute << " min";
  }
}

TEST(Tracker, DopplerOnTheBeaconRisesAndFallsThroughAHighPass) {
  const Tracker tracker(Xw1Model(), Munich);
  const UtcSeconds epoch = Xw1Set().epoch;
  std::optional<Pass> high;
  for (const Pass &pass : PredictPasses(tracker, epoch, epoch + 2 * SecondsPerDay).passes) {
    if (pass.maxElevationDeg > 80) high = pass;
  }
  ASSERT_TRUE(high);
  // Above the frequency while the satellite comes nearer, below it as it goes; some 9 kHz
  // either way at the horizon, changing fastest near the top.
  const double atAos = *tracker.dopplerHz(high->aos, Xw1BeaconHz);
  const double atLos = *tracker.dopplerHz(high->los, Xw1BeaconHz);
  EXPECT_GT(atAos, 8000);
  EXPECT_LT(atAos, 10500);
  EXPECT_LT(atLos, -8000);
  EXPECT_GT(atLos, -10500);
  EXPECT_NEAR(*tracker.dopplerHz(high->tca, Xw1BeaconHz), 0.0, 150.0);
  const double steepest = *tracker.dopplerHz(high->tca - 0.5, Xw1BeaconHz) -
                          *tracker.dopplerHz(high->tca + 0.5, Xw1BeaconHz);
  EXPECT_GT(steepest, 40);
  EXPECT_LT(steepest, 100);
  // Proportional to the frequency, as a shift must be.
  EXPECT_NEAR(*tracker.dopplerHz(high->aos, 2 * Xw1BeaconHz), 2 * atAos, 1e-6);
}
