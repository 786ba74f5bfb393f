// SPDX-License-Identifier: GPL-3.0-or-later
#include "sweeppasses.h"

#include "orbit/elementset.h"
#include "orbit/passes.h"
#include "orbit/sgp4.h"
#include "orbit/station.h"
#include "orbit/utctime.h"

#include <array>
#include <random>

namespace varnock::synth {

namespace {

constexpr double Wpm = 15;
constexpr double LowestPitchHz = 300;
constexpr double HighestPitchHz = 2500;
constexpr double DriftHzPerSecond = 20;
constexpr double FadingDepthDb = 10;
constexpr double FadingSeconds = 8;
// A recording starts before the satellite is heard, by a while that differs from pass to
// pass: noise alone for this long, chosen at random, before the first frame.
constexpr double ShortestLeadInSeconds = 2;
constexpr double LongestLeadInSeconds = 20;

constexpr double CarrierOffsetHz = 350;
constexpr double StationOffsetHz = 200;

const std::array<const char *, SweepVariantCount> Names = {
    "steady",   "drift",         "drift+fading",       "carrier",
    "station",  "station+pitch", "weak-station+pitch", "vfo-steps",
    "impulses", "spin-notches",  "spin-nulls",         "chirp",
    "iq",       "iq-searched"};

double uniform(std::mt19937_64 &random, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random);
}

std::vector<QStringList> codesFor(std::mt19937_64 &random, int frames) {
  std::vector<QStringList> codes;
  for (int i = 0; i < frames; ++i) codes.push_back(RandomCodes(random));
  return codes;
}

/// Seconds a pass of these frames lasts: the keying's timing does not depend on the
/// sample rate, so a render at a rate of almost nothing tells it for almost nothing.
double passSeconds(const std::vector<QStringList> &codes, PassSettings settings) {
  settings.sampleRateHz = 50;
  settings.snrDb.reset();
  settings.fadingDepthDb = 0;
  return double(RenderPass(codes, settings).samples.size()) / settings.sampleRateHz;
}

/// Another signal `offsetHz` above or below the pitch, whichever way is inside the band.
double besideHz(std::mt19937_64 &random, double pitchHz, double offsetHz) {
  const double sign = random() & 1 ? 1.0 : -1.0;
  const double hz = pitchHz + sign * offsetHz;
  return hz >= LowestPitchHz && hz <= HighestPitchHz ? hz : pitchHz - sign * offsetHz;
}

}  // namespace

QString SweepVariantName(SweepVariant variant) {
  return QString::fromLatin1(Names[std::size_t(variant)]);
}

std::optional<SweepVariant> SweepVariantNamed(QStringView name) {
  for (int v = 0; v < SweepVariantCount; ++v) {
    if (name == QLatin1String(Names[std::size_t(v)])) return SweepVariant(v);
  }
  return std::nullopt;
}

int SweepFramesPerPass(SweepVariant variant, int steadyFramesPerPass) {
  switch (variant) {
    case SweepVariant::Steady:
    case SweepVariant::IqDoppler:
    case SweepVariant::IqSearched: return steadyFramesPerPass;
    // A tone drifting 20 Hz a second sweeps 1,200 to 1,700 Hz of the 2,200 Hz band in a
    // pass of one frame.
    case SweepVariant::Drift:
    case SweepVariant::DriftFading: return 1;
    default: return 2;
  }
}

quint64 SweepSeed(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  std::uint64_t z =
      0x5eed + a * 0x9e3779b97f4a7c15ULL + b * 0xd1b54a32d192ed03ULL + c * 0x8cb92ba72f3d8dd7ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

const orbit::Tracker &SweepTracker() {
  static const orbit::Tracker tracker = [] {
    const orbit::ElementSet set =
        orbit::ReadElementSets(
            QStringLiteral("1 36122U 09072B   16353.21947918 -.00000056  00000-0 "
                           "-36579-4 0  9998\n"
                           "2 36122 100.1216  21.4447 0006903 294.4994  65.5399 "
                           "13.16337436336813\n"))
            .sets.value(0);
    QString problem;
    return orbit::Tracker(*orbit::Sgp4::FromElements(set, problem),
                          *orbit::ParseStation(QStringLiteral("JO22nc"), problem));
  }();
  return tracker;
}

namespace {

/// The highest pass of the day after the set's epoch: its Doppler changes fastest.
double HighestPassTca() {
  static const double tca = [] {
    const orbit::Tracker &tracker = SweepTracker();
    const double from = tracker.model().epoch();
    const orbit::PassPrediction passes = orbit::PredictPasses(tracker, from, from + 86400);
    double best = from, highest = -90;
    for (const orbit::Pass &p : passes.passes) {
      if (p.maxElevationDeg > highest) {
        highest = p.maxElevationDeg;
        best = p.tca;
      }
    }
    return best;
  }();
  return tca;
}

/// The steady pass `pass`, recorded as an SDR would: the frames about the highest point,
/// now a little before it, now a little after.
SweepPass IqPass(SweepVariant variant, double snrDb, int pass, int framesPerPass) {
  SweepPass made = MakeSweepPass(SweepVariant::Steady, snrDb, pass, framesPerPass);
  SweepIq iq;
  iq.dopplerGiven = variant == SweepVariant::IqDoppler;
  std::mt19937_64 random(SweepSeed(400, std::uint64_t(pass)));
  const double middle = passSeconds(made.codes, made.settings) / 2;
  iq.start = orbit::DateTimeFrom(std::round(HighestPassTca() - middle + uniform(random, -60, 60)));
  made.iq = iq;
  return made;
}

}  // namespace

SweepPass MakeSweepPass(SweepVariant variant, double snrDb, int pass, int framesPerPass) {
  if (variant == SweepVariant::IqDoppler || variant == SweepVariant::IqSearched)
    return IqPass(variant, snrDb, pass, framesPerPass);
  SweepPass made;
  const auto index = std::uint64_t(variant);
  // The same frames, pitch and conditions at every SNR; only the noise differs.
  std::mt19937_64 random(SweepSeed(1 + index, std::uint64_t(pass)));
  made.codes = codesFor(random, framesPerPass);

  PassSettings &settings = made.settings;
  settings.sampleRateHz = SweepRateHz;
  settings.wpm = Wpm;
  settings.spacing = Spacing::Wide;
  settings.snrDb = snrDb;
  // Seeded by the SNR itself, not its place in a plan, so that a few points replay the
  // very noise the whole sweep heard there.
  settings.seed =
      SweepSeed(100 + index, std::uint64_t(pass), std::uint64_t(std::int64_t(10 - snrDb)));
  settings.leadInSeconds = uniform(random, ShortestLeadInSeconds, LongestLeadInSeconds);
  if (variant == SweepVariant::Drift || variant == SweepVariant::DriftFading) {
    // Start where the whole pass stays in the band whichever way it drifts.
    const double sign = random() & 1 ? 1.0 : -1.0;
    const double sweepHz = DriftHzPerSecond * passSeconds(made.codes, settings);
    settings.driftHzPerSecond = sign * DriftHzPerSecond;
    const double start = uniform(random, LowestPitchHz, HighestPitchHz - sweepHz);
    settings.pitchHz = sign > 0 ? start : start + sweepHz;
    if (variant == SweepVariant::DriftFading) {
      settings.fadingDepthDb = FadingDepthDb;
      settings.fadingSeconds = FadingSeconds;
    }
    return made;
  }
  settings.pitchHz = uniform(random, LowestPitchHz, HighestPitchHz);

  switch (variant) {
    case SweepVariant::Carrier:
      settings.interferers = {{besideHz(random, settings.pitchHz, CarrierOffsetHz), 0, false}};
      break;
    case SweepVariant::Station:
    case SweepVariant::StationPitch:
      settings.interferers = {{besideHz(random, settings.pitchHz, StationOffsetHz), 6, true}};
      break;
    case SweepVariant::WeakStationPitch:
      settings.interferers = {{besideHz(random, settings.pitchHz, StationOffsetHz), -3, true}};
      break;
    case SweepVariant::VfoSteps:
      settings.vfoSteps = {30, 170, 600, 0.05, 0.25, LowestPitchHz, HighestPitchHz};
      break;
    case SweepVariant::Impulses: settings.impulses = {3, 20, 40, 0.001, 0.002, 0.25}; break;
    case SweepVariant::SpinNotches: settings.spinFading = {4, 0.25, 30, 0.05}; break;
    case SweepVariant::SpinNulls: settings.spinFading = {4, 1.6, 20, 0.05}; break;
    case SweepVariant::Chirp: settings.chirp = {30, 60, 0.02, 0.03}; break;
    default: break;
  }
  if (variant == SweepVariant::StationPitch || variant == SweepVariant::WeakStationPitch) {
    made.listenPitchHz = settings.pitchHz;
  }
  return made;
}

}  // namespace varnock::synth
