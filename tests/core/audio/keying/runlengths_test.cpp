// SPDX-License-Identifier: GPL-3.0-or-later
// The plain key-down and key-up decisions: runs as long as they were keyed.
#include "audio/keying/runlengths.h"
#include "mixeddown.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <vector>

using namespace varnock;
using varnock::testing::ByCaseName;
using varnock::testing::KeyedText;
using varnock::testing::MixedDown;
using varnock::testing::MixedDownSettings;

namespace {

/// The runs as keyed, from the first element's start to the last's end.
std::vector<audio::keying::KeyingRun> keyedRuns(const std::vector<synth::Element> &elements) {
  std::vector<audio::keying::KeyingRun> runs;
  for (std::size_t e = 0; e < elements.size(); ++e) {
    const synth::Element &element = elements[e];
    runs.push_back({true, element.endSeconds - element.startSeconds, element.endSeconds});
    if (e + 1 < elements.size()) {
      const double next = elements[e + 1].startSeconds;
      runs.push_back({false, next - element.endSeconds, next});
    }
  }
  return runs;
}

struct RunCase {
  const char *name;
  double wpm;
  double snrDb;  ///< key-down power over the noise in 2,500 Hz; above 90: none
  double toleranceSeconds = 0.015;
};

const RunCase RunCases[] = {
    {"15 WPM without noise", 15, 99},
    {"25 WPM without noise", 25, 99, 0.02},
    {"10 WPM at +10 dB", 10, 10},
    {"20 WPM at +6 dB", 20, 6},
};

void PrintTo(const RunCase &c, std::ostream *out) { *out << c.name; }

class Runs : public ::testing::TestWithParam<RunCase> {};

// Every run comes out, key-down and key-up in turn, within a hop and a half (15 ms) of
// its keyed length (two hops at 25 WPM, where the 40 ms window is nearly a dit), and
// ending within two hops of where it ended.
TEST_P(Runs, AreAsLongAsKeyed) {
  const RunCase &c = GetParam();
  const synth::Pass pass = KeyedText(QStringLiteral("PARIS BJ1SA XW"), c.wpm);
  MixedDownSettings settings;
  if (c.snrDb < 90) settings.noiseVariance = 3.2 * 0.125 * 0.125 / std::pow(10, c.snrDb / 10);
  const audio::track::MixedSignal signal = MixedDown(pass.elements, settings);
  audio::keying::RunLengths runs;
  std::vector<audio::keying::KeyingRun> heard = runs.advance(signal);
  ASSERT_FALSE(heard.empty());
  ASSERT_FALSE(heard.front().keyDown);  // the silence before the first element
  heard.erase(heard.begin());
  const std::vector<audio::keying::KeyingRun> keyed = keyedRuns(pass.elements);
  ASSERT_EQ(heard.size(), keyed.size());
  for (std::size_t r = 0; r < keyed.size(); ++r) {
    EXPECT_EQ(heard[r].keyDown, keyed[r].keyDown) << r;
    EXPECT_NEAR(heard[r].seconds, keyed[r].seconds, c.toleranceSeconds) << r;
    EXPECT_NEAR(heard[r].endSeconds, keyed[r].endSeconds, 0.020) << r;
  }
  // The silence after the last element goes on.
  const audio::keying::KeyingRun open = runs.openRun();
  EXPECT_FALSE(open.keyDown);
  EXPECT_NEAR(open.endSeconds - open.seconds, keyed.back().endSeconds, 0.020);
}

INSTANTIATE_TEST_SUITE_P(RunLengths, Runs, ::testing::ValuesIn(RunCases), ByCaseName());

TEST(RunLengths, HearsNothingWithoutATone) {
  const synth::Pass pass = KeyedText(QStringLiteral("TEST"), 15);
  MixedDownSettings settings;
  settings.toldAmplitudeSquared = 0;  // the tracker found no level
  const audio::track::MixedSignal signal = MixedDown(pass.elements, settings);
  audio::keying::RunLengths runs;
  EXPECT_TRUE(runs.advance(signal).empty());
  EXPECT_FALSE(runs.openRun().keyDown);
}

}  // namespace
