// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The passes of the audio bench's accuracy sweep, each named by its variant, SNR and
// number, so that a test or a listener can replay exactly the pass the sweep heard.

#include "beaconsynth.h"
#include "orbit/tracker.h"

#include <QDateTime>

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace varnock::synth {

/// What the sweep sends. All at 15 WPM with 5/9 spacing, random codes and pitch.
enum class SweepVariant {
  Steady,            ///< a steady tone
  Drift,             ///< drifting 20 Hz a second, up or down
  DriftFading,       ///< that drift, with slow fading up to 10 dB deep
  Carrier,           ///< a steady carrier 350 Hz away, as strong as the beacon
  Station,           ///< another CW station 200 Hz away, 6 dB stronger
  StationPitch,      ///< the same, with the beacon's pitch given to the decoder
  WeakStationPitch,  ///< another CW station 200 Hz away, 3 dB weaker, pitch given
  VfoSteps,          ///< the listener retunes by 170 to 600 Hz every 15 to 45 s
  Impulses,          ///< 3 impulse events a second, 20 to 40 dB over the noise
  SpinNotches,       ///< a null of 0.25 s, 30 dB deep, every 4 s
  SpinNulls,         ///< nulls 1.6 s wide, 20 dB deep, every 4 s: 20 % of the time 10 dB down
  Chirp,             ///< each key-down starts 30 to 60 Hz high, settles in 20 to 30 ms
  /// The steady passes as an SDR records them, at 48 kHz complex, moved by the Doppler
  /// of a high pass of XW-1 over JO22nc (SweepTracker()): read through that Doppler,
  IqDoppler,
  /// and without it, the beacon searched for across its Doppler span.
  IqSearched,
};
constexpr int SweepVariantCount = int(SweepVariant::IqSearched) + 1;

/// Its name in the bench's tables, files and options: "steady", "drift+fading", ...
QString SweepVariantName(SweepVariant variant);
std::optional<SweepVariant> SweepVariantNamed(QStringView name);

/// How many frames a pass holds: a steady one as many as the plan says, a drifting one one
/// (so that it stays in the band), the others two.
int SweepFramesPerPass(SweepVariant variant, int steadyFramesPerPass);

/// How an I/Q variant's pass is recorded and read.
struct SweepIq {
  double rateHz = 48000;
  double centreOffsetHz = 7000;  ///< the band's centre less the beacon's frequency
  QDateTime start;               ///< when the recording began
  bool dopplerGiven = true;      ///< read through the orbit's Doppler, or searched for
};

struct SweepPass {
  std::vector<QStringList> codes;
  PassSettings settings;
  /// The pitch the decoder is told to listen at, when the variant gives it.
  std::optional<double> listenPitchHz;
  /// For the I/Q variants: the steady pass of the same number, so that the two are heard
  /// side by side, as an SDR records it.
  std::optional<SweepIq> iq;
};

/// Pass number `pass` of a variant at `snrDb`, of `framesPerPass` frames: the same codes,
/// pitch and conditions at every SNR, and noise seeded by the SNR itself.
SweepPass MakeSweepPass(SweepVariant variant, double snrDb, int pass, int framesPerPass);

/// The sweep's seeds: SplitMix64 over up to three numbers, so that neighbouring ones give
/// unrelated seeds.
quint64 SweepSeed(std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0);

/// The sample rate of the sweep's passes, the decoder's own.
constexpr double SweepRateHz = 8000;

/// What the I/Q variants' Doppler is taken from: XW-1's element set of 2016-12-18 05:16
/// UTC seen from JO22nc.
const orbit::Tracker &SweepTracker();

}  // namespace varnock::synth
