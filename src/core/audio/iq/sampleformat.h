// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How an SDR stores its complex samples: I then Q, each an integer or a float of some
// size and byte order. Named as SigMF names them ("cf32_le", "ci16_le", "cu8", "ci8").

#include <QString>
#include <QStringView>

#include <complex>
#include <optional>
#include <span>

namespace varnock::audio::iq {

enum class Component { Float32, Float64, Int32, Int24, Int16, Int8, UInt32, UInt16, UInt8 };

struct SampleFormat {
  Component component = Component::Float32;
  bool bigEndian = false;

  /// Bytes of one component (I or Q); a complex sample takes twice as many.
  int componentBytes() const;
  int sampleBytes() const { return 2 * componentBytes(); }
  /// The SigMF name: "cf32_le", "cu8"; 24-bit integers, which only WAV files hold, are
  /// "ci24_le".
  QString name() const;
  bool operator==(const SampleFormat &) const = default;
};

/// The format SigMF calls `name`, without regard to case; nothing for a real-valued type
/// ("rf32_le") or a name that is none (`why` says which, for a message).
std::optional<SampleFormat> SampleFormatNamed(QStringView name, QString *why = nullptr);

/// The names taken, for help texts: "cf32_le, ci16_le, cu8, ci8, ...".
QString SampleFormatNames();

/// Turns `bytes` (whole samples, `sampleBytes()` each) into complex samples, full scale at
/// ±1: integers are divided by their range's half (unsigned ones around its middle, as
/// RTL-SDR dongles store them at 127.5), floats taken as they are. A float that is not a
/// number becomes 0 and is counted in the return value.
qint64 DecodeSamples(const SampleFormat &format, std::span<const char> bytes,
                     std::span<std::complex<float>> out);

}  // namespace varnock::audio::iq
