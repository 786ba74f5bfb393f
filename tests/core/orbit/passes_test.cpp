// SPDX-License-Identifier: GPL-3.0-or-later
// Passes found where the elevation says they are; a pass under way keeps its own AOS; a
// decayed orbit ends the list with the model's reason. (Their times against
// orbit-predictor: tests/cli/passes_crosscheck.py.)
#include "orbit/passes.h"

#include "xw1sets.h"

#include <gtest/gtest.h>

using namespace varnock::orbit;
using varnock::testing::Xw1Model;
using varnock::testing::Xw1Set;

namespace {
const Station Utrecht{52.104, 5.125, 0};
}

TEST(Passes, RiseTopAndSetAreWhereTheElevationSaysTheyAre) {
  const Tracker tracker(Xw1Model(), Utrecht);
  const UtcSeconds from = Xw1Set().epoch;
  const PassPrediction prediction = PredictPasses(tracker, from, from + 2 * SecondsPerDay);
  EXPECT_TRUE(prediction.problem.isEmpty());
  // Some 110 minutes an orbit, and a station at 52 degrees sees most of them on two
  // sides of the day.
  ASSERT_GE(prediction.passes.size(), 16);
  UtcSeconds previousLos = from - SecondsPerDay;
  for (const Pass &pass : prediction.passes) {
    const auto elevation = [&](UtcSeconds t) { return tracker.look(t)->elevationDeg; };
    EXPECT_LT(previousLos, pass.aos);
    EXPECT_LT(pass.aos, pass.tca);
    EXPECT_LT(pass.tca, pass.los);
    EXPECT_LT(pass.los - pass.aos, 25 * 60.0);
    EXPECT_NEAR(elevation(pass.aos), 0.0, 0.01);
    EXPECT_NEAR(elevation(pass.los), 0.0, 0.01);
    EXPECT_LT(elevation(pass.aos - 2), 0.0);
    EXPECT_LT(elevation(pass.los + 2), 0.0);
    EXPECT_DOUBLE_EQ(pass.maxElevationDeg, elevation(pass.tca));
    EXPECT_GT(pass.maxElevationDeg, elevation(pass.tca - 1));
    EXPECT_GT(pass.maxElevationDeg, elevation(pass.tca + 1));
    EXPECT_DOUBLE_EQ(pass.aosAzimuthDeg, tracker.look(pass.aos)->azimuthDeg);
    EXPECT_DOUBLE_EQ(pass.losAzimuthDeg, tracker.look(pass.los)->azimuthDeg);
    previousLos = pass.los;
  }
}

TEST(Passes, APassAlreadyUpIsListedFromItsOwnRise) {
  const Tracker tracker(Xw1Model(), Utrecht);
  const UtcSeconds epoch = Xw1Set().epoch;
  const Pass first = PredictPasses(tracker, epoch, epoch + SecondsPerDay).passes.value(0);
  const UtcSeconds during = (first.aos + first.tca) / 2;
  const std::optional<Pass> next = NextPass(tracker, during);
  ASSERT_TRUE(next);
  EXPECT_NEAR(next->aos, first.aos, 0.2);
  EXPECT_NEAR(next->los, first.los, 0.2);
  // Once it has set, the next one is another.
  EXPECT_GT(NextPass(tracker, first.los + 1)->aos, first.los);
}

TEST(Passes, ADecayedOrbitEndsTheListWithTheReason) {
  // A published set of a rocket body that re-entered within the hour.
  const ElementSet set =
      ReadElementSets(
          QStringLiteral("1 28872U 05037B   05333.02012661  .25992681  00000-0  24476-3 0  1534\n"
                         "2 28872  96.4736 157.9986 0303955 244.0492 110.6523 16.46015938 10708"))
          .sets.value(0);
  QString problem;
  const std::optional<Sgp4> model = Sgp4::FromElements(set, problem);
  ASSERT_TRUE(model) << problem.toStdString();
  const PassPrediction prediction =
      PredictPasses(Tracker(*model, Utrecht), set.epoch, set.epoch + SecondsPerDay);
  EXPECT_TRUE(prediction.problem.contains(u"decayed")) << prediction.problem.toStdString();
}
