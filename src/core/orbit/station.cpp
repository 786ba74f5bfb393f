// SPDX-License-Identifier: GPL-3.0-or-later
#include "orbit/station.h"

#include <QRegularExpression>

#include <cmath>

namespace varnock::orbit {

namespace {

/// One pair of a locator's characters: how many units it counts east and north, and the
/// size of its unit in degrees.
struct LocatorPair {
  char16_t first;  ///< 'A' for letters, '0' for digits
  int count;       ///< letters or digits it may take
  double lonUnitDeg;
  double latUnitDeg;
};

// Field (18 letters, 20 x 10 degrees), square (10 digits), subsquare (24 letters of
// 5' x 2.5'), extended square (10 digits).
constexpr LocatorPair Pairs[] = {
    {u'A', 18, 20.0, 10.0},
    {u'0', 10, 2.0, 1.0},
    {u'A', 24, 2.0 / 24.0, 1.0 / 24.0},
    {u'0', 10, 2.0 / 240.0, 1.0 / 240.0},
};

std::optional<int> pairIndex(QChar c, const LocatorPair &pair) {
  // Upper-casing lets "JO22nc" and "JO22NC" give the same place: 'n' becomes 'N', index 13.
  // Characters before the pair's first one give a negative index and are refused below.
  const int index = c.toUpper().unicode() - pair.first;
  if (index < 0 || index >= pair.count) return std::nullopt;
  return index;
}

}  // namespace

// Adds up the south-west corner pair by pair, then moves to the centre of the last square. For
// "JO22", J and O give 0 and 50 degrees, the digits add 4 and 2, and half a square makes it 5
// east, 52.5 north.
std::optional<Station> StationFromLocator(QStringView locator) {
  // These lengths keep the reads in pairs, the index within the four entries of Pairs, and `last`
  // set by the time it is used.
  if (locator.size() != 4 && locator.size() != 6 && locator.size() != 8) return std::nullopt;
  double lon = -180.0;
  double lat = -90.0;
  const LocatorPair *last = nullptr;
  for (qsizetype at = 0; at < locator.size(); at += 2) {
    const LocatorPair &pair = Pairs[at / 2];
    const std::optional<int> east = pairIndex(locator.at(at), pair);
    const std::optional<int> north = pairIndex(locator.at(at + 1), pair);
    if (!east || !north) return std::nullopt;
    lon += *east * pair.lonUnitDeg;
    lat += *north * pair.latUnitDeg;
    last = &pair;
  }
  return Station{lat + last->latUnitDeg / 2.0, lon + last->lonUnitDeg / 2.0, 0.0};
}

std::optional<Station> ParseStation(QStringView text, QString &problem) {
  const QStringView trimmed = text.trimmed();
  // Trying the locator first can't mistake coordinates for one: a locator starts with a letter,
  // coordinates with a digit or a sign.
  if (const auto station = StationFromLocator(trimmed)) return station;
  static const QRegularExpression Degrees(
      QStringLiteral("^([+-]?\\d+(?:\\.\\d+)?)\\s*,\\s*([+-]?\\d+(?:\\.\\d+)?)(?:\\s*,\\s*([+-]?"
                     "\\d+(?:\\.\\d+)?))?$"));
  const QRegularExpressionMatch match = Degrees.match(trimmed.toString());
  if (!match.hasMatch()) {
    problem = QStringLiteral(
                  "'%1' is neither a locator of 4, 6 or 8 characters (JO22nc) nor "
                  "latitude,longitude[,height in m] (48.137,11.575,520)")
                  .arg(trimmed);
    return std::nullopt;
  }
  Station station;
  station.latitudeDeg = match.captured(1).toDouble();
  station.longitudeDeg = match.captured(2).toDouble();
  // Without a third number the height keeps its default of 0 m.
  if (match.hasCaptured(3)) station.heightM = match.captured(3).toDouble();
  // The pattern checks only the form, so "91,10" gets this far and is refused here. Both limits
  // themselves are accepted.
  if (std::abs(station.latitudeDeg) > 90.0 || std::abs(station.longitudeDeg) > 180.0) {
    problem = QStringLiteral("latitude is -90..90 and longitude -180..180 degrees, not '%1'")
                  .arg(trimmed);
    return std::nullopt;
  }
  if (station.heightM < -500.0 || station.heightM > 10000.0) {
    problem = QStringLiteral("a station's height is -500..10000 m, not %1").arg(station.heightM);
    return std::nullopt;
  }
  return station;
}

// The sign becomes a letter, so -5.125 degrees of longitude reads "5.1250° W"; zero counts as
// north and east.
QString StationText(const Station &station) {
  return QStringLiteral("%1\u00b0 %2, %3\u00b0 %4, %5 m")
      .arg(std::abs(station.latitudeDeg), 0, 'f', 4)
      .arg(QChar(station.latitudeDeg < 0 ? u'S' : u'N'))
      .arg(std::abs(station.longitudeDeg), 0, 'f', 4)
      .arg(QChar(station.longitudeDeg < 0 ? u'W' : u'E'))
      .arg(station.heightM, 0, 'f', 0);
}

}  // namespace varnock::orbit
