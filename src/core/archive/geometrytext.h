// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the satellite was at a record, as every output writes it: the same names and the
// same digits in csv, json and the history's text, and the same words in the window.

#include "archive/archiverecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace varnock::archive {

/// The names csv and json give it, in their order: "azimuth", "elevation", "range_km",
/// "doppler_hz".
const QStringList &GeometryFields();
/// The values in that order, rounded as csv and json write them: angles and range to a
/// tenth, the Doppler to the hertz, finer than an element set knows. Never -0.
QList<std::optional<double>> RoundedGeometry(const Geometry &geometry);
/// The values in that order as csv cells: "123.4", "23.4", "1450.2", "-2100"; empty for
/// one not known.
QStringList GeometryCells(const Geometry &geometry);
/// For a person: "azimuth 123.4°, elevation 23.4°, 1450.2 km away, Doppler +2100 Hz",
/// to the same digits, each part only where it is known.
QString GeometryText(const Geometry &geometry, QChar decimalSeparator);

}  // namespace varnock::archive
