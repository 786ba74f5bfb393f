// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a group's reading explains its own keying: groups keyed whole do, groups whose
// keying lost, shortened or gained an element do not, even where the frame's grammar
// still reads them as three sure characters of the alphabet.
#include "audio/frame/groupfit.h"
#include "readframe.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <complex>
#include <functional>
#include <optional>
#include <string>

using namespace varnock;
using varnock::testing::ReadFrame;

namespace {

const QStringList &Groups = varnock::testing::PlainGroups;

/// The index of the first element of character `c` (0..2) of group `g`, in a frame of
/// Groups.
std::size_t elementOf(int g, int c) {
  std::size_t index = 0;
  for (QChar header : QStringLiteral("BJ1SAXWXW"))
    index += audio::keying::PatternOf(header)->length;
  for (int group = 0; group < g; ++group) {
    for (QChar character : Groups[group]) index += audio::keying::PatternOf(character)->length;
  }
  for (int character = 0; character < c; ++character) {
    index += audio::keying::PatternOf(Groups[g][character])->length;
  }
  return index;
}

struct Damage {
  const char *name;
  int group;
  int character;
  int element;  ///< within the character
  enum { Lost, Shortened, DitAfter } what;
};

std::vector<synth::Element> damaged(const Damage &damage) {
  std::vector<synth::Element> elements =
      varnock::testing::KeyedText(varnock::testing::FrameText(Groups), 15).elements;
  const std::size_t at = elementOf(damage.group, damage.character) + std::size_t(damage.element);
  synth::Element &element = elements[at];
  const double unit = 0.08;
  switch (damage.what) {
    case Damage::Lost: elements.erase(elements.begin() + std::ptrdiff_t(at)); break;
    case Damage::Shortened: element.endSeconds = element.startSeconds + unit; break;
    case Damage::DitAfter:
      elements.insert(elements.begin() + std::ptrdiff_t(at + 1),
                      {element.endSeconds + unit, element.endSeconds + 2 * unit});
      break;
  }
  return elements;
}

std::array<audio::frame::GroupReading, 13> readAll(const ReadFrame &frame) {
  std::array<audio::frame::GroupReading, 13> groups;
  std::array<bool, 13> broken{};
  for (int g = 0; g < 13; ++g) {
    groups[std::size_t(g)] = frame.group(g);
    broken[std::size_t(g)] =
        groups[std::size_t(g)].fitShortfall > audio::frame::BrokenKeyingShortfall;
  }
  audio::frame::DoubtNeighboursOfBrokenGroups(groups, broken);
  return groups;
}

// Whole keying is explained by its own reading as well as by anything else.
TEST(GroupFit, WholeKeyingFitsItsReading) {
  for (const double snrDb : {20.0, 0.0, -8.0}) {
    const ReadFrame frame(
        varnock::testing::KeyedText(varnock::testing::FrameText(Groups), 15).elements, snrDb);
    ASSERT_EQ(frame.chars.size(), std::size_t(audio::keying::FrameSlots));
    for (const audio::frame::GroupReading &group : readAll(frame)) {
      EXPECT_LE(group.fitShortfall, audio::frame::BrokenKeyingShortfall) << snrDb << " dB";
      EXPECT_TRUE(group.readable) << snrDb << " dB, " << qPrintable(group.text);
    }
  }
}

// An element lost in a null, a dah shortened to a dit, a dit added by a burst: the group
// whose keying broke is not readable, and no group is read wrong and called readable,
// although the frame's grammar reads some of them as sure characters of the alphabet
// (46E for 46A, V6A for 46A, 6SU for 6AU) and the damage may be read into a neighbour.
// Groups further off are untouched.
class BrokenKeying : public ::testing::TestWithParam<Damage> {};

TEST_P(BrokenKeying, IsNeverReadWrong) {
  const Damage &damage = GetParam();
  for (const double snrDb : {10.0, 0.0, -6.0}) {
    const ReadFrame frame(damaged(damage), snrDb);
    ASSERT_EQ(frame.chars.size(), std::size_t(audio::keying::FrameSlots));
    const auto groups = readAll(frame);
    EXPECT_FALSE(groups[std::size_t(damage.group)].readable) << snrDb << " dB";
    for (int g = 0; g < 13; ++g) {
      const audio::frame::GroupReading &group = groups[std::size_t(g)];
      if (group.readable) {
        EXPECT_EQ(group.text, Groups[g]) << snrDb << " dB, group " << g;
      }
      if (std::abs(g - damage.group) > 3) {
        EXPECT_TRUE(group.readable) << snrDb << " dB, group " << g;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    GroupFit, BrokenKeying,
    ::testing::Values(Damage{"dah of A lost", 3, 1, 1, Damage::Lost},
                      Damage{"dah of A lost at the end of a group", 6, 2, 1, Damage::Lost},
                      Damage{"first dit of U lost", 0, 1, 0, Damage::Lost},
                      Damage{"first dit of 4 lost", 2, 2, 0, Damage::Lost},
                      Damage{"first dit of 4 lost at the start of a group", 6, 0, 0, Damage::Lost},
                      Damage{"dah of T shortened", 5, 2, 0, Damage::Shortened},
                      Damage{"dah of D shortened", 1, 2, 0, Damage::Shortened},
                      Damage{"dit after T", 5, 2, 0, Damage::DitAfter},
                      Damage{"dit after D", 8, 1, 2, Damage::DitAfter}),
    [](const ::testing::TestParamInfo<Damage> &info) {
      std::string name = info.param.name;
      for (char &c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// Beside a group whose keying broke, a group is not readable however sure it is; the
// first and the last group have one neighbour each.
TEST(GroupFit, DoubtsTheNeighboursOfABrokenGroup) {
  struct Case {
    std::vector<int> broken;
    std::vector<int> readable;
  };
  const Case cases[] = {
      {{}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {{0}, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {{6}, {0, 1, 2, 3, 4, 8, 9, 10, 11, 12}},
      {{12}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {{3, 5}, {0, 1, 7, 8, 9, 10, 11, 12}},
  };
  for (const Case &c : cases) {
    std::array<audio::frame::GroupReading, 13> groups;
    std::array<bool, 13> broken{};
    for (audio::frame::GroupReading &group : groups) group.readable = true;
    for (int g : c.broken) {
      groups[std::size_t(g)].readable = false;
      broken[std::size_t(g)] = true;
    }
    audio::frame::DoubtNeighboursOfBrokenGroups(groups, broken);
    std::vector<int> readable;
    for (int g = 0; g < 13; ++g) {
      if (groups[std::size_t(g)].readable) readable.push_back(g);
    }
    EXPECT_EQ(readable, c.readable);
  }
}

// The track steps in pitch when the listener retunes; a span that holds the step, or
// comes within a second of it, has one; a drift of 50 Hz a second, a silence in the
// track or a faint block measured off is no step.
TEST(GroupFit, FindsPitchStepsInTheTrack) {
  constexpr long long BlockChunks = audio::BlockSamples / audio::ChunkSamples;  // 50
  const auto trackOf = [](const std::function<std::optional<double>(long long)> &hzOfBlock) {
    audio::track::MixedSignal signal(30);
    for (long long b = 0; b < 100; ++b) {
      audio::track::TrackPoint point;
      point.block = b;
      point.centreSample = audio::BlockCentreSample(b);
      const std::optional<double> hz = hzOfBlock(b);
      point.tone = hz.has_value();
      point.frequencyHz = hz.value_or(0);
      point.strength = 10;
      signal.addTrackPoint(point);
    }
    const std::vector<std::complex<double>> chunks(std::size_t(100 * BlockChunks));
    signal.addChunks(chunks);
    return signal;
  };
  const audio::track::MixedSignal retune =
      trackOf([](long long b) { return std::optional<double>(b < 40 ? 1000 : 1400); });
  EXPECT_FALSE(audio::frame::PitchStepsWithin(retune, 5 * BlockChunks, 25 * BlockChunks));
  EXPECT_TRUE(audio::frame::PitchStepsWithin(retune, 25 * BlockChunks, 32 * BlockChunks));
  EXPECT_TRUE(audio::frame::PitchStepsWithin(retune, 30 * BlockChunks, 50 * BlockChunks));
  EXPECT_TRUE(audio::frame::PitchStepsWithin(retune, 40 * BlockChunks + 25, 60 * BlockChunks));
  EXPECT_FALSE(audio::frame::PitchStepsWithin(retune, 55 * BlockChunks, 90 * BlockChunks));

  const audio::track::MixedSignal drift =
      trackOf([](long long b) { return std::optional<double>(800 + 5.0 * double(b)); });
  EXPECT_FALSE(audio::frame::PitchStepsWithin(drift, 0, 99 * BlockChunks));

  const audio::track::MixedSignal pause = trackOf(
      [](long long b) { return b >= 40 && b < 50 ? std::nullopt : std::optional<double>(1200); });
  EXPECT_FALSE(audio::frame::PitchStepsWithin(pause, 0, 99 * BlockChunks));
}

}  // namespace
