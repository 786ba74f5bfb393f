// SPDX-License-Identifier: GPL-3.0-or-later
// The search for the header: where "BJ1SA XW XW" starts in known keying.
#include "audio/frame/headersearch.h"
#include "mixeddown.h"
#include "rownames.h"

#include <gtest/gtest.h>

using namespace varnock;
using varnock::testing::ByCaseName;
using varnock::testing::MixedDown;
using varnock::testing::MixedDownSettings;

namespace {

// Six groups are enough here, since only the header is searched for. The closing XW XW repeats the
// header's own tail, so the tests that expect exactly one detection also show that this pair alone
// does not count as a header.
const QString Frame = QStringLiteral("BJ1SA XW XW AUV EBD NT4 6AU VEB DNT XW XW");

// Each call starts a fresh search at chunk 0 and hands it the whole signal at once. The unit is
// 1.2 / wpm seconds: 15 WPM gives 0.08 s, or 40 chunks.
std::vector<audio::frame::HeaderDetection> searchAll(const audio::track::MixedSignal &signal,
                                                     double wpm, double charGap, double wordGap) {
  audio::frame::HeaderSearch search(0, audio::ChunksOfSeconds(1.2 / wpm), charGap, wordGap);
  return search.advance(signal);
}

struct HeaderCase {
  const char *name;
  double wpm;
  synth::Spacing spacing;
  double snrDb;  ///< above 90: no noise
  double leadInSeconds;
};

// Lead-ins such as 7.31 s put the header between search steps: 3655 chunks is 365.5 steps of 10
// chunks at 15 WPM.
const HeaderCase HeaderCases[] = {
    {"15 WPM", 15, synth::Spacing::Wide, 99, 3.0},
    {"15 WPM at -8 dB", 15, synth::Spacing::Wide, -8, 7.31},
    {"22 WPM standard spacing", 22, synth::Spacing::Standard, 99, 1.234},
    {"10 WPM at -3 dB", 10, synth::Spacing::Wide, -3, 12.5},
};

// GoogleTest finds this by argument-dependent lookup and prints the name; without it a failing
// case would be shown as raw bytes.
void PrintTo(const HeaderCase &c, std::ostream *out) { *out << c.name; }

class HeaderStart : public ::testing::TestWithParam<HeaderCase> {};

// Found once, from its first element to the end of its last, within a step (a quarter
// of a unit).
TEST_P(HeaderStart, IsWhereTheHeaderWasKeyed) {
  const HeaderCase &c = GetParam();
  const synth::Pass pass = varnock::testing::KeyedText(Frame, c.wpm, c.spacing, c.leadInSeconds);
  MixedDownSettings settings;
  // The constant product is 0.05, so -8 dB gives a variance of about 0.32 and -3 dB about 0.1.
  if (c.snrDb < 90) settings.noiseVariance = 3.2 * 0.125 * 0.125 / std::pow(10, c.snrDb / 10);
  const bool wide = c.spacing == synth::Spacing::Wide;
  const std::vector<audio::frame::HeaderDetection> found =
      searchAll(MixedDown(pass.elements, settings), c.wpm, wide ? 5 : 3, wide ? 9 : 7);
  ASSERT_EQ(found.size(), 1u);
  const double stepChunks = audio::ChunksOfSeconds(1.2 / c.wpm) / 4;
  EXPECT_NEAR(found[0].startChunk, audio::ChunksOfSeconds(c.leadInSeconds), stepChunks);
  // BJ1SA has 4 + 4 + 5 + 3 + 2 = 18 elements and each XW has 7, so the header is elements 0 to
  // 31.
  const double headerEnd = pass.elements[31].endSeconds;  // the second W's last dah
  EXPECT_NEAR(found[0].endChunk, audio::ChunksOfSeconds(headerEnd), stepChunks);
  EXPECT_GE(found[0].lead, 0);
  EXPECT_GE(found[0].score, 0.35 * found[0].perfectScore);
}

INSTANTIATE_TEST_SUITE_P(HeaderSearch, HeaderStart, ::testing::ValuesIn(HeaderCases), ByCaseName());

// Keying that is not the header, however strong, is none.
TEST(HeaderSearch, FindsNoHeaderInOtherKeying) {
  // BJ1SB XV XW is a near miss, one character off in each of its first two words.
  const synth::Pass pass = varnock::testing::KeyedText(
      QStringLiteral("CQ CQ DE DL1ABC DL1ABC K BJ1SB XV XW AUV EBD XW XW"), 15);
  EXPECT_TRUE(searchAll(MixedDown(pass.elements, {}), 15, 5, 9).empty());
}

TEST(HeaderSearch, FindsNoHeaderInNoise) {
  MixedDownSettings settings;
  settings.seconds = 60;
  settings.noiseVariance = 3.2 * 0.125 * 0.125 / std::pow(10, -5.0 / 10);
  EXPECT_TRUE(searchAll(MixedDown({}, settings), 15, 5, 9).empty());
}

// The signal may come in any pieces: the same header, at the same place.
TEST(HeaderSearch, FindsTheSameHeaderWhateverThePieces) {
  const synth::Pass pass = varnock::testing::KeyedText(Frame, 18, synth::Spacing::Wide, 2);
  const audio::track::MixedSignal whole = MixedDown(pass.elements, {});
  const std::vector<audio::frame::HeaderDetection> once = searchAll(whole, 18, 5, 9);
  ASSERT_EQ(once.size(), 1u);

  audio::track::MixedSignal growing(60);
  const long long blocks = whole.trackAt(whole.available()).block + 1;
  for (long long b = 0; b < blocks; ++b) growing.addTrackPoint(whole.trackAt(b * 50));
  // One search lives through all the pieces, because a piece of 50 chunks is only 1.5 units at 18
  // WPM and the header spans many of them.
  audio::frame::HeaderSearch search(0, audio::ChunksOfSeconds(1.2 / 18), 5, 9);
  std::vector<audio::frame::HeaderDetection> pieces;
  for (long long m = 0; m < whole.available(); m += 50) {
    std::vector<std::complex<double>> chunks;
    for (long long k = m; k < std::min(m + 50, whole.available()); ++k) {
      chunks.push_back(whole.sum(k, k + 1));
    }
    growing.addChunks(chunks);
    // Detections from every call are gathered, so a header reported twice, or lost across a
    // boundary, fails the count below.
    for (const auto &detection : search.advance(growing)) pieces.push_back(detection);
  }
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_NEAR(pieces[0].startChunk, once[0].startChunk, 1e-9);
  EXPECT_NEAR(pieces[0].score, once[0].score, 1e-2);
}

}  // namespace
