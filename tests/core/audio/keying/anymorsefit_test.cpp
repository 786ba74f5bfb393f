// SPDX-License-Identifier: GPL-3.0-or-later
// The fit of any Morse: how well anything at all explains known keying.
#include "audio/keying/anymorsefit.h"
#include "keyedsteps.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace varnock;

namespace {

/// The fit over `text`'s keying with plain scores, on six steps a unit.
float fitUpToTheEnd(const QString &text, synth::Spacing spacing, int &lastKeyed) {
  const std::vector<bool> keyed = varnock::testing::KeyedSteps(text, 6, spacing);
  lastKeyed = int(keyed.rend() - std::find(keyed.rbegin(), keyed.rend(), true));
  audio::keying::AnyMorseFit fit(6);
  for (const std::vector<float> &step :
       varnock::testing::PlainScores(keyed, fit.longestKeyDown())) {
    fit.advance(step);
  }
  return fit.bestUpTo(lastKeyed);
}

// Every keyed step in a run, and each character after the first at its price: whatever
// the text, as long as it is Morse.
TEST(AnyMorseFit, ExplainsAnyMorseAtTheCharactersPrice) {
  int last = 0;
  // PARIS: 22 units of key-down, five characters.
  EXPECT_NEAR(fitUpToTheEnd(QStringLiteral("PARIS"), synth::Spacing::Wide, last),
              22 * 6 - 4 * audio::keying::AnyMorseFit::CharacterPrice, 1e-3);
  // CQ DE: C 8, Q 10, D 5, E 1: 24 units, four characters.
  EXPECT_NEAR(fitUpToTheEnd(QStringLiteral("CQ DE"), synth::Spacing::Standard, last),
              24 * 6 - 3 * audio::keying::AnyMorseFit::CharacterPrice, 1e-3);
}

TEST(AnyMorseFit, ExplainsSilenceAsNothing) {
  audio::keying::AnyMorseFit fit(4);
  const std::vector<bool> keyed(400, false);
  for (const std::vector<float> &step :
       varnock::testing::PlainScores(keyed, fit.longestKeyDown())) {
    fit.advance(step);
  }
  EXPECT_EQ(fit.step(), 400);
  EXPECT_EQ(fit.bestUpTo(400), 0.0f);
}

// It keeps what it has to: the steps before the ones kept read as the oldest kept.
TEST(AnyMorseFit, ForgetsTheOldSteps) {
  const std::vector<bool> keyed = varnock::testing::KeyedSteps(QStringLiteral("TEST"), 6);
  audio::keying::AnyMorseFit fit(6);
  for (const std::vector<float> &step :
       varnock::testing::PlainScores(keyed, fit.longestKeyDown())) {
    fit.advance(step);
  }
  const float at150 = fit.bestUpTo(150);
  const float atEnd = fit.bestUpTo(fit.step());
  fit.discardBefore(150);
  EXPECT_EQ(fit.bestUpTo(10), at150);
  EXPECT_EQ(fit.bestUpTo(fit.step()), atEnd);
}

}  // namespace
