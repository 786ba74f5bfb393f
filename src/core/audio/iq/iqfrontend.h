// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An SDR's band brought to the sound a receiver would give, with the beacon at a steady
// pitch, for the decoder after it:
//
//   I/Q at the recording's rate
//   ─► Mixer: the beacon's frequency to 0 Hz ─► Decimator to the search band (±12.5 kHz)
//   ─► the beacon's Doppler: from the orbit, or found and followed by CarrierSearch
//      (the band held back until the path is decided)
//   ─► Mixer: the beacon to −(2 kHz − pitch) ─► Decimator to the channel (±1.85 kHz)
//   ─► Mixer: +2 kHz, the real part ─► sound, 0.15 to 3.85 kHz, the beacon at the pitch
//
// Taking the real part of a channel that holds only the band above 0 Hz halves the
// tone's power and the noise's alike, so the sound has the band's SNR. Every stage keeps
// its samples' times, so sound sample k lies at k / audioRateHz() from the start.

#include <complex>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace varnock::audio::iq {

struct FrontEndSettings {
  double rateHz = 0;  ///< of the I/Q, at least 8 kHz
  /// Where the beacon's frequency lies in the band at input sample `frame`: the beacon's
  /// frequency less the band's centre, Hz.
  std::function<double(long long frame)> beaconOffsetHz;
  /// The Doppler on the beacon at `seconds` from the start, Hz; empty: the beacon is
  /// searched for and followed instead.
  std::function<std::optional<double>(double seconds)> dopplerHz;
  double pitchHz = 1000;  ///< where the beacon sounds, 300 to 2,500 Hz
};

class IqFrontEnd {
 public:
  /// Half the channel that becomes sound, Hz: the sound runs from 0 to twice this.
  static constexpr double ChannelHalfHz = 2000;
  /// How far either side of the beacon's frequency the search band reaches, Hz.
  static constexpr double SearchBandHalfHz = 12500;

  explicit IqFrontEnd(FrontEndSettings settings);
  ~IqFrontEnd();
  IqFrontEnd(const IqFrontEnd &) = delete;
  IqFrontEnd &operator=(const IqFrontEnd &) = delete;

  /// The rate of the sound, 8 to 16 kHz.
  double audioRateHz() const;
  /// Appends to `audio` the sound the next samples give (following the beacon without an
  /// orbit, the sound comes some 16 s behind the samples).
  void feed(std::span<const std::complex<float>> samples, std::vector<float> &audio);
  /// At the end: the sound still held.
  void finish(std::vector<float> &audio);

 private:
  struct Chain;
  std::unique_ptr<Chain> m_chain;
};

}  // namespace varnock::audio::iq
