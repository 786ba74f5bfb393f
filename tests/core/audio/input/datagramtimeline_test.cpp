// SPDX-License-Identifier: GPL-3.0-or-later
// Sound in datagrams put back on its time line from arrival times alone: what was lost
// becomes silence of its length, at its place, so that every later sample lies where it
// was sent; jitter, bursts, a datagram held up and a sender's clock that runs fast or
// slow lose nothing and add nothing; a long pause is timed afresh. Datagrams that arrive
// together cannot say which of them was lost, so there the silence stands somewhere in
// their burst.
#include "audio/input/datagramtimeline.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

using varnock::audio::input::DatagramTimeline;
using varnock::testing::ByCaseName;

namespace {

constexpr double Rate = 48000;
constexpr double Start = 1.7e9;  // when the first sample was sent, UTC seconds

/// What the sender's sample n holds: never zero, so that silence shows.
float SampleValue(long long n) { return float(n % 65536 + 1); }

struct StreamCase {
  const char *name;
  int datagramSamples;  ///< Gqrx sends 736 at 48 kHz, SDR++ 800
  int datagrams;
  std::set<int> lost;        ///< datagrams that never arrive
  double jitterSeconds = 0;  ///< each arrival later by up to this, at random
  int burst = 1;             ///< datagrams sent together, each burst when its last is due
  double clockPpm = 0;       ///< the sender's clock fast (>0) or slow (<0) against ours
  int heldUp = -1;           ///< this datagram arrives 0.2 s late, the next on time
  int pauseBefore = -1;      ///< the sender stops for two minutes before this one
};

class DatagramStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(DatagramStream, KeepsEverySampleAtItsPlaceAndLossAsSilenceOfItsLength) {
  const StreamCase &c = GetParam();
  DatagramTimeline timeline(Rate);
  std::mt19937_64 random(9);
  std::uniform_real_distribution<double> jitter(0, c.jitterSeconds);
  std::vector<float> out;
  double pause = 0;
  for (int k = 0; k < c.datagrams; ++k) {
    if (k == c.pauseBefore) pause = 120;
    if (c.lost.count(k)) continue;
    std::vector<float> samples(std::size_t(c.datagramSamples));
    for (int i = 0; i < c.datagramSamples; ++i)
      samples[std::size_t(i)] = SampleValue(qint64(k) * c.datagramSamples + i);
    // A burst leaves when its last datagram's sound is complete.
    const int burstEnd = (k / c.burst + 1) * c.burst;
    double arrival = Start + pause + 0.004 +
                     double(burstEnd) * c.datagramSamples / Rate / (1 + c.clockPpm * 1e-6) +
                     jitter(random);
    if (k == c.heldUp) arrival += 0.2;
    timeline.arrived(std::move(samples), arrival);
    timeline.release(arrival, out);
  }
  timeline.releaseAll(out);

  const qint64 lostSamples = qint64(c.lost.size()) * c.datagramSamples;
  if (c.pauseBefore < 0) {
    ASSERT_EQ(qint64(out.size()), qint64(c.datagrams) * c.datagramSamples);
    for (int k = 0; k < c.datagrams; ++k) {
      // Datagrams that arrive together cannot say which of them was lost: the silence
      // may stand anywhere in the burst, and only there.
      const bool burstWithLoss = std::any_of(
          c.lost.begin(), c.lost.end(), [&](int lost) { return lost / c.burst == k / c.burst; });
      if (burstWithLoss && c.burst > 1) continue;
      for (int i = 0; i < c.datagramSamples; i += 97) {
        const qint64 n = qint64(k) * c.datagramSamples + i;
        ASSERT_EQ(out[std::size_t(n)], c.lost.count(k) ? 0.0f : SampleValue(n)) << "datagram " << k;
      }
    }
  }
  EXPECT_EQ(timeline.datagramsLost(), qint64(c.lost.size()));
  EXPECT_DOUBLE_EQ(timeline.secondsLost(), double(lostSamples) / Rate);
  EXPECT_EQ(timeline.lost().size(), c.lost.empty() ? (c.pauseBefore >= 0 ? 1u : 0u) : 1u);
  // Each sample's UTC is when it was sent, give or take the latency and the jitter.
  for (const double seconds : {1.0, double(c.datagrams) * c.datagramSamples / Rate - 1}) {
    const double sent =
        Start + seconds / (1 + c.clockPpm * 1e-6) + (c.pauseBefore >= 0 && seconds > 1 ? 120 : 0);
    EXPECT_NEAR(*timeline.utcOf(seconds), sent,
                0.004 + double(c.burst) * c.datagramSamples / Rate + 0.002)
        << seconds;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, DatagramStream,
    ::testing::Values(StreamCase{"steady", 736, 2000, {}},
                      StreamCase{"jitter of 5 ms", 736, 2000, {}, 0.005},
                      StreamCase{"bursts of four", 736, 2000, {}, 0.002, 4},
                      StreamCase{"one datagram lost", 736, 2000, {1000}, 0.002},
                      StreamCase{"ten lost together",
                                 800,
                                 2000,
                                 {500, 501, 502, 503, 504, 505, 506, 507, 508, 509},
                                 0.003},
                      StreamCase{"one lost in bursts", 736, 2000, {1201}, 0.002, 4},
                      StreamCase{"one held up", 736, 2000, {}, 0.001, 1, 0, 700},
                      StreamCase{"a fast clock", 736, 40000, {}, 0.002, 1, 150},
                      StreamCase{"a slow clock", 736, 40000, {}, 0.002, 1, -150},
                      StreamCase{"a loss with a slow clock", 736, 40000, {30000}, 0.002, 1, -150},
                      StreamCase{"a pause of two minutes", 736, 2000, {}, 0.002, 1, 0, -1, 1000}),
    ByCaseName());

}  // namespace
