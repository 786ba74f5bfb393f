// SPDX-License-Identifier: GPL-3.0-or-later
// The timeline of a recording's sound on made-up timestamps: damage costs the sound it
// spoils and no more, and every later frame keeps its true time.
#include "audio/input/soundtimeline.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <vector>

using varnock::audio::input::LostSound;
using varnock::audio::input::SoundTimeline;

// Found by the comparisons below through the type's namespace.
namespace varnock::audio::input {
bool operator==(const LostSound &a, const LostSound &b) {
  return std::abs(a.atSeconds - b.atSeconds) < 1e-9 && std::abs(a.seconds - b.seconds) < 1e-9;
}
void PrintTo(const LostSound &lost, std::ostream *out) {
  *out << "{at " << lost.atSeconds << " s, " << lost.seconds << " s}";
}
}  // namespace varnock::audio::input

namespace {

/// A thousand frames a second: a frame count is a count of milliseconds.
constexpr double RateHz = 1000;
constexpr auto None = std::nullopt;

/// One thing the decoder met, in the order it met them.
struct Met {
  enum Kind { Frame, Damage, Packet } kind;
  std::optional<double> stampSeconds;  ///< a frame's or a packet's timestamp
  qint64 frames = 0;                   ///< a frame's length
  bool corrupt = false;                ///< a packet not read whole
  /// A frame's placing: the silence before it and the frames of it dropped.
  qint64 silentFrames = 0, skippedFrames = 0;
};

Met FrameAt(std::optional<double> seconds, qint64 frames, qint64 silent = 0, qint64 skipped = 0) {
  return {Met::Frame, seconds, frames, false, silent, skipped};
}
/// A packet or frame that failed to decode, where the sound stood.
Met Failure() { return {Met::Damage, std::nullopt}; }
Met PacketAt(std::optional<double> seconds, bool corrupt) {
  return {Met::Packet, seconds, 0, corrupt};
}

struct TimelineCase {
  const char *name;
  std::optional<double> streamStart;
  std::vector<Met> met;
  std::vector<LostSound> lost;
  qint64 framesKept;
};

/// Feeds the timeline what was met, checking each frame's placing.
SoundTimeline Replay(const TimelineCase &c) {
  SoundTimeline timeline(RateHz);
  if (c.streamStart) timeline.setStreamStart(*c.streamStart);
  for (const Met &met : c.met) {
    switch (met.kind) {
      case Met::Frame: {
        const qint64 before = timeline.framesKept();
        const SoundTimeline::Placement placed = timeline.place(met.stampSeconds, met.frames);
        EXPECT_EQ(placed.silentFrames, met.silentFrames) << "at " << before;
        EXPECT_EQ(placed.skippedFrames, met.skippedFrames) << "at " << before;
        EXPECT_EQ(placed.firstFrame, before + placed.silentFrames);
        break;
      }
      case Met::Damage: timeline.noteDamage(timeline.keptSeconds()); break;
      case Met::Packet: timeline.packetRead(met.corrupt, met.stampSeconds); break;
    }
  }
  return timeline;
}

class Timeline : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(Timeline, PlacesEachFrameAtItsTime) {
  const TimelineCase &c = GetParam();
  const SoundTimeline timeline = Replay(c);
  EXPECT_EQ(timeline.lost(), c.lost);
  EXPECT_EQ(timeline.framesKept(), c.framesKept);
}

INSTANTIATE_TEST_SUITE_P(
    Stamps, Timeline,
    ::testing::Values(TimelineCase{"frames that follow on",
                                   None,
                                   {FrameAt(10, 100), FrameAt(10.1, 100), FrameAt(10.2, 100)},
                                   {},
                                   300},
                      TimelineCase{"within the rounding of the timestamps",
                                   None,
                                   {FrameAt(0, 100), FrameAt(0.1015, 100), FrameAt(0.1985, 100)},
                                   {},
                                   300},
                      TimelineCase{"a gap, silence in its place",
                                   None,
                                   {FrameAt(0, 100), FrameAt(0.6, 100, 500), FrameAt(0.7, 100)},
                                   {{0.1, 0.5}},
                                   800},
                      TimelineCase{"sound given twice, dropped the second time",
                                   None,
                                   {FrameAt(0, 100), FrameAt(0.05, 100, 0, 50), FrameAt(0.15, 100)},
                                   {},
                                   250},
                      TimelineCase{"a frame wholly given already",
                                   None,
                                   {FrameAt(0, 300), FrameAt(0.1, 100, 0, 100), FrameAt(0.3, 100)},
                                   {},
                                   400},
                      TimelineCase{"timestamps that leap an hour: damage, the sound follows on",
                                   None,
                                   {FrameAt(0, 100), FrameAt(3600, 100), FrameAt(3600.1, 100)},
                                   {{0.1, 0}},
                                   300},
                      TimelineCase{"timestamps that go back a minute: damage, the sound follows on",
                                   None,
                                   {FrameAt(100, 100), FrameAt(40, 100), FrameAt(40.1, 100)},
                                   {{0.1, 0}},
                                   300},
                      TimelineCase{"a failure, the time it cost shown by the next frame",
                                   None,
                                   {FrameAt(0, 100), Failure(), FrameAt(0.3, 100, 200)},
                                   {{0.1, 0.2}},
                                   400},
                      TimelineCase{"a failure that cost no time the timestamps show",
                                   None,
                                   {FrameAt(0, 100), Failure(), FrameAt(0.1, 100)},
                                   {{0.1, 0}},
                                   200},
                      TimelineCase{"frames without timestamps",
                                   None,
                                   {FrameAt(None, 100), Failure(), FrameAt(None, 100)},
                                   {{0.1, 0}},
                                   200},
                      TimelineCase{"sound lost before the first frame, from the stream's start",
                                   5.0,
                                   {Failure(), FrameAt(5.5, 100, 500)},
                                   {{0, 0.5}},
                                   600},
                      TimelineCase{
                          "a whole start: the first frame is 0 s, whatever the stream says",
                          5.0,
                          {FrameAt(5.003, 100), FrameAt(5.103, 100)},
                          {},
                          200},
                      TimelineCase{"a packet read short, good ones after it",
                                   None,
                                   {FrameAt(0, 100), PacketAt(0.1, true), FrameAt(0.1, 100),
                                    PacketAt(0.2, false)},
                                   {{0.1, 0}},
                                   200},
                      TimelineCase{"a packet read short before any frame",
                                   None,
                                   {PacketAt(2.0, true), PacketAt(2.1, false), FrameAt(2.0, 100)},
                                   {{0, 0}},
                                   100}),
    varnock::testing::ByCaseName());

// Damage that nothing good followed is a cut where the recording ended there, and a
// packet read short at the end is one where the recording states its length; a cut is
// told as a cut, not as damage too.
TEST(Timeline, TellsDamageAtTheEndFromACut) {
  {
    SoundTimeline failed(RateHz);
    failed.place(0, 100);
    failed.noteDamage(failed.keptSeconds());
    EXPECT_TRUE(failed.lastWasDamage());
    EXPECT_TRUE(failed.endsInDamage(false));
    EXPECT_EQ(failed.damage(false), (std::vector<LostSound>{{0.1, 0}}));
    EXPECT_TRUE(failed.damage(true).empty());
  }
  {
    SoundTimeline readShort(RateHz);
    readShort.place(0, 100);
    readShort.packetRead(true, 0.1);
    EXPECT_FALSE(readShort.lastWasDamage());
    EXPECT_TRUE(readShort.endsInDamage(true));
    EXPECT_FALSE(readShort.endsInDamage(false));
    EXPECT_TRUE(readShort.damage(false).empty());
  }
  {
    SoundTimeline whole(RateHz);
    whole.place(0, 100);
    whole.noteDamage(whole.keptSeconds());
    whole.place(0.1, 100);
    EXPECT_FALSE(whole.lastWasDamage());
    EXPECT_FALSE(whole.endsInDamage(true));
    EXPECT_EQ(whole.damage(false), (std::vector<LostSound>{{0.1, 0}}));
  }
}

}  // namespace
