// SPDX-License-Identifier: GPL-3.0-or-later
// The synthesiser is the ground truth of the decoder's tests, so it is measured here the
// way a listener would measure it, from the samples, with a Morse table of the test's own.
#include "beaconsynth.h"
#include "rownames.h"

#include <gtest/gtest.h>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <numeric>
#include <optional>

using namespace varnock::synth;
using varnock::testing::ByCaseName;

namespace {

// Renders beacon passes, free text and bare noise with the synthesiser and measures the samples
// against the settings that asked for them and the truth returned with them. Two kinds of
// measurement carry most tests: keyDowns turns samples into key-down runs that readRuns spells as
// Morse, and toneOver gives a tone's amplitude and phase over a range that interior has cleared of
// keying edges. Channel effects are isolated by rendering noise alone, or by rendering twice from
// one seed and subtracting. That only works while an added effect leaves the random draws of the
// others as they were. Seeds are fixed, so statistical limits pass or fail the same way on each
// run.
constexpr double Pi = std::numbers::pi;

// Thirteen groups of three, as a frame needs, with AUV three times over, so a group can't be found
// by its text and has to be found by its place.
const QStringList SomeCodes = {"TTT", "TTA", "AUV", "AUV", "EEE", "AUE", "TAT",
                               "NNN", "BDB", "TTE", "AUV", "E46", "T4T"};
const QStringList OtherCodes = {"NDB", "AAA", "UUU", "VVV", "666", "444", "EBD",
                                "TNT", "DDD", "BBB", "ETA", "VUA", "64N"};

// Holds just the characters these tests key, so a new test text may need a new entry. A missing
// one fails the test but does not stop it, since ASSERT can't be used in a function that returns a
// value; the caller then gets an empty string.
QString morseOf(QChar c) {
  static const QHash<QChar, QString> Table = {
      {u'A', ".-"},    {u'B', "-..."},   {u'C', "-.-."},  {u'D', "-.."},   {u'E', "."},
      {u'J', ".---"},  {u'N', "-."},     {u'Q', "--.-"},  {u'S', "..."},   {u'T', "-"},
      {u'U', "..-"},   {u'V', "...-"},   {u'W', ".--"},   {u'X', "-..-"},  {u'1', ".----"},
      {u'3', "...--"}, {u'4', "....-"},  {u'5', "....."}, {u'6', "-...."}, {u'7', "--..."},
      {u'/', "-..-."}, {u'?', "..--.."}, {u'.', ".-.-.-"}};
  EXPECT_TRUE(Table.contains(c)) << "the test's table lacks " << QString(c).toStdString();
  return Table.value(c);
}

/// Words as the runs of a keyed signal read: marks of a character together, characters
/// apart, " / " between words.
QString morseOfWords(const QStringList &words) {
  QStringList keyed;
  for (const QString &word : words) {
    QStringList characters;
    for (QChar c : word) characters << morseOf(c);
    keyed << characters.join(u' ');
  }
  return keyed.join(QStringLiteral(" / "));
}

// The frame as words: a call, XW twice, the codes, XW twice. With thirteen codes that makes 18
// words, and joined without spaces 9 + 39 + 4 = 52 characters.
QStringList beaconWords(const QStringList &codes) {
  return QStringList{"BJ1SA", "XW", "XW"} + codes + QStringList{"XW", "XW"};
}

// Half-open, so end - first is the length in samples, and the gap to the next run is its first
// minus this end.
struct KeyDown {
  qint64 first;  ///< sample where the level first reaches half
  qint64 end;    ///< first sample below half again
};

/// The level of a tone at `pitchHz`: brought down to 0 Hz and smoothed by four moving
/// averages one period long, whose zeros at twice the pitch are then deep enough that
/// edges leave no ripple; key-down where it is over half of `amplitude`. Both the edges
/// and the smoothing are symmetric, so half level marks the keying instants to a sample.
std::vector<KeyDown> keyDowns(const std::vector<float> &samples, double sampleRateHz,
                              double pitchHz, double amplitude) {
  // The period must be a whole number of samples or the averages lose their zeros at multiples of
  // the pitch. 11025 Hz with 735 Hz gives 15, and 8000 Hz with 800 Hz gives 10. A new case has to
  // keep to such pairs.
  const qint64 period = std::llround(sampleRateHz / pitchHz);
  EXPECT_NEAR(double(period), sampleRateHz / pitchHz, 1e-9) << "a whole period in samples";
  const qint64 count = qint64(samples.size());
  std::vector<std::complex<double>> base(count);
  for (qint64 n = 0; n < count; ++n) {
    base[n] = double(samples[n]) * std::polar(1.0, -2 * Pi * pitchHz * double(n) / sampleRateHz);
  }
  // Running sums: sums[n] is the total of the n values before sample n, so a window's total is one
  // subtraction whatever its length. sums[0] stays 0 because the passes write from index 1 on.
  std::vector<std::complex<double>> sums(count + 1);
  for (int pass = 0; pass < 4; ++pass) {
    // An even period cannot be centred: lean back, then forward, to come out even.
    const qint64 before = pass % 2 == 0 ? period / 2 : (period - 1) / 2;
    // The sums must be complete before the averaging starts, because that loop overwrites base
    // with the smoothed values.
    for (qint64 n = 0; n < count; ++n) sums[n + 1] = sums[n] + base[n];
    for (qint64 n = 0; n < count; ++n) {
      // With a period of 10 the first pass averages n-5 to n+4 and the second n-4 to n+5, half a
      // sample early and then half a sample late. At the ends of the recording the window is cut
      // short and divided by what is left of it.
      const qint64 first = std::max<qint64>(0, n - before);
      const qint64 end = std::min(count, n - before + period);
      base[n] = (sums[end] - sums[first]) / double(end - first);
    }
  }
  std::vector<KeyDown> found;
  bool on = false;
  for (qint64 n = 0; n < count; ++n) {
    // Mixing a real tone down leaves half its amplitude at 0 Hz, the other half going to twice the
    // pitch, hence the factor 2 before comparing.
    const bool over = 2 * std::abs(base[n]) >= amplitude / 2;
    // The end is set to the length of the recording first, so a key still down at the last sample
    // gives a closed run.
    if (!on && over) found.push_back({n, count});
    if (on && !over) found.back().end = n;
    on = over;
  }
  return found;
}

/// What the runs spell with the given gaps in units, with "?" for any run that is not a
/// whole number of units within a few samples.
QString readRuns(const std::vector<KeyDown> &runs, double unitSamples, int charGapUnits,
                 int wordGapUnits) {
  // The allowance is a fixed number of samples, not a share of the unit. It must stay well below
  // one unit (441 samples at 30 WPM and 11025 Hz), or neighbouring lengths would be confused.
  constexpr double ToleranceSamples = 2.5;
  auto is = [unitSamples](qint64 samples, int units) {
    return std::abs(double(samples) - units * unitSamples) <= ToleranceSamples;
  };
  QString text;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // The gap before a run decides its separator. One unit adds nothing, as the marks belong to
    // one character. With gaps of 3 and 7 units of 640 samples, 1921 samples reads as a space,
    // 4479 as a word gap, and 2560 as a question mark.
    if (i > 0) {
      const qint64 gap = runs[i].first - runs[i - 1].end;
      if (is(gap, wordGapUnits))
        text += " / ";
      else if (is(gap, charGapUnits))
        text += " ";
      else if (!is(gap, 1))
        text += "?";
    }
    const qint64 length = runs[i].end - runs[i].first;
    text += is(length, 1) ? "." : is(length, 3) ? "-" : "?";
  }
  return text;
}

// Expects at least one value; an empty list would divide by zero.
double mean(const std::vector<double> &values) {
  return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

// For ratios of power. Amplitudes have to be squared first, or use 20 times the logarithm as the
// spin test does.
double powerDb(double ratio) { return 10 * std::log10(ratio); }

/// Sample range of an element away from its edges.
std::pair<qint64, qint64> interior(const Element &element, const PassSettings &settings) {
  // A whole rise time and two more samples are dropped at each end, and rounding goes inward, so
  // what is left is at full level. The second value is exclusive. An element shorter than two
  // margins would leave nothing to measure.
  const double margin = settings.riseSeconds + 2 / settings.sampleRateHz;
  return {qint64(std::ceil((element.startSeconds + margin) * settings.sampleRateHz)),
          qint64(std::floor((element.endSeconds - margin) * settings.sampleRateHz))};
}

/// The tone's amplitude and phase over a range, against a carrier at `pitchHz` from
/// sample 0.
std::complex<double> toneOver(const std::vector<float> &samples, std::pair<qint64, qint64> range,
                              double sampleRateHz, double pitchHz) {
  std::complex<double> sum;
  for (qint64 n = range.first; n < range.second; ++n) {
    sum += double(samples[n]) * std::polar(1.0, -2 * Pi * pitchHz * double(n) / sampleRateHz);
  }
  return 2.0 * sum / double(range.second - range.first);
}

// --- Timing -------------------------------------------------------------------------------

struct TimingCase {
  const char *name;
  Spacing spacing;
  double wpm;
  double sampleRateHz;
  double pitchHz;
};

class Timing : public ::testing::TestWithParam<TimingCase> {};

TEST_P(Timing, RunsAreWholeUnitsAndSpellTheFramesWhereTheTruthSays) {
  const TimingCase &row = GetParam();
  PassSettings settings;
  settings.spacing = row.spacing;
  settings.wpm = row.wpm;
  settings.sampleRateHz = row.sampleRateHz;
  settings.pitchHz = row.pitchHz;
  settings.leadInSeconds = 0.7;
  const Pass pass = RenderPass({SomeCodes, OtherCodes}, settings);

  const std::vector<KeyDown> runs =
      keyDowns(pass.samples, row.sampleRateHz, row.pitchHz, settings.amplitude);
  const bool wide = row.spacing == Spacing::Wide;
  // A unit lasts 1.2 / WPM seconds, the usual PARIS reckoning: at 15 WPM 0.08 s, which is 640
  // samples at 8 kHz.
  const double unitSamples = 1.2 / row.wpm * row.sampleRateHz;
  // Wide spacing stretches only the gaps, to 5 units between characters and 9 between words; marks
  // and the gaps inside a character stay as they are in standard spacing.
  EXPECT_EQ(readRuns(runs, unitSamples, wide ? 5 : 3, wide ? 9 : 7).toStdString(),
            morseOfWords(beaconWords(SomeCodes) + beaconWords(OtherCodes)).toStdString());

  // Each frame begins and ends where its first and last element do.
  ASSERT_EQ(pass.frames.size(), 2u);
  // Each dot or dash is one key-down, so counting them gives the number of runs the codes' whole
  // frame takes. The spaces and slashes between them are not counted.
  auto marks = [](const QStringList &codes) {
    const QString morse = morseOfWords(beaconWords(codes));
    return std::size_t(morse.count(u'.') + morse.count(u'-'));
  };
  // The lookups below index runs by these counts, so a wrong number of key-downs has to end the
  // test here.
  ASSERT_EQ(runs.size(), marks(SomeCodes) + marks(OtherCodes)) << "key-downs found";
  // First and last run of each frame, both inclusive. The second frame starts at the run right
  // after the first frame's last.
  const std::pair<std::size_t, std::size_t> frameRuns[] = {{0, marks(SomeCodes) - 1},
                                                           {marks(SomeCodes), runs.size() - 1}};
  for (int f = 0; f < 2; ++f) {
    EXPECT_NEAR(pass.frames[f].startSeconds * row.sampleRateHz,
                double(runs[frameRuns[f].first].first), 1.5)
        << "frame " << f;
    EXPECT_NEAR(pass.frames[f].endSeconds * row.sampleRateHz, double(runs[frameRuns[f].second].end),
                1.5)
        << "frame " << f;
  }
  // And each code where its runs are, after the header's.
  const auto marksOf = [](const QStringList &words) {
    const QString morse = morseOfWords(words);
    return std::size_t(morse.count(u'.') + morse.count(u'-'));
  };
  for (int f = 0; f < 2; ++f) {
    const QStringList &codes = f == 0 ? SomeCodes : OtherCodes;
    ASSERT_EQ(pass.frames[f].groups.size(), 13u);
    // BJ1SA has 18 marks and each XW 7, so the first code starts 32 runs into its frame. TTT then
    // takes runs 32 to 34, and the next group starts at 35.
    std::size_t first = frameRuns[f].first + marksOf({"BJ1SA", "XW", "XW"});
    for (int g = 0; g < 13; ++g) {
      const std::size_t last = first + marksOf({codes[g]}) - 1;
      EXPECT_NEAR(pass.frames[f].groups[g].startSeconds * row.sampleRateHz,
                  double(runs[first].first), 1.5)
          << "frame " << f << ", group " << g;
      EXPECT_NEAR(pass.frames[f].groups[g].endSeconds * row.sampleRateHz, double(runs[last].end),
                  1.5)
          << "frame " << f << ", group " << g;
      first = last + 1;
    }
  }
  // The lead-in lasts until the first element starts, and the lead-out begins where the last one
  // ends, so no part of a gap is added on either side.
  EXPECT_NEAR(pass.frames[0].startSeconds, settings.leadInSeconds, 1e-9);
  EXPECT_NEAR(double(pass.samples.size()) / row.sampleRateHz,
              pass.frames[1].endSeconds + settings.leadOutSeconds, 1.0 / row.sampleRateHz);

  // The truth's elements are the key-downs heard.
  ASSERT_EQ(pass.elements.size(), runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    ASSERT_NEAR(pass.elements[i].startSeconds * row.sampleRateHz, double(runs[i].first), 1.5);
    ASSERT_NEAR(pass.elements[i].endSeconds * row.sampleRateHz, double(runs[i].end), 1.5);
  }
}

// The cases pair both spacings with rates from 8 to 48 kHz. Each pitch divides its rate evenly, to
// 10, 60, 15 and 16 samples a period, as keyDowns requires.
INSTANTIATE_TEST_SUITE_P(
    Synth, Timing,
    ::testing::Values(TimingCase{"wide 15 WPM at 8 kHz", Spacing::Wide, 15, 8000, 800},
                      TimingCase{"standard 20 WPM at 48 kHz", Spacing::Standard, 20, 48000, 800},
                      TimingCase{"wide 30 WPM at 11025 Hz", Spacing::Wide, 30, 11025, 735},
                      TimingCase{"standard 12 WPM at 8 kHz", Spacing::Standard, 12, 8000, 500}),
    ByCaseName());

// --- Text -----------------------------------------------------------------------------------

struct TextCase {
  const char *name;
  const char *text;
  const char *keyed;
};

class Text : public ::testing::TestWithParam<TextCase> {};

TEST_P(Text, KeysWhatHasACodeAndSaysSo) {
  PassSettings settings;
  settings.spacing = Spacing::Standard;
  settings.wpm = 25;
  const Pass pass = RenderText(QString::fromUtf8(GetParam().text), settings);
  const QString keyed = QString::fromUtf8(GetParam().keyed);
  ASSERT_EQ(pass.frames.size(), 1u);
  // A text's line keeps its spaces, while the line of a beacon frame runs its words together.
  EXPECT_EQ(pass.frames[0].line.toStdString(), keyed.toStdString());
  // Free text has no code groups, even where a word happens to have three characters.
  EXPECT_TRUE(pass.frames[0].codes.isEmpty());
  const std::vector<KeyDown> runs =
      keyDowns(pass.samples, settings.sampleRateHz, settings.pitchHz, settings.amplitude);
  EXPECT_EQ(readRuns(runs, 1.2 / settings.wpm * settings.sampleRateHz, 3, 7).toStdString(),
            morseOfWords(keyed.split(u' ')).toStdString());
}

// A character without a code vanishes without leaving a gap: a#b is keyed as AB. A word made only
// of such characters goes too, together with its word gap, so AB and C end up one gap apart.
INSTANTIATE_TEST_SUITE_P(
    Synth, Text,
    ::testing::Values(TextCase{"lower case and runs of blanks", "cq  de\tbj1sa ", "CQ DE BJ1SA"},
                      TextCase{"punctuation", "5nn? tu/73.", "5NN? TU/73."},
                      TextCase{"characters without a code", "a#b \u00e9 ~ c", "AB C"}),
    ByCaseName());

// Text with no code at all must give no frame, not an empty one, and still the full silence at
// both ends. The literal 8000 ties this to the default sample rate.
TEST(Synth, TextWithNothingToKeyIsLeadInAndLeadOut) {
  PassSettings settings;
  const Pass pass = RenderText(QStringLiteral("~ #"), settings);
  EXPECT_TRUE(pass.frames.empty());
  EXPECT_TRUE(pass.elements.empty());
  EXPECT_EQ(pass.samples.size(),
            std::size_t((settings.leadInSeconds + settings.leadOutSeconds) * 8000));
}

// --- Codes ----------------------------------------------------------------------------------

TEST(Synth, RandomCodesAreThirteenGroupsOfThreeFromTheWholeCutAlphabet) {
  std::mt19937_64 random(7);
  // Collects each character once. 50 draws of 39 characters make 1950, so an even draw from ten
  // would practically not miss one, and a size of 10 shows that the whole alphabet is in use.
  QString seen;
  for (int draw = 0; draw < 50; ++draw) {
    const QStringList codes = RandomCodes(random);
    ASSERT_EQ(codes.size(), 13);
    for (const QString &code : codes) {
      ASSERT_EQ(code.size(), 3) << code.toStdString();
      for (QChar c : code) {
        ASSERT_TRUE(QStringLiteral("AUVEBDNT46").contains(c)) << code.toStdString();
        if (!seen.contains(c)) seen += c;
      }
    }
  }
  EXPECT_EQ(seen.size(), 10) << seen.toStdString();
}

TEST(Synth, EachFrameKnowsItsCodesAndItsLine) {
  std::mt19937_64 random(3);
  // A braced list is evaluated from left to right, so which codes come first from the seed is
  // settled.
  const std::vector<QStringList> codes = {RandomCodes(random), RandomCodes(random)};
  PassSettings settings;
  settings.wpm = 40;
  const Pass pass = RenderPass(codes, settings);
  ASSERT_EQ(pass.frames.size(), 2u);
  for (std::size_t f = 0; f < 2; ++f) {
    EXPECT_EQ(pass.frames[f].codes, codes[f]);
    // 9 characters of header, 39 of codes and 4 of trailer.
    EXPECT_EQ(pass.frames[f].line.size(), 52);
    EXPECT_EQ(pass.frames[f].line.toStdString(),
              ("BJ1SAXWXW" + codes[f].join(QString()) + "XWXW").toStdString());
  }
  // A word gap and nothing else from one frame to the next.
  EXPECT_NEAR(pass.frames[1].startSeconds - pass.frames[0].endSeconds, 9 * 1.2 / settings.wpm,
              1e-9);
}

// --- Level ----------------------------------------------------------------------------------

struct SnrCase {
  // placeholder
  const char *name;
  double sampleRateHz;
  double snrDb;
};

class SignalToNoise : public ::testing::TestWithParam<SnrCase> {};

// The tone's power comes from a clean pass, the noise's from the difference between a noisy and a
// clean one. The two renders must share text, seed and length, or the difference would hold
// leftovers of the tone.
TEST_P(SignalToNoise, IsKeyDownToneOverNoiseIn2500Hz) {
  PassSettings settings;
  settings.sampleRateHz = GetParam().sampleRateHz;
  settings.wpm = 20;
  settings.leadInSeconds = settings.leadOutSeconds = 1;
  // Rendered before snrDb is set, so it has no noise. The text is all dashes, which gives long
  // stretches at full level.
  const Pass clean = RenderText(QStringLiteral("TTTTTTTTTT TTTTTTTTTT"), settings);
  settings.snrDb = GetParam().snrDb;
  const Pass noisy = RenderText(QStringLiteral("TTTTTTTTTT TTTTTTTTTT"), settings);
  ASSERT_EQ(noisy.samples.size(), clean.samples.size());

  std::vector<double> toneSquares;
  for (const Element &element : clean.elements) {
    const auto [first, end] = interior(element, settings);
    for (qint64 n = first; n < end; ++n)
      toneSquares.push_back(double(clean.samples[n]) * clean.samples[n]);
  }
  const double tonePower = mean(toneSquares);
  // A sine of amplitude A has the power A * A / 2. This checks the reference itself before a ratio
  // is built on it.
  EXPECT_NEAR(powerDb(tonePower / (settings.amplitude * settings.amplitude / 2)), 0, 0.02);

  // The noise is what the noise added, so it is measured alone over the whole pass.
  std::vector<double> noise(noisy.samples.size());
  for (std::size_t n = 0; n < noise.size(); ++n)
    noise[n] = double(noisy.samples[n]) - clean.samples[n];
  const double noiseMean = mean(noise);
  std::vector<double> squares(noise.size());
  for (std::size_t n = 0; n < noise.size(); ++n)
    squares[n] = (noise[n] - noiseMean) * (noise[n] - noiseMean);
  const double variance = mean(squares);
  // White noise spreads its variance evenly up to half the sample rate, so the share in 2500 Hz is
  // 2500 / 4000 = 0.625 at 8 kHz but only about 0.104 at 48 kHz. The same ratio therefore needs
  // more noise per sample at a higher rate.
  const double powerIn2500Hz = variance * 2500 / (settings.sampleRateHz / 2);
  EXPECT_NEAR(powerDb(tonePower / powerIn2500Hz), GetParam().snrDb, 0.2);
  // The mean of N independent samples strays by about the square root of variance / N; five times
  // that is allowed.
  EXPECT_NEAR(noiseMean, 0, 5 * std::sqrt(variance / double(noise.size())));
}

INSTANTIATE_TEST_SUITE_P(Synth, SignalToNoise,
                         ::testing::Values(SnrCase{"8 kHz at 10 dB", 8000, 10},
                                           SnrCase{"8 kHz at -10 dB", 8000, -10},
                                           SnrCase{"48 kHz at 0 dB", 48000, 0},
                                           SnrCase{"44100 Hz at 25 dB", 44100, 25},
                                           SnrCase{"11025 Hz at -20 dB", 11025, -20}),
                         ByCaseName());

TEST(Synth, NoiseIsWhiteAndAtTheLevelOfThePassNoise) {
  PassSettings settings;
  settings.snrDb = 3;
  const std::vector<float> noise = RenderNoise(30, settings);
  ASSERT_EQ(noise.size(), 30u * 8000u);
  double variance = 0;
  for (float x : noise) variance += double(x) * x;
  variance /= double(noise.size());
  // Turns the definition round: tone power over 10 to the 0.3, which is 3 dB, gives the noise in
  // 2500 Hz, and 4000 / 2500 = 1.6 scales it to the whole band at 8 kHz.
  const double expected = settings.amplitude * settings.amplitude / 2 / std::pow(10, 0.3) *
                          (settings.sampleRateHz / 2) / 2500;
  EXPECT_NEAR(variance / expected, 1, 0.02);
  // White: neighbouring samples are unrelated, so the power spreads evenly to fs / 2.
  for (int lag = 1; lag <= 4; ++lag) {
    double correlation = 0;
    for (std::size_t n = lag; n < noise.size(); ++n)
      correlation += double(noise[n]) * noise[n - lag];
    EXPECT_NEAR(correlation / double(noise.size() - lag) / variance, 0, 0.01) << "lag " << lag;
  }
}

TEST(Synth, RenderNoiseIsTheNoiseUnderAPassWithTheSameSeed) {
  // So that a benchmark can tell the decoder's false alarms on the noise alone from what
  // it does with the beacon in the same noise.
  PassSettings settings;
  settings.seed = 9;
  const Pass clean = RenderText(QStringLiteral("XW XW"), settings);
  settings.snrDb = -3;
  const Pass noisy = RenderText(QStringLiteral("XW XW"), settings);
  // The length is taken from the clean pass, so both recordings have the same number of samples
  // and can be compared one by one.
  const std::vector<float> noise =
      RenderNoise(double(clean.samples.size()) / settings.sampleRateHz, settings);
  ASSERT_EQ(noise.size(), clean.samples.size());
  for (std::size_t n = 0; n < noise.size(); ++n) {
    // Not exact equality: the pass stores tone plus noise rounded to float, so subtracting the
    // tone again leaves a small rounding error.
    ASSERT_NEAR(noisy.samples[n] - clean.samples[n], noise[n], 1e-6) << "sample " << n;
  }
}

// Levels are in dB relative to the beacon's key-down power, though no beacon is sent here. A hum
// of -200 dB is 1e-20 of that power and stands for no hum.
struct AddedCase {
  const char *name;
  double humDb;
  std::vector<Interferer> interferers;
  double expectedDb;  ///< all of it over the beacon's key-down power
};

class AddedPower : public ::testing::TestWithParam<AddedCase> {};

// Noise stays off because snrDb is not set, so the measured power is the hum and the interferers
// alone.
TEST_P(AddedPower, IsRelativeToTheKeyDownTone) {
  PassSettings settings;
  settings.humDb = GetParam().humDb;
  settings.interferers = GetParam().interferers;
  const std::vector<float> sound = RenderNoise(10, settings);
  double power = 0;
  for (float x : sound) power += double(x) * x;
  power /= double(sound.size());
  EXPECT_NEAR(powerDb(power / (settings.amplitude * settings.amplitude / 2)), GetParam().expectedDb,
              0.05);
}

INSTANTIATE_TEST_SUITE_P(Synth, AddedPower,
                         ::testing::Values(AddedCase{"hum 10 dB below", -10, {}, -10},
                                           AddedCase{"hum 6 dB above", 6, {}, 6},
                                           AddedCase{
                                               "carrier 6 dB above", -200, {{1500, 6, false}}, 6},
                                           AddedCase{"two carriers",
                                                     -200,
                                                     {{1500, 0, false}, {600, -3, false}},
                                                     10 * std::log10(1 + std::pow(10, -0.3))},
                                           AddedCase{"hum and carrier",
                                                     -3,
                                                     {{2100, -3, false}},
                                                     10 * std::log10(2 * std::pow(10, -0.3))}),
                         ByCaseName());

// In 4 s each frequency tested completes a whole number of cycles, so a strong 50 Hz line does not
// leak into the readings elsewhere and a limit of one part in ten thousand is fair.
TEST(Synth, HumIsMainsAndItsHarmonics) {
  PassSettings settings;
  settings.humDb = 0;
  const std::vector<float> hum = RenderNoise(4, settings);
  auto amplitudeAt = [&hum, &settings](double hz) {
    return std::abs(toneOver(hum, {0, qint64(hum.size())}, settings.sampleRateHz, hz));
  };
  EXPECT_GT(amplitudeAt(50), amplitudeAt(100));
  EXPECT_GT(amplitudeAt(100), amplitudeAt(400));
  EXPECT_GT(amplitudeAt(1000), 0.01 * amplitudeAt(50));
  // 75, 425 and 1225 Hz lie half-way between multiples of 50 Hz. 2000 Hz is itself a multiple, so
  // there the check is that the harmonics do not reach that high.
  for (double between : {75.0, 425.0, 1225.0, 2000.0}) {
    EXPECT_LT(amplitudeAt(between), 1e-4 * amplitudeAt(50)) << between << " Hz";
  }
}

struct KeyedCase {
  const char *name;
  Interferer interferer;
};

class KeyedInterferer : public ::testing::TestWithParam<KeyedCase> {};

TEST_P(KeyedInterferer, SendsMorseAtItsSpeedAndLevel) {
  const Interferer &interferer = GetParam().interferer;
  PassSettings settings;
  settings.interferers = {interferer};
  const std::vector<float> sound = RenderNoise(60, settings);
  // A level in dB is a power ratio, so the amplitude goes with a twentieth of it: -6 dB gives
  // 0.501 of the beacon's amplitude. keyDowns needs this value to put its threshold at half level.
  const double amplitude = settings.amplitude * std::pow(10, interferer.levelDb / 20);
  const std::vector<KeyDown> runs =
      keyDowns(sound, settings.sampleRateHz, interferer.frequencyHz, amplitude);
  ASSERT_GT(runs.size(), 100u);
  // 1.2 / 20 * 8000 = 480 samples at 20 WPM. At 28 WPM it is 342.86, not a whole number, which the
  // tolerance of readRuns takes up.
  const double unitSamples = 1.2 / interferer.wpm * 8000;
  // The first and last run are left out, as the recording may cut into them and their lengths then
  // say nothing about the speed.
  const QString read = readRuns({runs.begin() + 1, runs.end() - 1}, unitSamples, 3, 7);
  EXPECT_FALSE(read.contains(u'?')) << read.toStdString();
  EXPECT_TRUE(read.contains(QStringLiteral(" / ")));
  qint64 keyDownSamples = 0;
  for (const KeyDown &run : runs) keyDownSamples += run.end - run.first;
  // The key should be down for part of the time only: a steady carrier would give a share near 1,
  // and sparse keying one near 0.
  EXPECT_GT(double(keyDownSamples) / double(sound.size()), 0.3);
  EXPECT_LT(double(keyDownSamples) / double(sound.size()), 0.7);
  // A mark longer than two units can only be a dah, which gives enough samples for the level. The
  // search skips the first run, as above.
  const KeyDown &dah = *std::find_if(runs.begin() + 1, runs.end(), [&](const KeyDown &run) {
    return double(run.end - run.first) > 2 * unitSamples;
  });
  // 80 samples, 10 ms, are cut from each end to keep the keying edges out of the average.
  EXPECT_NEAR(
      std::abs(toneOver(sound, {dah.first + 80, dah.end - 80}, 8000, interferer.frequencyHz)),
      amplitude, 0.01 * amplitude);
}

INSTANTIATE_TEST_SUITE_P(
    Synth, KeyedInterferer,
    ::testing::Values(KeyedCase{"20 WPM by default, 6 dB below", {1000, -6, true}},
                      KeyedCase{"28 WPM, 6 dB above", {1600, 6, true, 28}},
                      KeyedCase{"12 WPM, as strong as the beacon", {800, 0, true, 12}}),
    ByCaseName());

TEST(Synth, ACarrierIsSteadyAtItsLevel) {
  // 350 Hz from the beacon's 800 Hz and as strong: the beacon's own key-down amplitude in
  // every 20 ms (23 whole periods) from start to end, at one phase.
  PassSettings settings;
  settings.interferers = {{1150, 0, false}};
  const std::vector<float> sound = RenderNoise(20, settings);
  // The first window sets the phase. Later windows are measured against the same reference from
  // sample 0, so a steady carrier must give the same phase in each.
  const std::complex<double> first = toneOver(sound, {0, 160}, 8000, 1150);
  for (qint64 at = 0; at + 160 <= qint64(sound.size()); at += 160) {
    const std::complex<double> window = toneOver(sound, {at, at + 160}, 8000, 1150);
    ASSERT_NEAR(std::abs(window), settings.amplitude, 1e-3 * settings.amplitude) << at;
    // The remainder folds the difference into half a turn either way, so phases just above and
    // just below the wrap count as close.
    ASSERT_NEAR(std::remainder(std::arg(window) - std::arg(first), 2 * Pi), 0, 1e-3) << at;
  }
}

// No noise or tone is present, so whatever rises above a hundredth of the tone is a click. Each
// round of the loop either steps over a quiet sample or consumes one whole click.
TEST(Synth, ClicksAreShortTenfoldImpulsesOfEitherSign) {
  PassSettings settings;
  settings.clicksPerSecond = 2;
  const std::vector<float> sound = RenderNoise(100, settings);
  const double tone = settings.amplitude;
  int clicks = 0, positive = 0;
  double largest = 0;
  for (std::size_t n = 0; n < sound.size();) {
    if (std::abs(sound[n]) < 0.01 * tone) {
      ++n;
      continue;
    }
    const std::size_t first = n;
    while (n < sound.size() && std::abs(sound[n]) >= 0.01 * tone) ++n;
    ++clicks;
    positive += sound[first] > 0;
    largest = std::max(largest, double(std::abs(sound[first])));
    // The first sample is taken as the click's peak and its sign, so a click has to start at full
    // height, not build up.
    EXPECT_GT(std::abs(sound[first]), 5 * tone);
    EXPECT_LE(double(n - first), 0.002 * 8000 * 2) << "two clicks at once, or a long one";
  }
  // Two a second for 100 s makes 200. A random count varies by about its square root, 14, so 60 is
  // a little over four times that.
  EXPECT_NEAR(clicks, 200, 60);
  EXPECT_NEAR(positive, clicks / 2, 40);
  EXPECT_NEAR(largest / tone, 10, 0.5);
}

// --- Tone -----------------------------------------------------------------------------------

struct DriftCase {
  const char *name;
  double sampleRateHz;
  double pitchHz;
  double driftHzPerSecond;
};

class Drift : public ::testing::TestWithParam<DriftCase> {};

TEST_P(Drift, EveryDahIsAtThePitchOfItsTime) {
  const DriftCase &row = GetParam();
  PassSettings settings;
  settings.sampleRateHz = row.sampleRateHz;
  settings.pitchHz = row.pitchHz;
  settings.driftHzPerSecond = row.driftHzPerSecond;
  settings.wpm = 18;
  const Pass pass = RenderPass({SomeCodes, OtherCodes, SomeCodes}, settings);
  int dahs = 0;
  for (const Element &element : pass.elements) {
    // Keeps the dahs, three units long, and passes over the dits. At 18 WPM a unit is 67 ms, so a
    // dah has about 200 ms of tone to measure.
    if (element.endSeconds - element.startSeconds < 2 * 1.2 / settings.wpm) continue;
    ++dahs;
    // Zero crossings, placed by straight lines between samples.
    const auto [first, end] = interior(element, settings);
    std::vector<double> crossings;
    for (qint64 n = first; n + 1 < end; ++n) {
      const double a = pass.samples[n], b = pass.samples[n + 1];
      // Linear interpolation: with a = -0.2 and b = 0.6 the crossing is a quarter of a sample
      // after n. Counting zero as positive means an exact zero is found once, and since the signs
      // differ the divisor cannot be zero.
      if ((a < 0) != (b < 0)) crossings.push_back(double(n) + a / (a - b));
    }
    ASSERT_GT(crossings.size(), 10u);
    // Crossings are half a period apart, so N of them span (N - 1) / 2 periods.
    const double hz = double(crossings.size() - 1) / 2 /
                      ((crossings.back() - crossings.front()) / settings.sampleRateHz);
    // With a pitch that moves in a straight line, the mean frequency over a stretch is the pitch
    // at its middle, so that is the time to compare with.
    const double middleSeconds = (crossings.back() + crossings.front()) / 2 / settings.sampleRateHz;
    ASSERT_NEAR(hz, row.pitchHz + row.driftHzPerSecond * middleSeconds, 1.0)
        << "the dah at " << element.startSeconds << " s";
  }
  EXPECT_GT(dahs, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Synth, Drift,
    ::testing::Values(DriftCase{"up half a hertz a second at 8 kHz", 8000, 800, 0.5},
                      DriftCase{"down 3 Hz a second at 48 kHz", 48000, 1100, -3},
                      DriftCase{"steady at 22050 Hz", 22050, 650, 0}),
    ByCaseName());

TEST(Synth, TheCarrierRunsOnUnderTheKeying) {
  // A transmitter keys a carrier that never stops, so every element starts where the
  // carrier is at that moment, not from phase zero.
  PassSettings settings;
  const Pass pass = RenderPass({SomeCodes}, settings);
  // All elements, dits as well, are compared with the first. Restarting the sine at each key-down
  // would give phases that depend on where the element happens to start.
  const double reference =
      std::arg(toneOver(pass.samples, interior(pass.elements[0], settings), 8000, 800));
  for (const Element &element : pass.elements) {
    const double phase = std::arg(toneOver(pass.samples, interior(element, settings), 8000, 800));
    ASSERT_NEAR(std::remainder(phase - reference, 2 * Pi), 0, 0.01)
        << "the element at " << element.startSeconds << " s";
  }
}

TEST(Synth, FadingStaysWithinItsDepthAndKeepsTheMeanPower) {
  PassSettings settings;
  settings.wpm = 25;
  settings.fadingDepthDb = 20;
  settings.fadingSeconds = 3;
  std::mt19937_64 random(11);
  std::vector<QStringList> frames;
  for (int f = 0; f < 8; ++f) frames.push_back(RandomCodes(random));
  const Pass pass = RenderPass(frames, settings);
  std::vector<double> powers;
  for (const Element &element : pass.elements) {
    const double amplitude =
        std::abs(toneOver(pass.samples, interior(element, settings), 8000, 800));
    // Kept as power relative to the nominal level, so that the mean below is one of powers;
    // averaging dB values would come out lower.
    powers.push_back(amplitude * amplitude / (settings.amplitude * settings.amplitude));
  }
  const auto [weakest, strongest] = std::minmax_element(powers.begin(), powers.end());
  // The range between the extremes may not exceed the depth of 20 dB, with 0.1 dB for measurement.
  // The lower limit of 12 dB makes sure that the fading really happens.
  EXPECT_LE(powerDb(*strongest / *weakest), 20.1);
  EXPECT_GE(powerDb(*strongest / *weakest), 12) << "hardly any fading";
  EXPECT_NEAR(powerDb(mean(powers)), 0, 1.0);
}

// --- Retunes ----------------------------------------------------------------------------

/// The phase, in cycles, that a tone following `pitchHz` has run up by each sample: the
/// midpoint sum, exact for a pitch that moves in straight lines.
template <typename Pitch>
std::vector<double> phaseCycles(qint64 count, double sampleRateHz, const Pitch &pitchHz) {
  // One entry more than there are samples: cycles[n] is the phase at sample n, starting from 0,
  // and the last entry is the phase at the end.
  std::vector<double> cycles(std::size_t(count) + 1);
  for (qint64 n = 0; n < count; ++n) {
    cycles[n + 1] = cycles[n] + pitchHz((double(n) + 0.5) / sampleRateHz) / sampleRateHz;
  }
  return cycles;
}

/// How far the key-down interiors stray from one sine that follows `cycles` from a phase
/// measured on the first element, as a share of the amplitude.
double largestStrayFromTone(const Pass &pass, const PassSettings &settings,
                            const std::vector<double> &cycles) {
  std::complex<double> sum;
  const auto [first, end] = interior(pass.elements.front(), settings);
  for (qint64 n = first; n < end; ++n)
    sum += double(pass.samples[n]) * std::polar(1.0, -2 * Pi * cycles[n]);
  // Against a cosine reference a sine reads a quarter turn behind, so it is added back before the
  // phase goes into the sine below.
  const double phase = std::arg(sum) + Pi / 2;
  double largest = 0;
  // The phase is fitted once and not again, so a slip anywhere in the pass shows in all elements
  // after it. The result is 0 for a perfect match and can reach 2 where the tones are in opposite
  // phase.
  for (const Element &element : pass.elements) {
    const auto [from, to] = interior(element, settings);
    for (qint64 n = from; n < to; ++n) {
      const double expected = settings.amplitude * std::sin(2 * Pi * cycles[n] + phase);
      largest = std::max(largest, std::abs(pass.samples[n] - expected) / settings.amplitude);
    }
  }
  return largest;
}

struct StepCase {
  const char *name;
  double sampleRateHz;
  double pitchHz;
  double driftHzPerSecond;
};

class Retunes : public ::testing::TestWithParam<StepCase> {};

TEST_P(Retunes, JumpWithinTheirRangesAndTheToneFollowsTheTruth) {
  const StepCase &row = GetParam();
  PassSettings settings;
  settings.sampleRateHz = row.sampleRateHz;
  settings.pitchHz = row.pitchHz;
  settings.driftHzPerSecond = row.driftHzPerSecond;
  // Steps then start 3 to 9 s apart, half to one and a half times the mean, which gives the limits
  // for their number below.
  settings.vfoSteps.meanSecondsBetween = 6;
  settings.seed = 5;
  const Pass pass = RenderPass({SomeCodes, OtherCodes, SomeCodes}, settings);
  const double seconds = double(pass.samples.size()) / row.sampleRateHz;

  const std::vector<PitchStep> &steps = pass.pitchSteps;
  ASSERT_GT(double(steps.size()), seconds / 9 - 1);
  ASSERT_LT(double(steps.size()), seconds / 3 + 1);
  EXPECT_GE(steps.front().startSeconds, 3);
  EXPECT_LE(steps.front().startSeconds, 9);
  int up = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const PitchStep &step = steps[i];
    const double duration = step.endSeconds - step.startSeconds;
    EXPECT_GE(duration, 0.05) << "step " << i;
    EXPECT_LE(duration, 0.25) << "step " << i;
    // The drift goes on during a glide and is part of toHz. It is taken out to leave the jump
    // itself, which is what the limits of 170 and 600 Hz apply to.
    const double jumpHz = step.toHz - step.fromHz - row.driftHzPerSecond * duration;
    EXPECT_GE(std::abs(jumpHz), 170 - 1e-9) << "step " << i;
    EXPECT_LE(std::abs(jumpHz), 600 + 1e-9) << "step " << i;
    EXPECT_GE(step.toHz, 300) << "step " << i;
    EXPECT_LE(step.toHz, 2500) << "step " << i;
    up += jumpHz > 0;
    // TonePitchHz and the listed steps have to agree at both ends of a glide, because the phase
    // check below trusts that function throughout.
    EXPECT_DOUBLE_EQ(TonePitchHz(pass, settings, step.startSeconds), step.fromHz);
    EXPECT_NEAR(TonePitchHz(pass, settings, step.endSeconds), step.toHz, 1e-9);
    if (i == 0) continue;
    const double gapSeconds = step.startSeconds - steps[i - 1].startSeconds;
    EXPECT_GE(gapSeconds, 3) << "step " << i;
    EXPECT_LE(gapSeconds, 9) << "step " << i;
    // The tone only drifts from one step to the next.
    EXPECT_NEAR(
        step.fromHz,
        steps[i - 1].toHz + row.driftHzPerSecond * (step.startSeconds - steps[i - 1].endSeconds),
        1e-9)
        << "step " << i;
  }
  // The jumps must go both ways in the pass, not all up or all down.
  EXPECT_GT(up, 0);
  EXPECT_LT(up, int(steps.size()));

  // Every key-down, glides and all, is one carrier that follows the truth's pitch.
  const std::vector<double> cycles =
      phaseCycles(qint64(pass.samples.size()), row.sampleRateHz,
                  [&](double t) { return TonePitchHz(pass, settings, t); });
  // A step timed or sized differently in the sound and in the truth would leave a phase error
  // behind it and soon pass this limit.
  EXPECT_LT(largestStrayFromTone(pass, settings, cycles), 0.01);
  // The elements glided through are there: without the steps the same sine misses them.
  const std::vector<double> unstepped =
      phaseCycles(qint64(pass.samples.size()), row.sampleRateHz,
                  [&](double t) { return row.pitchHz + row.driftHzPerSecond * t; });
  // Shows that the check above can fail: with the steps ignored, the stray exceeds the whole
  // amplitude.
  EXPECT_GT(largestStrayFromTone(pass, settings, unstepped), 1);
}

// Two cases start where the band leaves one way only. From 2400 Hz even the smallest jump up, 170
// Hz, would pass 2500 Hz, and from 320 Hz the smallest jump down would fall below 300 Hz.
INSTANTIATE_TEST_SUITE_P(
    Synth, Retunes,
    ::testing::Values(StepCase{"steady tone at 8 kHz", 8000, 800, 0},
                      StepCase{"near the top, drifting down, at 48 kHz", 48000, 2400, -2},
                      StepCase{"near the bottom, drifting up, at 11025 Hz", 11025, 320, 1}),
    ByCaseName());

TEST(Synth, ARetuneThatWouldLeaveTheBandGoesTheOtherWay) {
  // A band only a little wider than the largest step: from the middle a step fits either
  // way, from either edge only one way.
  PassSettings settings;
  settings.pitchHz = 1000;
  // In order: mean seconds between steps, smallest and largest jump, shortest and longest glide,
  // lowest and highest pitch. From 1000 Hz only 1300 Hz is in reach, as 700 Hz is too low; from
  // 1300 Hz only 1000 Hz, as 1600 Hz is too high.
  settings.vfoSteps = {2, 300, 300, 0.1, 0.1, 800, 1400};
  settings.wpm = 60;
  const Pass pass = RenderPass({SomeCodes, OtherCodes}, settings);
  ASSERT_GT(pass.pitchSteps.size(), 10u);
  for (const PitchStep &step : pass.pitchSteps) {
    EXPECT_NEAR(std::abs(step.toHz - step.fromHz), 300, 1e-9);
    EXPECT_GE(step.toHz, 800);
    EXPECT_LE(step.toHz, 1400);
  }
}

// --- Impulses ---------------------------------------------------------------------------

struct ImpulseCase {
  const char *name;
  std::optional<double> snrDb;
  ImpulseNoise impulses;
};

class Impulses : public ::testing::TestWithParam<ImpulseCase> {};

TEST_P(Impulses, AreShortSpikesAtTheirLevelOverTheNoiseSomeInBursts) {
  // The impulses alone: the noise and everything else come from streams of their own, so
  // the same channel without them is all that is to be taken away.
  const ImpulseCase &row = GetParam();
  PassSettings settings;
  settings.sampleRateHz = 48000;
  settings.snrDb = row.snrDb;
  settings.seed = 17;
  constexpr double Seconds = 100;
  const std::vector<float> without = RenderNoise(Seconds, settings);
  settings.impulses = row.impulses;
  const std::vector<float> with = RenderNoise(Seconds, settings);
  ASSERT_EQ(with.size(), without.size());
  std::vector<double> impulses(with.size());
  for (std::size_t n = 0; n < with.size(); ++n) impulses[n] = double(with[n]) - without[n];

  const double tonePower = settings.amplitude * settings.amplitude / 2;
  // With noise, the reference is the noise power in 2500 Hz; without it, the tone's power. The
  // condition asks whether a ratio was given at all, so a ratio of 0 dB counts as given.
  const double referencePower = row.snrDb ? tonePower / std::pow(10, *row.snrDb / 10) : tonePower;
  // The smallest peak amplitude to expect. At 20 dB over the reference it is ten times the square
  // root of the reference power.
  const double lowestPeak = std::sqrt(referencePower * std::pow(10, row.impulses.lowestDb / 10));
  // An impulse starts with a jump from almost nothing; within one, each sample is at
  // least nine tenths of the one before.
  std::vector<std::size_t> onsets;
  for (std::size_t n = 1; n < impulses.size(); ++n) {
    // Both conditions are needed: the first ignores rounding residue between impulses, the second
    // the decaying samples after a peak. A new impulse on the tail of another is found only if it
    // stands four times above the sample before it.
    if (std::abs(impulses[n]) > 0.5 * lowestPeak &&
        std::abs(impulses[n]) > 4 * std::abs(impulses[n - 1])) {
      onsets.push_back(n);
    }
  }
  ASSERT_GT(onsets.size(), 20u);
  double lowestDb = 1e9, highestDb = -1e9;
  int positive = 0;
  for (std::size_t i = 0; i < onsets.size(); ++i) {
    const std::size_t n = onsets[i];
    // The sample on the onset is within one sample's decay of the peak.
    const double levelDb = 10 * std::log10(impulses[n] * impulses[n] / referencePower);
    // The shortest impulse falls to 2 % in 48 samples, a factor of 0.922 or 0.7 dB a sample. A
    // peak between two samples can read that much low, hence 0.8.
    EXPECT_GE(levelDb, row.impulses.lowestDb - 0.8) << "onset " << n;
    EXPECT_LE(levelDb, row.impulses.highestDb + 0.01) << "onset " << n;
    lowestDb = std::min(lowestDb, levelDb);
    highestDb = std::max(highestDb, levelDb);
    positive += impulses[n] > 0;
    // When the next onset follows within 2.5 ms, 120 samples, the two decays may overlap, so the
    // length of this one is not measured.
    if (i + 1 < onsets.size() && onsets[i + 1] - n < 0.0025 * 48000) continue;
    // Decays to 2 % of its peak by its end, after 1 to 2 ms.
    std::size_t end = n;
    while (end < impulses.size() && std::abs(impulses[end]) >= 0.03 * std::abs(impulses[n])) ++end;
    // The search stops at 3 % of the peak, which an exponential bound for 2 % reaches after about
    // 0.9 of its length. An impulse of 1 ms thus reads as roughly 0.9 ms, above the limit of 0.8.
    EXPECT_GE(double(end - n), 0.8 * 0.001 * 48000) << "onset " << n;
    EXPECT_LE(double(end - n), 0.002 * 48000) << "onset " << n;
  }
  EXPECT_LT(lowestDb, row.impulses.lowestDb + 3);
  EXPECT_GT(highestDb, row.impulses.highestDb - 3);
  EXPECT_NEAR(positive, double(onsets.size()) / 2, 4 * std::sqrt(double(onsets.size())));

  // Events: onsets more than 25 ms apart; a burst is 2 to 6 onsets, each 2 to 20 ms after
  // the last.
  std::vector<int> sizes{1};
  for (std::size_t i = 1; i < onsets.size(); ++i) {
    const double apartSeconds = double(onsets[i] - onsets[i - 1]) / 48000;
    // 25 ms lies above the longest spacing inside a burst, 20 ms, so a burst is not split.
    if (apartSeconds > 0.025) {
      sizes.push_back(1);
      continue;
    }
    // Onsets sit on whole samples, so a spacing of exactly 2 ms may read one sample short.
    EXPECT_GE(apartSeconds, 0.002 - 1.0 / 48000);
    ++sizes.back();
  }
  const double events = Seconds * row.impulses.eventsPerSecond;
  EXPECT_NEAR(double(sizes.size()), events, 4 * std::sqrt(events));
  int bursts = 0;
  for (int size : sizes) {
    EXPECT_LE(size, 6);
    bursts += size > 1;
  }
  // Two events may also fall within 25 ms of each other by chance.
  const double expectedBursts = double(sizes.size()) * row.impulses.burstShare;
  // The chance that the next event comes within 25 ms is 1 - exp(-rate * 0.025). At two events a
  // second that is 4.9 %, so about 10 of 200 events merge with a neighbour and look like bursts.
  const double chanceMeetings =
      double(sizes.size()) * (1 - std::exp(-row.impulses.eventsPerSecond * 0.025));
  EXPECT_GE(bursts, expectedBursts - 4 * std::sqrt(expectedBursts) - 2);
  EXPECT_LE(bursts,
            expectedBursts + 4 * std::sqrt(expectedBursts + chanceMeetings) + chanceMeetings + 2);
  if (row.impulses.burstShare == 1) {
    // Sizes from 2 to 6, equally likely, average 4. Only the case with nothing but bursts gives
    // this mean directly.
    EXPECT_NEAR(double(onsets.size()) / double(sizes.size()), 4, 0.5) << "2 to 6 a burst";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Synth, Impulses,
    ::testing::Values(ImpulseCase{"single, 20 to 40 dB over the noise at 0 dB", 0,
                                  ImpulseNoise{2, 20, 40, 0.001, 0.002, 0}},
                      ImpulseCase{"bursts, 20 to 30 dB over the noise at -10 dB", -10,
                                  ImpulseNoise{0.5, 20, 30, 0.001, 0.002, 1}},
                      ImpulseCase{"a quarter in bursts, over the tone without noise", std::nullopt,
                                  ImpulseNoise{1, 25, 30, 0.001, 0.002, 0.25}}),
    ByCaseName());

// --- Spin fading ------------------------------------------------------------------------

struct SpinCase {
  const char *name;
  SpinFading spin;
};

class Spin : public ::testing::TestWithParam<SpinCase> {};

TEST_P(Spin, NullsComeEachPeriodAndTheToneFollowsTheirGain) {
  const SpinFading &spin = GetParam().spin;
  // One key-down 60 s long, so that the gain shows everywhere.
  PassSettings settings;
  // The single T is a dah of three units, and 3 * 1.2 / 0.06 WPM = 60 s.
  settings.wpm = 1.2 * 3 / 60;
  settings.spinFading = spin;
  settings.seed = 23;
  const Pass pass = RenderText(QStringLiteral("T"), settings);
  ASSERT_EQ(pass.elements.size(), 1u);

  const std::vector<SpinNull> &nulls = pass.spinNulls;
  const double seconds = double(pass.samples.size()) / settings.sampleRateHz;
  // The pass starts and ends anywhere in the cycle, so the count may differ from length over
  // period by up to two.
  ASSERT_NEAR(double(nulls.size()), seconds / spin.periodSeconds, 2);
  EXPECT_LT(nulls.front().startSeconds, spin.periodSeconds);
  EXPECT_GT(nulls.back().endSeconds, seconds - spin.periodSeconds * (1 + spin.jitter));
  for (std::size_t i = 0; i < nulls.size(); ++i) {
    EXPECT_NEAR(nulls[i].endSeconds - nulls[i].startSeconds, spin.widthSeconds, 1e-9);
    EXPECT_EQ(nulls[i].depthDb, spin.depthDb);
    // The full depth is reached in the middle of a null, and half-way between two nulls the gain
    // is exactly 0 dB. The latter holds only while nulls do not overlap, that is, while the width
    // is below the shortest period.
    EXPECT_NEAR(SpinGainDb(pass, (nulls[i].startSeconds + nulls[i].endSeconds) / 2), -spin.depthDb,
                1e-9);
    if (i == 0) continue;
    const double periodSeconds = nulls[i].startSeconds - nulls[i - 1].startSeconds;
    EXPECT_GE(periodSeconds, spin.periodSeconds * (1 - spin.jitter) - 1e-9) << "null " << i;
    EXPECT_LE(periodSeconds, spin.periodSeconds * (1 + spin.jitter) + 1e-9) << "null " << i;
    EXPECT_EQ(SpinGainDb(pass, (nulls[i - 1].endSeconds + nulls[i].startSeconds) / 2), 0);
  }

  // The tone in every 5 ms (four periods of 800 Hz): the truth's gain, averaged the same way.
  const auto [first, end] = interior(pass.elements.front(), settings);
  double deepestDb = 0;
  qint64 deepCount = 0;
  for (qint64 at = first; at + 40 <= end; at += 40) {
    double gain = 0;
    // Gains are averaged as amplitudes, not in dB, because toneOver averages the samples
    // themselves.
    for (qint64 n = at; n < at + 40; ++n)
      gain += std::pow(10, SpinGainDb(pass, double(n) / 8000) / 20);
    gain /= 40;
    const double measured = std::abs(toneOver(pass.samples, {at, at + 40}, 8000, 800));
    ASSERT_NEAR(measured, settings.amplitude * gain, 2e-3 * settings.amplitude)
        << "at " << double(at) / 8000 << " s";
    deepestDb = std::min(deepestDb, 20 * std::log10(measured / settings.amplitude));
    deepCount += 20 * std::log10(measured / settings.amplitude) < -spin.depthDb / 2;
  }
  // One decibel is allowed because averaging over 5 ms blunts the lowest point of a null.
  EXPECT_LT(deepestDb, -spin.depthDb + 1);
  // More than half the depth down for half of each null.
  EXPECT_NEAR(double(deepCount) * 40 / 8000, 0.5 * spin.widthSeconds * double(nulls.size()),
              0.02 * seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Synth, Spin,
    ::testing::Values(SpinCase{"narrow notches every 4 s", {4, 0.25, 30, 0.05}},
                      SpinCase{"wide nulls, 20 % of the time 10 dB down", {4, 1.6, 20, 0}},
                      SpinCase{"jittery, shallow, quick", {1.5, 0.5, 6, 0.3}}),
    ByCaseName());

// --- Chirp ------------------------------------------------------------------------------

struct ChirpCase {
  const char *name;
  KeyChirp chirp;
};

class KeyingChirp : public ::testing::TestWithParam<ChirpCase> {};

TEST_P(KeyingChirp, EachKeyDownStartsOffPitchAndSettles) {
  // The phase of each dah against the pitch, in 2.5 ms windows (two periods of 800 Hz),
  // from its rising edge to its end: it runs ahead by the chirp's offset, integrated.
  const KeyChirp &chirp = GetParam().chirp;
  PassSettings settings;
  settings.chirp = chirp;
  settings.seed = 31;
  const Pass pass = RenderPass({SomeCodes}, settings);
  const bool fixed = chirp.lowestHz == chirp.highestHz;
  // Using one settling time is right only because the shortest and the longest are equal in each
  // case below; a case with a range would need it estimated for each dah.
  const double settle = chirp.shortestSettleSeconds;
  // The cycles run ahead by time t for a start offset of hz. A linear offset ends at hz * settle /
  // 2, so 40 Hz over 20 ms gives 0.4 cycles; an exponential one approaches hz * settle / 3, so 50
  // Hz over 25 ms gives 0.417.
  const auto cyclesAt = [&](double hz, double t) {
    if (chirp.shape == ChirpShape::Linear) {
      const double s = std::min(t, settle);
      return hz * (s - s * s / (2 * settle));
    }
    return hz * settle / 3 * (1 - std::exp(-3 * t / settle));
  };
  constexpr qint64 Window = 20;
  std::vector<double> startsHz;
  for (const Element &element : pass.elements) {
    // The last check looks 40 windows back, 100 ms, so an element has to be clearly longer than
    // that.
    if (element.endSeconds - element.startSeconds < 0.2) continue;
    const auto [first, end] = interior(element, settings);
    std::vector<double> times, phases;
    for (qint64 at = first; at + Window <= end; at += Window) {
      // The time of a window's middle, 9.5 samples after its start, counted from the start of the
      // element.
      times.push_back((double(at) + (Window - 1) / 2.0) / 8000 - element.startSeconds);
      double phase = std::arg(toneOver(pass.samples, {at, at + Window}, 8000, 800));
      // Unwraps the phase by taking the nearest step from the last window. That is sound while a
      // window gains less than half a cycle; 60 Hz over 2.5 ms is only 0.15.
      if (!phases.empty()) phase = phases.back() + std::remainder(phase - phases.back(), 2 * Pi);
      phases.push_back(phase);
    }
    // Settled at the end; what it ran ahead from the first window on says where it started.
    const double ranCycles = (phases.back() - phases.front()) / (2 * Pi);
    // The cycles gained are proportional to the start offset, so dividing by what 1 Hz would gain
    // between the same two windows gives the offset in hertz.
    const double startHz = ranCycles / (cyclesAt(1, times.back()) - cyclesAt(1, times.front()));
    startsHz.push_back(startHz);
    EXPECT_GE(startHz, chirp.lowestHz - 1) << "the dah at " << element.startSeconds << " s";
    EXPECT_LE(startHz, chirp.highestHz + 1) << "the dah at " << element.startSeconds << " s";
    // The path between follows the shape.
    for (std::size_t w = 0; w < times.size(); ++w) {
      // Counted from the first window, as the rising edge is left out and part of the chirp has
      // passed by then.
      const double expected =
          2 * Pi * (cyclesAt(startHz, times[w]) - cyclesAt(startHz, times.front()));
      ASSERT_NEAR(phases[w] - phases.front(), expected, 0.03)
          << "the dah at " << element.startSeconds << " s, " << times[w] << " s in";
    }
    // Settled: the last 100 ms at the pitch.
    ASSERT_NEAR(phases.back(), phases[phases.size() - 40], 0.01);
  }
  ASSERT_GT(startsHz.size(), 20u);
  const auto [lowest, highest] = std::minmax_element(startsHz.begin(), startsHz.end());
  if (fixed) {
    EXPECT_NEAR(*highest - *lowest, 0, 0.5);
  } else {
    // For 30 to 60 Hz the offsets found must spread over more than 18 Hz, so they are drawn anew
    // for the key-downs and not once for the pass.
    EXPECT_GT(*highest - *lowest, 0.6 * (chirp.highestHz - chirp.lowestHz)) << "hardly random";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Synth, KeyingChirp,
    ::testing::Values(
        ChirpCase{"50 Hz high, exponential in 25 ms", {50, 50, 0.025, 0.025}},
        ChirpCase{"40 Hz high, linear in 20 ms", {40, 40, 0.02, 0.02, ChirpShape::Linear}},
        ChirpCase{"30 to 60 Hz high, exponential in 30 ms", {30, 60, 0.03, 0.03}},
        ChirpCase{"35 Hz low, linear in 30 ms", {-35, -35, 0.03, 0.03, ChirpShape::Linear}}),
    ByCaseName());

// --- AGC ------------------------------------------------------------------------------------

/// Noise power with the tone notched out (zeros at the pitch), over key-down interiors
/// and over the lead-in, in dB: how far the noise floor sinks under the tone.
double noiseFloorDropDb(bool agc) {
  PassSettings settings;
  settings.snrDb = 20;
  settings.agc = agc;
  const Pass pass = RenderPass({SomeCodes}, settings);
  // With this factor x[n] - c * x[n-1] + x[n-2] cancels a steady sine at the pitch; at 800 Hz and
  // 8 kHz c is 1.618. The filter changes the noise power too, but equally in both places, so the
  // ratio is unaffected.
  const double c = 2 * std::cos(2 * Pi * settings.pitchHz / settings.sampleRateHz);
  auto notched = [&pass, c](qint64 n) {
    return pass.samples[n] - c * pass.samples[n - 1] + pass.samples[n - 2];
  };
  std::vector<double> underTone, leadIn;
  for (const Element &element : pass.elements) {
    const auto [first, end] = interior(element, settings);
    for (qint64 n = first; n < end; ++n) underTone.push_back(notched(n) * notched(n));
  }
  // Starts 100 ms in and stops 100 samples before the tone. Starting late also means that the two
  // earlier samples the notch reads are there.
  for (qint64 n = 800; n < qint64(settings.leadInSeconds * 8000) - 100; ++n) {
    leadIn.push_back(notched(n) * notched(n));
  }
  if (agc) {
    for (float x : pass.samples) EXPECT_LE(std::abs(x), 1.0f);
  }
  // Positive when the floor is lower under the tone than before it.
  return powerDb(mean(leadIn) / mean(underTone));
}

TEST(Synth, AgcLowersTheNoiseFloorWhileTheToneIsOn) {
  // Without gain control the floor must stay level. This also shows that the notch removes the
  // tone well enough for the second figure to mean something.
  EXPECT_NEAR(noiseFloorDropDb(false), 0, 0.5);
  EXPECT_GT(noiseFloorDropDb(true), 10);
}

TEST(Synth, AgcBringsAWeakOrStrongToneToOneLevel) {
  // The two amplitudes are 50 times, or 34 dB, apart, while the accepted output range from 0.3 to
  // 1 is under 11 dB.
  for (double amplitude : {0.01, 0.5}) {
    PassSettings settings;
    settings.amplitude = amplitude;
    settings.agc = true;
    settings.snrDb = 20;
    const Pass pass = RenderPass({SomeCodes}, settings);
    // The last element is measured because by then the gain has had the whole pass to settle.
    const Element &last = pass.elements.back();
    const double level = std::abs(toneOver(pass.samples, interior(last, settings), 8000, 800));
    EXPECT_GT(level, 0.3) << "amplitude " << amplitude;
    EXPECT_LT(level, 1.0) << "amplitude " << amplitude;
  }
}

// --- Seeds ----------------------------------------------------------------------------------

TEST(Synth, TheSameSeedGivesTheSameSamples) {
  PassSettings settings;
  // As many random effects as possible are switched on together, since one that drew from an
  // unseeded source would be enough to break the repeat.
  settings.snrDb = 0;
  settings.fadingDepthDb = 10;
  settings.agc = true;
  settings.clicksPerSecond = 1;
  settings.humDb = -20;
  settings.interferers = {{1300, -10, true}, {500, -20, false}};
  settings.driftHzPerSecond = 0.3;
  settings.impulses.eventsPerSecond = 2;
  settings.vfoSteps.meanSecondsBetween = 10;
  settings.spinFading = {4, 0.25, 20, 0.1};
  settings.chirp = {30, 60};
  settings.seed = 42;
  const std::vector<QStringList> frames = {SomeCodes};
  const Pass first = RenderPass(frames, settings);
  const Pass again = RenderPass(frames, settings);
  // Compared bit for bit, with no tolerance.
  EXPECT_TRUE(first.samples == again.samples);
  EXPECT_TRUE(RenderNoise(5, settings) == RenderNoise(5, settings));

  settings.seed = 43;
  const Pass other = RenderPass(frames, settings);
  // The seed may change the sound but not its length or, as the last check shows, the start of the
  // keying.
  ASSERT_EQ(other.samples.size(), first.samples.size());
  std::size_t differing = 0;
  for (std::size_t n = 0; n < first.samples.size(); ++n)
    differing += first.samples[n] != other.samples[n];
  // Nearly all samples must differ, so the new seed has to reach the noise throughout and not just
  // an occasional click or step.
  EXPECT_GT(double(differing), 0.99 * double(first.samples.size()));
  EXPECT_EQ(other.frames[0].startSeconds, first.frames[0].startSeconds);
}

}  // namespace
