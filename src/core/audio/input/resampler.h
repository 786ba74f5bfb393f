// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Changing the sample rate of a stream of mono samples, block by block (libsoxr).

#include <memory>
#include <span>
#include <vector>

namespace varnock::audio::input {

class Resampler {
 public:
  /// From `inputRateHz` to `outputRateHz`; any rates from 8 to 192 kHz in, any out.
  Resampler(double inputRateHz, double outputRateHz);
  ~Resampler();
  Resampler(const Resampler &) = delete;
  Resampler &operator=(const Resampler &) = delete;

  /// Appends to `out` the output for the next input block. The output of a stream fed in
  /// blocks of any sizes is the same as that of the stream fed whole.
  void process(std::span<const float> in, std::vector<float> &out);

  /// At the end of the stream: appends what the filter still holds. The next process()
  /// begins a new stream, as from a new resampler.
  void finish(std::vector<float> &out);

  double inputRateHz() const { return m_inputRateHz; }
  double outputRateHz() const { return m_outputRateHz; }

 private:
  struct State;
  double m_inputRateHz;
  double m_outputRateHz;
  std::unique_ptr<State> m_state;
};

}  // namespace varnock::audio::input
