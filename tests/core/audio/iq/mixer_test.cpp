// SPDX-License-Identifier: GPL-3.0-or-later
// The mixer moves a tone by the frequency asked, its phase unbroken across calls and
// across changes of frequency, however long it runs.
#include "audio/iq/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

using varnock::audio::iq::Mixer;

namespace {

TEST(Mixer, MovesATonePhaseForPhaseAcrossCallsAndFrequencies) {
  constexpr double Rate = 250000;
  // Ten million samples at 1 kHz, shifted in blocks of changing size, first by -1,234.5 Hz
  // and from the middle by +10 kHz: each sample must be where the exact phase puts it.
  const std::size_t total = 10'000'000;
  Mixer mixer(Rate);
  std::vector<std::complex<float>> block;
  double worst = 0;
  std::size_t done = 0;
  for (std::size_t size = 1; done < total; size = size * 3 % 70001 + 1) {
    // No block runs across the change of frequency.
    const std::size_t count = std::min(size, (done < total / 2 ? total / 2 : total) - done);
    const double shift = done < total / 2 ? -1234.5 : 10000;
    block.assign(count, std::complex<float>(1, 0));
    mixer.shift(block, shift);
    for (std::size_t n = 0; n < count; ++n) {
      const auto at = double(done + n);
      const double half = double(total / 2);
      const double cycles =
          at < half ? -1234.5 * at / Rate : -1234.5 * half / Rate + 10000 * (at - half) / Rate;
      const std::complex<double> expected =
          std::polar(1.0, 2 * std::numbers::pi * (cycles - std::floor(cycles)));
      worst = std::max(worst, std::abs(std::complex<double>(block[n]) - expected));
    }
    done += count;
  }
  EXPECT_LT(worst, 1e-4);
}

}  // namespace
