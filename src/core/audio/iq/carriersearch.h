// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The beacon found and followed in an I/Q band without an orbit to say where its Doppler
// puts it: across the span its Doppler can reach, the one carrier that is keyed on and
// off, followed as it drifts.
//
// Every 31 ms a spectrum of 16 Hz bins. Every half second each bin is judged for keying:
// how often it stood well above the noise floor and how often near it (a steady carrier
// is never near it, noise seldom well above). A path through the half seconds, moving at
// most 64 Hz a second, gathers the most keying (Viterbi), decided 12 s behind the newest
// sound so that it knows where the beacon goes; the path is then smoothed by a straight
// line through its neighbourhood of ±4 s.

#include <complex>
#include <memory>
#include <span>
#include <vector>

namespace varnock::audio::iq {

class CarrierSearch {
 public:
  /// How far either side of the band's centre the carrier is looked for, Hz: XW-1's
  /// Doppler reaches about ±9 kHz.
  static constexpr double SpanHz = 10500;

  /// Searches complex samples at `rateHz`, which must hold the span (at least 24 kHz).
  explicit CarrierSearch(double rateHz);
  ~CarrierSearch();
  CarrierSearch(const CarrierSearch &) = delete;
  CarrierSearch &operator=(const CarrierSearch &) = delete;

  void feed(std::span<const std::complex<float>> samples);
  /// At the end: the whole path is decided.
  void finish();

  /// The input samples before which frequencyAt() is final.
  long long settledUntil() const;
  /// The carrier's frequency at input sample `sample`, Hz from the band's centre; 0
  /// before anything is decided.
  double frequencyAt(double sample) const;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace varnock::audio::iq
