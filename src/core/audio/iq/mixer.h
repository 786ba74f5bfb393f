// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Complex samples moved in frequency: multiplied by a rotating phasor whose frequency may
// change from one block to the next, its phase running on unbroken.

#include <complex>
#include <span>

namespace varnock::audio::iq {

class Mixer {
 public:
  explicit Mixer(double rateHz) : m_rateHz(rateHz) {}

  /// Moves `samples` up by `frequencyHz` (down where negative), continuing the phase
  /// from where the last call left it.
  void shift(std::span<std::complex<float>> samples, double frequencyHz);

 private:
  double m_rateHz;
  double m_phaseCycles = 0;  ///< 0..1
};

}  // namespace varnock::audio::iq
