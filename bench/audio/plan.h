// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What one run of the audio bench decodes and measures, and the command line that sets it.

#include "families.h"
#include "sweeppasses.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

class QCoreApplication;

namespace varnock::bench {

constexpr double CurveRateHz = synth::SweepRateHz;  // no resampling in the sweep
constexpr double NoiseSnrDb = -10;  // the noise-alone stretch has the noise of this point

// The variants by number, as the tallies keep them. The first three are a clean signal,
// drawn with multimon-ng; the others sound like real passes.
constexpr int VariantCount = synth::SweepVariantCount;
constexpr int Steady = int(synth::SweepVariant::Steady);
constexpr int Drift = int(synth::SweepVariant::Drift);
constexpr int DriftFading = int(synth::SweepVariant::DriftFading);
constexpr int FirstCondition = DriftFading + 1;
constexpr int IqDoppler = int(synth::SweepVariant::IqDoppler);
constexpr int IqSearched = int(synth::SweepVariant::IqSearched);

inline QString VariantName(int variant) {
  return synth::SweepVariantName(synth::SweepVariant(variant));
}

struct Plan {
  std::vector<double> snrDb;
  int steadyPasses = 10;
  int steadyFramesPerPass = 5;
  // A tone drifting 20 Hz a second sweeps 1,200 to 1,700 Hz of the 2,200 Hz band in a pass
  // of one frame, so these passes hold one frame each, and there are more of them.
  int driftPasses = 50;
  // Passes of two frames for each real-pass condition: at 20 frames a point, the conditions
  // together take about half the time of the three clean variants.
  int conditionPasses = 10;
  std::array<bool, VariantCount> variants = [] {
    std::array<bool, VariantCount> all{};
    all.fill(true);
    return all;
  }();
  /// The families of conditions (families.h), each on passes of two frames drawn afresh,
  /// and the passes of those held out from tuning instead of the others.
  std::array<bool, synth::FamilyCount> families = [] {
    std::array<bool, synth::FamilyCount> all{};
    all.fill(true);
    return all;
  }();
  int familyPasses = 20;  // 40 frames a point: a family varies more than a condition
  bool heldOut = false;
  double noiseSeconds = 3600;
  double speedSeconds = 1200;
  int speedRepeats = 3;
  /// The I/Q recordings' speed is measured on a shorter pass: at 250 kHz a minute of
  /// 16-bit samples takes 60 MB.
  double iqSpeedSeconds = 300;
  double shortSeconds = 120;
  double middleSeconds = 600;
  double longSeconds = 7200;
  int threads = 2;
  bool curve = true, noise = true, speed = true, memory = true, multimon = true;
  /// Every pass heard as a recording in an integer format gives it: clipped at full scale.
  bool clipped = false;
};

/// The conditions fuzzer, which runs instead of all else: random combinations of the
/// families at random SNRs, for a time or a number of passes, whichever ends first.
struct FuzzPlan {
  double seconds = 0;  ///< 0: no limit of time
  long count = 0;      ///< 0: no limit of passes
  quint64 firstSeed = 0;
  QString caseDir;  ///< where each false record found is kept
};

/// The figures to publish.
Plan FullPlan();
/// A check in a few minutes: fewer SNR points, frames and minutes.
Plan QuickPlan();

/// A run as the command line asks for it.
struct BenchRun {
  Plan plan;
  bool quick = false;
  QString outDir;           ///< the curve's data, the plot script and the logs; made if missing
  QString svgPath;          ///< the plot
  QString familiesSvgPath;  ///< the families' plot
  std::optional<FuzzPlan> fuzz;
};

/// Reads the command line; shows the help, or says what is wrong, and exits when it asks
/// for that or makes no sense.
BenchRun ParseCommandLine(const QCoreApplication &app);

/// The line that says what the sweep decodes.
void PrintPlan(const BenchRun &run);

}  // namespace varnock::bench
