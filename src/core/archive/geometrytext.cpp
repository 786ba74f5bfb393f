// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/geometrytext.h"

#include <array>
#include <cmath>

namespace varnock::archive {

namespace {

/// Angles and range to a tenth, the Doppler to the hertz.
constexpr std::array<int, 4> Decimals = {1, 1, 1, 0};

// Sets the order that the decimals, the field names and the sentence parts all follow by index. A
// change here must be made in each of them.
std::array<std::optional<double>, 4> valuesOf(const Geometry &geometry) {
  return {geometry.azimuthDeg, geometry.elevationDeg, geometry.rangeKm, geometry.dopplerHz};
}

/// Rounded, and never -0: a Doppler of -0.3 Hz is 0 Hz.
std::optional<double> rounded(std::optional<double> value, int decimals) {
  if (!value) return std::nullopt;
  const double scale = std::pow(10.0, decimals);
  // Scales, rounds and scales back: 12.34 to one decimal becomes 123.4, then 123, then 12.3.
  // Adding 0.0 turns a negative zero into a plain one.
  return std::round(*value * scale) / scale + 0.0;
}

}  // namespace

const QStringList &GeometryFields() {
  static const QStringList Fields = {QStringLiteral("azimuth"), QStringLiteral("elevation"),
                                     QStringLiteral("range_km"), QStringLiteral("doppler_hz")};
  return Fields;
}

QList<std::optional<double>> RoundedGeometry(const Geometry &geometry) {
  const std::array<std::optional<double>, 4> values = valuesOf(geometry);
  QList<std::optional<double>> result;
  for (std::size_t i = 0; i < values.size(); ++i) result << rounded(values[i], Decimals[i]);
  return result;
}

QStringList GeometryCells(const Geometry &geometry) {
  const QList<std::optional<double>> values = RoundedGeometry(geometry);
  QStringList cells;
  for (std::size_t i = 0; i < Decimals.size(); ++i) {
    const std::optional<double> value = values[qsizetype(i)];
    // An unknown value gives an empty cell rather than being left out, so the cells stay in line
    // with GeometryFields().
    cells << (value ? QString::number(*value, 'f', Decimals[i]) : QString());
  }
  return cells;
}

// Joins the known values into one phrase and leaves out the rest; with none known the text is
// empty. The cells use a point, which is exchanged here for the reader's separator.
QString GeometryText(const Geometry &geometry, QChar decimalSeparator) {
  const QStringList cells = GeometryCells(geometry);
  const std::array<QString, 4> forms = {
      QStringLiteral("azimuth %1°"), QStringLiteral("elevation %1°"), QStringLiteral("%1 km away"),
      QStringLiteral("Doppler %1 Hz")};
  QStringList parts;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    QString text = cells[qsizetype(i)];
    if (text.isEmpty()) continue;
    text.replace(u'.', decimalSeparator);
    // The Doppler's sign says whether the satellite comes or goes.
    if (i + 1 == forms.size() && !text.startsWith(u'-') && text != u"0") text.prepend(u'+');
    parts << forms[i].arg(text);
  }
  return parts.join(QStringLiteral(", "));
}

}  // namespace varnock::archive
