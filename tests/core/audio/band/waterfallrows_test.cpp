// SPDX-License-Identifier: GPL-3.0-or-later
// The waterfall's rows: every spectrum counts once, a short burst is not lost between
// rows, and nothing of one row carries into the next.
#include "audio/band/waterfallrows.h"

#include <gtest/gtest.h>

#include <vector>

using varnock::audio::band::WaterfallRows;

TEST(WaterfallRows, EachRowHoldsTheStrongestOfItsOwnSpectraOnly) {
  WaterfallRows rows(3, 4);
  // Bin 1 bursts in the second spectrum of the first row only; bin 3 lies past the
  // row's width and must be left out.
  const std::vector<std::vector<float>> spectra = {
      {-90, -90, -90, -90, 0}, {-80, -10, -90, -90, 0}, {-95, -90, -85, -90, 0},
      {-70, -90, -90, -60, 0}, {-90, -90, -90, -90, 0}, {-90, -90, -90, -50, 0},
  };
  std::vector<std::vector<float>> made;
  for (const auto &spectrum : spectra) {
    if (rows.add(spectrum)) made.push_back(rows.row());
  }
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0], (std::vector<float>{-80, -10, -85, -90}));
  EXPECT_EQ(made[1], (std::vector<float>{-70, -90, -90, -50}));
}

TEST(WaterfallRows, OneSpectrumARowPassesEachThrough) {
  WaterfallRows rows(0, 2);  // no fewer than one a row
  const std::vector<float> spectrum = {-40, -41, -42};
  ASSERT_TRUE(rows.add(spectrum));
  EXPECT_EQ(rows.row(), (std::vector<float>{-40, -41}));
}
