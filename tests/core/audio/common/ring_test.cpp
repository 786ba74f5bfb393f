// SPDX-License-Identifier: GPL-3.0-or-later
// The look-back queue keeps its order across the wrap, when it has to grow and after it
// is emptied.
#include "audio/common/ring.h"

#include <gtest/gtest.h>

#include <deque>

using varnock::audio::Ring;

TEST(Ring, BehavesAsADequeThroughWrapsGrowthAndClearing) {
  // Pushes and pops in bursts of different lengths, so that the head sits anywhere in
  // the block when it is full and must grow.
  Ring<int> ring(4);
  std::deque<int> expected;
  int next = 0;
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < round % 7 + 1; ++i) {
      ring.push_back(next);
      expected.push_back(next++);
    }
    for (int i = 0; i < round % 5 && !expected.empty(); ++i) {
      ring.pop_front();
      expected.pop_front();
    }
    // Emptied with the head anywhere, it fills again from there in order.
    if (round % 13 == 12) {
      ring.clear();
      expected.clear();
    }
    ASSERT_EQ(ring.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(ring[i], expected[i]) << round;
  }
  EXPECT_EQ(ring.front(), expected.front());
  EXPECT_EQ(ring.back(), expected.back());
}
