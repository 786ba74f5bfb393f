// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The station's place: a Maidenhead locator as radio amateurs give it, or latitude and
// longitude in degrees with an optional height, all on WGS-84.

#include <QString>
#include <QStringView>

#include <optional>

namespace varnock::orbit {

struct Station {
  double latitudeDeg = 0;   ///< geodetic, north positive, -90..90
  double longitudeDeg = 0;  ///< east positive, -180..180
  double heightM = 0;       ///< above the ellipsoid
};

/// A station from "JO22nc" (a locator of 4, 6 or 8 characters: the centre of its smallest
/// square) or "48.137,11.575" with an optional ",520" height in metres. Nothing, with the
/// reason in `problem`, for anything else.
std::optional<Station> ParseStation(QStringView text, QString &problem);

/// The centre of a 4-, 6- or 8-character locator; nothing for anything else.
std::optional<Station> StationFromLocator(QStringView locator);

/// The place for a person: "52.1042° N, 5.1250° E, 0 m".
QString StationText(const Station &station);

}  // namespace varnock::orbit
