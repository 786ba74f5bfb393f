// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Complex samples low-pass filtered and kept one in `factor`, without delay: output k is
// the filtered input at sample k·factor, so times carry through unchanged.

#include <complex>
#include <span>
#include <vector>

namespace varnock::audio::iq {

/// The taps of a linear-phase low-pass filter (a Kaiser-windowed sinc), an odd number of
/// them, with a gain of 1 at 0 Hz: flat to `passHz`, at least `stopDb` down from
/// `stopHz` on, at `rateHz`.
std::vector<float> LowPassTaps(double passHz, double stopHz, double rateHz, double stopDb);

class Decimator {
 public:
  /// Filters with `taps` (an odd number, symmetric) and keeps every `factor`th sample.
  Decimator(std::vector<float> taps, int factor);

  /// Appends to `out` what the next input gives. Output k is ready once the input holds
  /// sample k·factor + half the filter's length; blocks may have any size.
  void process(std::span<const std::complex<float>> in, std::vector<std::complex<float>> &out);
  /// At the end: the outputs still owed, for every input sample k·factor, with silence
  /// after the last input.
  void finish(std::vector<std::complex<float>> &out);

  int factor() const { return m_factor; }

 private:
  void produce(std::vector<std::complex<float>> &out);

  std::vector<float> m_taps;  ///< padded with zeros to a multiple of the lanes
  int m_length;               ///< the real taps
  int m_half;
  int m_factor;
  // The input kept, I and Q apart so that the sums run in parallel lanes.
  std::vector<float> m_re;
  std::vector<float> m_im;
  long long m_base;        ///< the input sample m_re[0] holds
  long long m_inputs = 0;  ///< real samples taken
  long long m_next = 0;    ///< the next output
};

}  // namespace varnock::audio::iq
