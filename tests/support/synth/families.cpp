// SPDX-License-Identifier: GPL-3.0-or-later
#include "families.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace varnock::synth {

namespace {

// Draws random channel conditions by family and builds two-frame passes with them. plainPass sets
// codes, lead-in, pitch and noise, then DrawFamily passes the same generator to the family's own
// function, which fills its part of the settings and returns a description. MakeFamilyPass does
// this for one family, MakeFuzzPass for a random mixture. Since one generator runs through a whole
// pass, adding, dropping or moving a draw changes what the same seed gives from there on. These
// names are indexed by the value of a Family, so their order must be that of the enum.
const std::array<const char *, FamilyCount> Names = {"chirp",     "clicks",  "spin",
                                                     "multipath", "retunes", "keying"};

// Bounds both the pitch a pass starts at and where a retune may end.
constexpr double LowestPitchHz = 300;
constexpr double HighestPitchHz = 2500;
// Held-out passes come from seeds far from those for tuning.
constexpr std::uint64_t HeldOutPasses = 1000000;

// Needs low <= high. The standard leaves the distribution's algorithm open, so another standard
// library may draw other values from the same seed.
double uniform(std::mt19937_64 &random, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random);
}

bool coin(std::mt19937_64 &random, double share = 0.5) { return uniform(random, 0, 1) < share; }

/// A range within [low, high]: two draws, in order.
std::pair<double, double> rangeWithin(std::mt19937_64 &random, double low, double high) {
  // Two declarators are evaluated left to right. As two arguments of one call the draws could come
  // in either order, and a seed would not fix the result.
  const double a = uniform(random, low, high), b = uniform(random, low, high);
  return {std::min(a, b), std::max(a, b)};
}

// One decimal, as the shortest clicks last 0.0001 s and would otherwise read as 0 ms.
QString ms(double seconds) { return QString::number(seconds * 1000, 'f', 1); }

QString drawChirp(std::mt19937_64 &random, PassSettings &settings, bool heldOutShapes) {
  KeyChirp &chirp = settings.chirp;
  bool down, linear;
  // Draws both coins again until the pair is allowed, which leaves the other three pairs equally
  // likely. With `heldOutShapes` all four can come, so a held-out pass may have the reserved shape
  // but need not.
  do {
    down = coin(random);
    linear = coin(random);
  } while (!heldOutShapes && down && linear);
  const auto [lowHz, highHz] = rangeWithin(random, 10, 80);
  const auto [shortest, longest] = rangeWithin(random, 0.005, 0.040);
  // A downward chirp swaps the ends as it negates them: 20 to 60 Hz becomes -60 to -20, so
  // lowestHz stays the smaller. The description gives the sizes without a sign, after "down" or
  // "up".
  chirp.lowestHz = down ? -highHz : lowHz;
  chirp.highestHz = down ? -lowHz : highHz;
  chirp.shortestSettleSeconds = shortest;
  chirp.longestSettleSeconds = longest;
  chirp.shape = linear ? ChirpShape::Linear : ChirpShape::Exponential;
  return QStringLiteral("%1 %2, %3 to %4 Hz, settling in %5 to %6 ms")
      .arg(down ? "down" : "up", linear ? "linear" : "exponential")
      .arg(lowHz, 0, 'f', 0)
      .arg(highHz, 0, 'f', 0)
      .arg(ms(shortest), ms(longest));
}

// Reads settings.pitchHz to centre the narrow filter on the tone, so the pitch must be set before
// this is called.
QString drawClicks(std::mt19937_64 &random, PassSettings &settings, bool heldOutShapes) {
  ImpulseNoise &clicks = settings.impulses;
  bool bursts, rung, narrow;
  // Only the three together are reserved; any two of them may meet in a tuning pass, and the seven
  // combinations left are equally likely.
  do {
    bursts = coin(random);
    rung = coin(random);
    narrow = coin(random);
  } while (!heldOutShapes && bursts && rung && narrow);
  clicks.eventsPerSecond = uniform(random, 0.5, 5);
  std::tie(clicks.lowestDb, clicks.highestDb) = rangeWithin(random, 10, 40);
  std::tie(clicks.shortestSeconds, clicks.longestSeconds) = rangeWithin(random, 0.0001, 0.005);
  clicks.burstShare = bursts ? uniform(random, 0.3, 1) : 0;
  // After the receiver's passband: a CW filter on the tone, or a voice filter's 2.4 kHz.
  clicks.ringHz = !rung ? 0 : narrow ? settings.pitchHz : 1500;
  // Set even if nothing is rung; ringHz is 0 then, which turns the ringing off whatever the width.
  clicks.ringBandwidthHz = narrow ? uniform(random, 200, 600) : 2400;
  const QString where = !rung ? QStringLiteral("as they came")
                              : QStringLiteral("rung through %1 Hz at %2 Hz")
                                    .arg(clicks.ringBandwidthHz, 0, 'f', 0)
                                    .arg(clicks.ringHz, 0, 'f', 0);
  return QStringLiteral("%1 a second, %2 to %3 ms, %4 to %5 dB, %6, %7")
      .arg(clicks.eventsPerSecond, 0, 'f', 1)
      .arg(ms(clicks.shortestSeconds), ms(clicks.longestSeconds))
      .arg(clicks.lowestDb, 0, 'f', 0)
      .arg(clicks.highestDb, 0, 'f', 0)
      .arg(bursts ? QStringLiteral("%1 % in bursts").arg(clicks.burstShare * 100, 0, 'f', 0)
                  : QStringLiteral("single"),
           where);
}

// The period comes first because it is the upper limit of the width. The width is uniform in its
// logarithm, so equal ratios are equally likely: with a period of 6.4 s, half the nulls are
// narrower than 0.8 s.
QString drawSpin(std::mt19937_64 &random, PassSettings &settings) {
  SpinFading &spin = settings.spinFading;
  spin.periodSeconds = uniform(random, 1.5, 8);
  // From a notch of a tenth of a second to a null as long as the period.
  spin.widthSeconds = std::exp(uniform(random, std::log(0.1), std::log(spin.periodSeconds)));
  spin.depthDb = uniform(random, 10, 30);
  spin.jitter = uniform(random, 0, 0.2);
  spin.shape = coin(random) ? SpinShape::Cos2Lobe : SpinShape::RaisedCosineDb;
  return QStringLiteral("every %1 s, %2 s wide, %3 dB, jitter %4 %, %5")
      .arg(spin.periodSeconds, 0, 'f', 2)
      .arg(spin.widthSeconds, 0, 'f', 2)
      .arg(spin.depthDb, 0, 'f', 0)
      .arg(spin.jitter * 100, 0, 'f', 0)
      .arg(spin.shape == SpinShape::Cos2Lobe ? "cos2 lobes" : "raised cosine in dB");
}

QString drawMultipath(std::mt19937_64 &random, PassSettings &settings) {
  MultipathFading &fading = settings.multipath;
  // Uniform in the logarithm, so slow fading comes as often as fast: half the draws lie below
  // about 0.7 Hz.
  fading.dopplerSpreadHz = std::exp(uniform(random, std::log(0.1), std::log(5.0)));
  // Either exactly 0 or at least 1, so the comparison with 0 below is exact.
  fading.ricianK = coin(random) ? 0 : uniform(random, 1, 10);
  return fading.ricianK == 0
             ? QStringLiteral("Rayleigh, spread %1 Hz").arg(fading.dopplerSpreadHz, 0, 'f', 2)
             : QStringLiteral("Rician K %1, spread %2 Hz")
                   .arg(fading.ricianK, 0, 'f', 1)
                   .arg(fading.dopplerSpreadHz, 0, 'f', 2);
}

QString drawRetunes(std::mt19937_64 &random, PassSettings &settings) {
  VfoSteps &steps = settings.vfoSteps;
  steps.meanSecondsBetween = uniform(random, 10, 40);
  std::tie(steps.smallestHz, steps.largestHz) = rangeWithin(random, 50, 800);
  std::tie(steps.shortestSeconds, steps.longestSeconds) = rangeWithin(random, 0, 0.5);
  steps.lowestHz = LowestPitchHz;
  steps.highestHz = HighestPitchHz;
  return QStringLiteral("every %1 s, %2 to %3 Hz, gliding %4 to %5 ms")
      .arg(steps.meanSecondsBetween, 0, 'f', 0)
      .arg(steps.smallestHz, 0, 'f', 0)
      .arg(steps.largestHz, 0, 'f', 0)
      .arg(ms(steps.shortestSeconds), ms(steps.longestSeconds));
}

QString drawKeying(std::mt19937_64 &random, PassSettings &settings) {
  settings.riseSeconds = uniform(random, 0.001, 0.010);
  // Size and sign are drawn apart, so the weight is never nearer to 0 than 1 ms. At 15 WPM an 80
  // ms dit comes out between 70 and 90 ms long.
  settings.weightSeconds = (coin(random) ? 1 : -1) * uniform(random, 0.001, 0.010);
  // A negative number brings its own sign, so only the plus is added.
  return QStringLiteral("rise %1 ms, weight %2%3 ms")
      .arg(ms(settings.riseSeconds), settings.weightSeconds > 0 ? "+" : "",
           ms(settings.weightSeconds));
}

/// A pass of two frames at a random pitch, as the sweep's conditions have them.
SweepPass plainPass(std::mt19937_64 &random, double snrDb, quint64 noiseSeed) {
  SweepPass made;
  for (int i = 0; i < 2; ++i) made.codes.push_back(RandomCodes(random));
  // What is not set here keeps its default, which leaves every family's disturbance off until
  // DrawFamily turns it on.
  PassSettings &settings = made.settings;
  settings.sampleRateHz = SweepRateHz;
  settings.wpm = 15;
  settings.spacing = Spacing::Wide;
  settings.snrDb = snrDb;
  // Seeds the renderer's own randomness, apart from the generator that draws the conditions.
  settings.seed = noiseSeed;
  settings.leadInSeconds = uniform(random, 2, 20);
  settings.pitchHz = uniform(random, LowestPitchHz, HighestPitchHz);
  return made;
}

}  // namespace

QString FamilyName(Family family) { return QString::fromLatin1(Names[std::size_t(family)]); }

// Inverse of FamilyName; the match is exact, upper and lower case included.
std::optional<Family> FamilyNamed(QStringView name) {
  for (int f = 0; f < FamilyCount; ++f) {
    if (name == QLatin1String(Names[std::size_t(f)])) return Family(f);
  }
  return std::nullopt;
}

// Describes in words the combinations that the loops in drawChirp and drawClicks refuse, and has
// to be changed together with them.
QStringList HeldOutShapes() {
  return {QStringLiteral("chirp down and linear"),
          QStringLiteral("clicks in bursts rung through a narrow (CW) filter")};
}

// Each family writes fields that no other one writes, so several can be drawn onto the same
// settings. `heldOutShapes` matters to chirp and clicks only.
QString DrawFamily(Family family, std::mt19937_64 &random, PassSettings &settings,
                   bool heldOutShapes) {
  switch (family) {
    case Family::Chirp: return drawChirp(random, settings, heldOutShapes);
    case Family::Clicks: return drawClicks(random, settings, heldOutShapes);
    case Family::Spin: return drawSpin(random, settings);
    case Family::Multipath: return drawMultipath(random, settings);
    case Family::Retunes: return drawRetunes(random, settings);
    case Family::Keying: return drawKeying(random, settings);
  }
  // Reached only with a value that is none of the enumerators; the settings are then unchanged.
  return {};
}

FamilyPass MakeFamilyPass(Family family, FamilySet set, double snrDb, int pass) {
  const auto index = std::uint64_t(family);
  // Pass 3 is number 3 for tuning and 1000003 held out, so the two sets share no number as long as
  // tuning stays below a million passes.
  const std::uint64_t number =
      std::uint64_t(pass) + (set == FamilySet::HeldOut ? HeldOutPasses : 0);
  // The SNR is left out of this seed: the same pass at another SNR keeps its codes, pitch and
  // shape, and only the noise differs, so results can be compared across levels.
  std::mt19937_64 random(SweepSeed(500 + index, number));
  FamilyPass made;
  // Goes through a signed integer because above 10 dB the difference can be negative, and
  // converting a negative double straight to unsigned is undefined.
  made.made = plainPass(random, snrDb,
                        SweepSeed(600 + index, number, std::uint64_t(std::int64_t(10 - snrDb))));
  made.shape = DrawFamily(family, random, made.made.settings, set == FamilySet::HeldOut);
  return made;
}

// The seed alone fixes the whole pass, SNR included.
FamilyPass MakeFuzzPass(quint64 seed) {
  std::mt19937_64 random(SweepSeed(700, seed));
  // Rounded to tenths of a dB: -3.14 becomes -31.4, then -31, then -3.1.
  const double snrDb = std::round(uniform(random, -12, 20) * 10) / 10;
  FamilyPass made;
  made.made = plainPass(random, snrDb, SweepSeed(701, seed));
  std::array<bool, FamilyCount> chosen{};
  // Starts with none chosen, so it runs at least once, and tosses all six again in the 1 of 64
  // cases where none comes up. Each non-empty mixture is thus equally likely.
  while (std::none_of(chosen.begin(), chosen.end(), [](bool b) { return b; })) {
    for (bool &family : chosen) family = coin(random);
  }
  QStringList shapes;
  for (int f = 0; f < FamilyCount; ++f) {
    if (!chosen[std::size_t(f)]) continue;
    // Passing false keeps the held-out shapes out of fuzz passes too.
    shapes << FamilyName(Family(f)) + QStringLiteral(": ") +
                  DrawFamily(Family(f), random, made.made.settings, false);
  }
  made.shape = shapes.join(QStringLiteral("; "));
  return made;
}

}  // namespace varnock::synth
