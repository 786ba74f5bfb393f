// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The command line's orbit options: where the element set and the station come from, and
// --passes with its span.

#include "cli/orbitsource.h"
#include "cli/passesrun.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>

#include <functional>
#include <optional>

namespace varnock::cli {

struct OrbitCommandLine {
  const QCommandLineOption passes{
      QStringLiteral("passes"),
      QStringLiteral("List the passes over --station instead of reading inputs: AOS, highest "
                     "point (TCA) and LOS in UTC, the highest elevation and the azimuths at "
                     "AOS and LOS.")};
  const QCommandLineOption from{
      QStringLiteral("from"),
      QStringLiteral("Passes (--passes) or records (--history) from this time, ISO 8601 with "
                     "its zone; passes by default from now."),
      QStringLiteral("TIME")};
  const QCommandLineOption days{QStringLiteral("days"),
                                QStringLiteral("Passes over this many days (default 2)."),
                                QStringLiteral("N"), QStringLiteral("2")};
  const QCommandLineOption station{
      QStringLiteral("station"),
      QStringLiteral("The station: a Maidenhead locator (JO22nc) or latitude,longitude in "
                     "degrees, north and east positive, with an optional height in metres "
                     "(48.137,11.575,520). With it, records heard at a known UTC get the "
                     "satellite's azimuth, elevation, range and Doppler in csv and json."),
      QStringLiteral("PLACE")};
  const QCommandLineOption tle{
      QStringLiteral("tle"),
      QStringLiteral("Element sets (two- or three-line) to take the satellite's orbit from; "
                     "without it, the sets the window fetched last."),
      QStringLiteral("FILE")};
  const QCommandLineOption catalogue{
      QStringLiteral("catalogue"),
      QStringLiteral("The satellite's catalogue (NORAD) number in the element sets (default "
                     "%1, XW-1).")
          .arg(orbit::Xw1CatalogueNumber),
      QStringLiteral("N"), QString::number(orbit::Xw1CatalogueNumber)};
  const QCommandLineOption frequency{
      QStringLiteral("frequency"),
      QStringLiteral("The beacon's downlink for the Doppler, MHz (default 435.790)."),
      QStringLiteral("MHZ"), QStringLiteral("435.790")};

  QList<QCommandLineOption> all() const {
    return {passes, from, days, station, tle, catalogue, frequency};
  }
};

/// The orbit options given; `fail` reports a usage error and does not return.
OrbitOptions OrbitOptionsFrom(const QCommandLineParser &parser, const OrbitCommandLine &given,
                              const std::function<void(const QString &)> &fail);

/// Whether the orbit is wanted for records: a station or element sets were named.
bool WantsOrbit(const QCommandLineParser &parser, const OrbitCommandLine &given);

/// The orbit of the window's "Station and orbit" settings: their station, their file or
/// the kept copy of the last fetched sets, their catalogue number and downlink. Nothing
/// where no station is set, or, with the reason in `problem`, where none can be made.
std::optional<orbit::StationOrbit> OrbitFromSettings(QString &problem);

/// The --passes run as given; `fail` as above.
PassesOptions PassesOptionsFrom(const QCommandLineParser &parser, const OrbitCommandLine &given,
                                const std::function<void(const QString &)> &fail);

}  // namespace varnock::cli
