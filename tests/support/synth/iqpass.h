// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The beacon as an SDR records it: complex samples of the band around it, the carrier
// keyed as a pass was keyed and moved where its Doppler puts it, in complex white noise;
// the Doppler of a pass over a station as our propagator predicts it (src/core/orbit/,
// checked against the published cases); and the SigMF recording that holds it.
//
// SNR as everywhere: the key-down carrier's power over the noise power in 2,500 Hz.

#include "beaconsynth.h"
#include "orbit/tracker.h"

#include <QDateTime>
#include <QString>

#include <complex>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace varnock::synth {

struct IqSettings {
  double rateHz = 48000;
  double seconds = 10;
  /// Where the carrier lies at a time from the start, Hz from the band's centre.
  std::function<double(double seconds)> frequencyHz = [](double) { return 0.0; };
  std::optional<double> snrDb;  ///< none: no noise
  double amplitude = 0.1;       ///< of the key-down carrier, full scale 1
  double riseSeconds = 0.005;   ///< raised-cosine edges, as RenderPass keys
  quint64 seed = 7;
  bool keyed = true;  ///< false: a steady carrier
};

/// The I/Q settings of a pass rendered with `pass`: its SNR, amplitude, edges and seed,
/// at `rateHz` for `seconds`, the carrier where `frequencyHz` puts it.
IqSettings IqSettingsOf(const PassSettings &pass, double rateHz, double seconds,
                        std::function<double(double seconds)> frequencyHz);

/// The carrier keyed by `elements` (a Pass's), or steady.
std::vector<std::complex<float>> RenderIq(const std::vector<Element> &elements,
                                          const IqSettings &settings);

/// The Doppler on `beaconHz` at a time from `start`, Hz, as `tracker` predicts it (0 where
/// it gives none).
std::function<double(double seconds)> PassDoppler(const orbit::Tracker &tracker,
                                                  const QDateTime &start, double beaconHz);

/// Writes `samples` as `base`.sigmf-meta and `base`.sigmf-data in `datatype` ("cf32_le"
/// or "ci16_le"), centred on `centreHz`, starting at `start` where given.
bool WriteSigmf(const QString &base, std::span<const std::complex<float>> samples, double rateHz,
                double centreHz, const std::optional<QDateTime> &start, const QString &datatype,
                QString &error);

}  // namespace varnock::synth
