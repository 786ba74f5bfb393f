// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Parts of the channel the synthesiser builds a pass through: the gain of many-path fading,
// and a receiver's band-pass that impulses ring through.

#include "beaconsynth.h"

#include <complex>
#include <random>
#include <vector>

namespace varnock::synth {

/// Many-path fading as a sum of sinusoids: scattered paths from angles spread evenly about
/// a random start, each shifted by the spread times the cosine of its angle, with a random
/// phase, and the steady path of Rician fading. Worked out on a grid of 5 ms (a fade at
/// 5 Hz lasts 100 ms) that samples look up linearly.
class MultipathGain {
 public:
  MultipathGain(const MultipathFading &fading, double sampleRateHz, qint64 sampleCount,
                std::mt19937_64 &random);

  bool empty() const { return gain_.empty(); }
  /// The tone's complex gain at a sample; mean power 1.
  std::complex<double> at(qint64 sample) const;

 private:
  double gridSamples_ = 1;
  std::vector<std::complex<double>> gain_;
};

/// Filters `samples` in place through a two-pole band-pass of unit gain at its centre;
/// centre and width as shares of the sample rate.
void BandPass(std::vector<double> &samples, double centre, double bandwidth);

}  // namespace varnock::synth
