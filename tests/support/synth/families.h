// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Each impairment as a family of shapes rather than one model of it: every pass draws its
// own shape at random from a wide range, from its seed, so that a decoder cannot learn one
// shape of a condition and pass for reading it. The bench sweeps each family over SNR, and
// the conditions fuzzer draws them in random combinations.
//
// Some of it is held out: passes from seeds of their own, and shapes that the passes for
// tuning never draw (HeldOutShapes). They are for judging a decoder at the end, once,
// not for working on it.

#include "beaconsynth.h"
#include "sweeppasses.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <random>

namespace varnock::synth {

enum class Family {
  Chirp,      ///< up or down, exponential or linear, 10 to 80 Hz, settling in 5 to 40 ms
  Clicks,     ///< impulses of 0.1 to 5 ms, single or in bursts, 10 to 40 dB over the noise,
              ///< heard as they came or rung through a receiver's passband
  Spin,       ///< nulls every 1.5 to 8 s, from narrow notches to wide cos² lobes, 10 to 30 dB
              ///< deep, with jitter
  Multipath,  ///< Rayleigh or Rician fading, Doppler spread 0.1 to 5 Hz
  Retunes,    ///< steps of 50 to 800 Hz gliding over 0 to 0.5 s
  Keying,     ///< the transmitter's keying weight and rise times, 1 to 10 ms
};
constexpr int FamilyCount = int(Family::Keying) + 1;

/// Its name in the bench's tables and options: "chirp", "clicks", ...
QString FamilyName(Family family);
std::optional<Family> FamilyNamed(QStringView name);

/// The shapes no pass for tuning draws, in words, as the bench prints them.
QStringList HeldOutShapes();

/// Which passes of a family: those to tune on, or those held out (other seeds, and the
/// held-out shapes among the rest).
enum class FamilySet { Tuning, HeldOut };

/// Draws one shape of the family into `settings`; says what it drew, in a few words.
/// `heldOutShapes`: whether the held-out shapes may be drawn.
QString DrawFamily(Family family, std::mt19937_64 &random, PassSettings &settings,
                   bool heldOutShapes);

/// A pass of two frames for a family's sweep: random codes, pitch and lead-in, and the
/// family's shape, the same at every SNR; noise seeded by the SNR.
struct FamilyPass {
  SweepPass made;
  QString shape;  ///< what DrawFamily drew
};
FamilyPass MakeFamilyPass(Family family, FamilySet set, double snrDb, int pass);

/// One draw of the conditions fuzzer: some of the families together (at least one, each
/// drawn as a tuning pass draws it), at an SNR from -12 to +20 dB, two frames.
FamilyPass MakeFuzzPass(quint64 seed);

}  // namespace varnock::synth
