// SPDX-License-Identifier: GPL-3.0-or-later
// Our SGP4 against the published verification cases (SGP4-VER.TLE and its expected
// results tcppver.out, as python3-sgp4 installs them): every near-Earth set at every time
// listed, position within a metre and velocity within a millimetre a second; the sets that
// end in an error end in the same one; every deep-space set is refused.
#include "orbit/sgp4.h"
#include "orbit/elementset.h"

#include "rownames.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QList>
#include <QStringList>

#include <map>

using namespace varnock::orbit;

namespace {

struct ExpectedState {
  double minutes;
  Vector3 positionKm;
  Vector3 velocityKmPerS;
};

struct VerificationCase {
  std::string name;
  QString line1;
  QString line2;  ///< the 69 columns of the set, without the times the file adds
  double stepMinutes = 0;
  QList<ExpectedState> expected;
};

QString readWhole(const char *path) {
  QFile file(QString::fromUtf8(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromLatin1(file.readAll());
}

/// The sets in file order, each with the states tcppver.out lists for it in the same order.
std::vector<VerificationCase> ReadVerificationCases() {
  std::vector<VerificationCase> cases;
  const QStringList tle = readWhole(SGP4_VERIFICATION_TLE).split(u'\n');
  for (qsizetype i = 0; i + 1 < tle.size(); ++i) {
    if (!tle.at(i).startsWith(u"1 ")) continue;
    VerificationCase c;
    c.line1 = tle.at(i).trimmed();
    c.line2 = tle.at(i + 1).left(69);
    c.stepMinutes = tle.at(i + 1).mid(69).split(u' ', Qt::SkipEmptyParts).value(2).toDouble();
    cases.push_back(c);
  }
  std::map<std::string, int> seen;
  std::size_t current = 0;
  bool started = false;
  for (const QString &line : readWhole(SGP4_VERIFICATION_OUT).split(u'\n')) {
    const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
    if (fields.size() == 2 && fields.at(1) == u"xx") {
      if (started) ++current;
      started = true;
      if (current >= cases.size()) break;
      const QString number = fields.at(0);
      const int repeat = seen[number.toStdString()]++;
      const QString name = repeat ? QStringLiteral("sat%1_%2").arg(number).arg(repeat + 1)
                                  : QStringLiteral("sat%1").arg(number);
      cases[current].name = name.toStdString();
    } else if (fields.size() >= 7 && started && current < cases.size()) {
      auto f = [&](int k) { return fields.at(k).toDouble(); };
      cases[current].expected.append({f(0), {f(1), f(2), f(3)}, {f(4), f(5), f(6)}});
    }
  }
  return cases;
}

/// The sets whose listing ends early because the model fails at the next step.
const std::map<std::string, PropagationError> EndsInError = {
    {"sat22312", PropagationError::MeanEccentricity},  // decayed 2006-04-04
    {"sat28350", PropagationError::MeanEccentricity},  // perigee of 127 km
    {"sat28872", PropagationError::Decayed},           // sub-orbital, lost in 50 minutes
    {"sat29141", PropagationError::Decayed},           // last stage of decay
};

class PublishedCase : public ::testing::TestWithParam<VerificationCase> {};

}  // namespace

TEST(PublishedCases, AreInstalledAndAllRead) {
  // python3-sgp4 ships 33 sets; an empty or missing file must not pass as "no cases".
  EXPECT_EQ(ReadVerificationCases().size(), 33u);
}

TEST_P(PublishedCase, MatchesTheExpectedStatesOrFailsAsPublished) {
  const VerificationCase &c = GetParam();
  ASSERT_FALSE(c.expected.isEmpty());
  const ElementSetReading reading = ReadElementSets(c.line1 + u'\n' + c.line2);
  if (!reading.problems.isEmpty()) {
    // Three sets were made for error codes with edited digits and no new check digit;
    // they are deep-space sets, so nothing is lost by refusing them at the reader.
    EXPECT_TRUE(c.name == "sat33333" || c.name == "sat33334" || c.name == "sat33335") << c.name;
    EXPECT_TRUE(reading.problems.join(u' ').contains(u"check digit"));
    return;
  }
  ASSERT_EQ(reading.sets.size(), 1);
  QString problem;
  const std::optional<Sgp4> model = Sgp4::FromElements(reading.sets.front(), problem);
  // No published set lies near the 225-minute line, so the written mean motion tells.
  if (reading.sets.front().meanMotionRevPerDay < 1440.0 / 225.0) {
    EXPECT_FALSE(model) << "a deep-space set was propagated";
    EXPECT_TRUE(problem.contains(u"deep-space")) << problem.toStdString();
    return;
  }
  ASSERT_TRUE(model) << problem.toStdString();

  for (const ExpectedState &state : c.expected) {
    const Propagation got = model->at(state.minutes);
    ASSERT_TRUE(got.state) << state.minutes << " min: " << got.problem.toStdString();
    EXPECT_LT((got.state->positionKm - state.positionKm).norm(), 1e-3)
        << "position at " << state.minutes << " min";
    EXPECT_LT((got.state->velocityKmPerS - state.velocityKmPerS).norm(), 1e-6)
        << "velocity at " << state.minutes << " min";
  }
  const auto error = EndsInError.find(c.name);
  if (error == EndsInError.end()) return;
  const Propagation next = model->at(c.expected.back().minutes + c.stepMinutes);
  EXPECT_FALSE(next.state);
  EXPECT_EQ(next.error, error->second) << next.problem.toStdString();
  EXPECT_FALSE(next.problem.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Sgp4Ver, PublishedCase, ::testing::ValuesIn(ReadVerificationCases()),
                         varnock::testing::ByCaseName());

TEST(Sgp4, NearEarthAndDeepSpaceAreToldApartByThePeriod) {
  // XW-1's orbit takes some 109 minutes; a set of the same orbit at 6.2 revolutions a day
  // (232 minutes) needs the deep-space terms.
  const QString line1 =
      QStringLiteral("1 36122U 09072B   16353.21947918 -.00000056  00000-0 -36579-4 0  9998");
  const QString line2 =
      QStringLiteral("2 36122 100.1216  21.4447 0006903 294.4994  65.5399 13.16337436336813");
  const ElementSet xw1 = ReadElementSets(line1 + u'\n' + line2).sets.value(0);
  QString problem;
  const std::optional<Sgp4> model = Sgp4::FromElements(xw1, problem);
  ASSERT_TRUE(model) << problem.toStdString();
  EXPECT_NEAR(model->periodMinutes(), 109.4, 0.1);
  const Propagation atEpoch = model->atUtc(xw1.epoch);
  ASSERT_TRUE(atEpoch.state);
  // Some 1,200 km up, at about 7.2 km/s.
  EXPECT_NEAR(atEpoch.state->positionKm.norm() - 6378.0, 1200.0, 50.0);
  EXPECT_NEAR(atEpoch.state->velocityKmPerS.norm(), 7.2, 0.1);

  ElementSet slower = xw1;
  slower.meanMotionRevPerDay = 6.2;
  EXPECT_FALSE(Sgp4::FromElements(slower, problem));
  EXPECT_TRUE(problem.contains(u"deep-space")) << problem.toStdString();
}
