// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/iq/sampleformat.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace varnock::audio::iq {

namespace {

/// Floats are taken as recorded, beyond full scale too; only values beyond any
/// recording's reach are held there, so that no power summed from them overflows.
constexpr float LoudestComponent = 1000;

struct ComponentName {
  Component component;
  const char *name;  // as in "cf32_le", without the leading c and the order
  int bytes;
};

// The one place that ties a component to its name and width: componentBytes(), name() and
// SampleFormatNamed() all look here, so a new Component needs an entry. Each width must match the
// bit count Component1 uses for it.
constexpr std::array<ComponentName, 9> Components = {{
    {Component::Float32, "f32", 4},
    {Component::Float64, "f64", 8},
    {Component::Int32, "i32", 4},
    {Component::Int24, "i24", 3},
    {Component::Int16, "i16", 2},
    {Component::Int8, "i8", 1},
    {Component::UInt32, "u32", 4},
    {Component::UInt16, "u16", 2},
    {Component::UInt8, "u8", 1},
}};

// The fallback to the first entry is there for a value outside the enumeration; each of the nine
// named components has its own entry.
const ComponentName &Named(Component component) {
  for (const ComponentName &entry : Components)
    if (entry.component == component) return entry;
  return Components[0];
}

/// The unsigned integer of `bytes` bytes at `at`, in the order given.
std::uint64_t Unsigned(const unsigned char *at, int bytes, bool bigEndian) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
    value |= std::uint64_t(at[i]) << shift;
  }
  return value;
}

/// One component as a number, full scale at ±1; not a number where a float is none.
double Component1(const SampleFormat &format, const unsigned char *at) {
  const int bytes = format.componentBytes();
  const std::uint64_t raw = Unsigned(at, bytes, format.bigEndian);
  // Flipping the sign bit and then subtracting its weight turns two's complement of any width into
  // a signed number. For 8 bits, 0x80 becomes 0 - 128, giving -1, and 0x7F becomes 255 - 128 =
  // 127, giving 127/128.
  const auto signedOf = [&](int bits) {
    const std::uint64_t sign = std::uint64_t(1) << (bits - 1);
    return double(std::int64_t(raw ^ sign) - std::int64_t(sign)) / double(sign);
  };
  // The middle of an unsigned range lies between two codes, so neither stands for exactly zero.
  // For 8 bits, 0 gives -127.5/128 and 255 gives +127.5/128, while 127 and 128 lie half a step
  // either side of zero.
  const auto unsignedOf = [&](int bits) {
    const double half = double(std::uint64_t(1) << (bits - 1));
    return (double(raw) - (half - 0.5)) / half;
  };
  switch (format.component) {
    case Component::Float32: {
      // The bytes are already in value order in `raw`, so copying the integer's bits gives the
      // float whatever order the recording used. memcpy does this without breaking the aliasing
      // rules.
      const auto bits = std::uint32_t(raw);
      float value;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
    case Component::Float64: {
      double value;
      std::memcpy(&value, &raw, sizeof value);
      return value;
    }
    case Component::Int32: return signedOf(32);
    case Component::Int24: return signedOf(24);
    case Component::Int16: return signedOf(16);
    case Component::Int8: return signedOf(8);
    case Component::UInt32: return unsignedOf(32);
    case Component::UInt16: return unsignedOf(16);
    case Component::UInt8: return unsignedOf(8);
  }
  return 0;
}

}  // namespace

int SampleFormat::componentBytes() const { return Named(component).bytes; }

QString SampleFormat::name() const {
  const ComponentName &entry = Named(component);
  QString text = QStringLiteral("c") + QString::fromLatin1(entry.name);
  // One-byte components get no suffix, which matches what SampleFormatNamed accepts: "cu8" but
  // "ci16_le".
  if (entry.bytes > 1) text += bigEndian ? QStringLiteral("_be") : QStringLiteral("_le");
  return text;
}

std::optional<SampleFormat> SampleFormatNamed(QStringView name, QString *why) {
  static const QRegularExpression Pattern(
      QStringLiteral("^([rc])([fiu])(8|16|24|32|64)(_le|_be)?$"));
  const auto match = Pattern.match(name.toString().toLower());
  const auto refuse = [&](const QString &reason) -> std::optional<SampleFormat> {
    if (why) *why = reason;
    return std::nullopt;
  };
  if (!match.hasMatch()) {
    return refuse(QStringLiteral("'%1' is no sample format; the formats are %2")
                      .arg(name.toString(), SampleFormatNames()));
  }
  // The pattern lets through pairs such as "f8" or "u24" that no component has; the lookup in the
  // table weeds those out.
  const QString componentName = match.captured(2) + match.captured(3);
  const ComponentName *found = nullptr;
  for (const ComponentName &entry : Components)
    if (componentName == QLatin1String(entry.name)) found = &entry;
  // One byte has no order; wider components must name theirs.
  if (!found || (found->bytes > 1) != match.hasCaptured(4)) {
    return refuse(QStringLiteral("'%1' is no sample format; the formats are %2")
                      .arg(name.toString(), SampleFormatNames()));
  }
  // Tested only after the rest of the name proved good, so "rf32_le" is told that it holds real
  // samples, while "rf8" is told that it is no format at all.
  if (match.captured(1) == u"r") {
    return refuse(QStringLiteral("%1 holds real samples, not I and Q: it is no I/Q recording")
                      .arg(name.toString()));
  }
  return SampleFormat{found->component, match.captured(4) == u"_be"};
}

// This list is written out by hand and not drawn from the table, so a change to the table has to
// be carried over here.
QString SampleFormatNames() {
  return QStringLiteral(
      "cf32_le, ci16_le, cu8, ci8, cf64_le, ci32_le, cu16_le, cu32_le, and each wider one "
      "with _be for big-endian");
}

qint64 DecodeSamples(const SampleFormat &format, std::span<const char> bytes,
                     std::span<std::complex<float>> out) {
  const auto *at = reinterpret_cast<const unsigned char *>(bytes.data());
  // The shorter side decides: a part of a sample at the end of `bytes` is left undecoded, and
  // samples of `out` beyond the count are not touched. Ten bytes of cf32_le yield one sample, with
  // two bytes left over.
  const std::size_t count = std::min(out.size(), bytes.size() / std::size_t(format.sampleBytes()));
  const int step = format.componentBytes();
  qint64 notNumbers = 0;
  // The common formats are unrolled: an SDR recording holds millions of samples a second.
  if (format == SampleFormat{Component::Float32, false}) {
    for (std::size_t n = 0; n < count; ++n) {
      float pair[2];
      std::memcpy(pair, at + 8 * n, sizeof pair);
      if (!std::isfinite(pair[0]) || !std::isfinite(pair[1])) {
        ++notNumbers;
        pair[0] = pair[1] = 0;
      }
      out[n] = {std::clamp(pair[0], -LoudestComponent, LoudestComponent),
                std::clamp(pair[1], -LoudestComponent, LoudestComponent)};
    }
    return notNumbers;
  }
  if (format == SampleFormat{Component::Int16, false}) {
    for (std::size_t n = 0; n < count; ++n) {
      std::int16_t pair[2];
      std::memcpy(pair, at + 4 * n, sizeof pair);
      out[n] = {float(pair[0]) * (1.0f / 32768), float(pair[1]) * (1.0f / 32768)};
    }
    return 0;
  }
  // Only the component is compared here, as byte order means nothing for single bytes. The
  // arithmetic is that of Component1 for UInt8, so both paths give the same scale.
  if (format.component == Component::UInt8) {
    for (std::size_t n = 0; n < count; ++n) {
      out[n] = {(float(at[2 * n]) - 127.5f) * (1.0f / 128),
                (float(at[2 * n + 1]) - 127.5f) * (1.0f / 128)};
    }
    return 0;
  }
  for (std::size_t n = 0; n < count; ++n) {
    const double i = Component1(format, at + 2 * step * n);
    const double q = Component1(format, at + 2 * step * n + step);
    if (!std::isfinite(i) || !std::isfinite(q)) {
      ++notNumbers;
      out[n] = {};
      continue;
    }
    // Clamped while still a double: a 64-bit float may lie beyond the range of a float, and
    // converting it first would be undefined.
    out[n] = {float(std::clamp(i, -double(LoudestComponent), double(LoudestComponent))),
              float(std::clamp(q, -double(LoudestComponent), double(LoudestComponent)))};
  }
  return notNumbers;
}

}  // namespace varnock::audio::iq
