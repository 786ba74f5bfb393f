// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/orbitoptions.h"

#include "cli/instants.h"
#include "orbitsettings.h"

namespace varnock::cli {

namespace {
/// Beyond a few weeks an element set says little; a year covers any plan.
constexpr double MostDays = 366;
}  // namespace

// Nothing returns early after `fail`, so the checks rest on `fail` not returning: a callback that
// did return would let the rejected value travel on in `options`.
OrbitOptions OrbitOptionsFrom(const QCommandLineParser &parser, const OrbitCommandLine &given,
                              const std::function<void(const QString &)> &fail) {
  OrbitOptions options;
  options.elementFile = parser.value(given.tle);
  bool ok = false;
  options.catalogueNumber = parser.value(given.catalogue).toInt(&ok);
  if (!ok || options.catalogueNumber < 1 || options.catalogueNumber > 339999) {
    fail(QStringLiteral("--catalogue takes a catalogue number, 1..339999"));
  }
  const double megahertz = parser.value(given.frequency).toDouble(&ok);
  if (!ok || !(megahertz > 0 && megahertz < 1e6)) {
    fail(QStringLiteral("--frequency takes the downlink in MHz, such as 435.790"));
  }
  // MHz to Hz: the default 435.790 becomes 435790000.
  options.beaconHz = megahertz * 1e6;
  // A missing station is no error at this point; LoadOrbit refuses it later, when an orbit is
  // really needed.
  if (parser.isSet(given.station)) {
    QString problem;
    options.station = orbit::ParseStation(parser.value(given.station), problem);
    if (!options.station) fail(QStringLiteral("--station: %1").arg(problem));
  }
  return options;
}

// The catalogue number and frequency don't count: they only refine an orbit. isSet ignores default
// values, so only options really typed turn this on.
bool WantsOrbit(const QCommandLineParser &parser, const OrbitCommandLine &given) {
  return parser.isSet(given.station) || parser.isSet(given.tle);
}

std::optional<orbit::StationOrbit> OrbitFromSettings(QString &problem) {
  const OrbitSettings settings = OrbitSettings::Load();
  // `problem` stays untouched here, so a caller that passed it in empty can tell "no station set"
  // from a failure, which fills it.
  if (settings.station.isEmpty()) return std::nullopt;
  OrbitOptions options;
  options.elementFile = settings.elementFile;
  options.catalogueNumber = settings.catalogueNumber;
  options.beaconHz = settings.beaconMHz * 1e6;
  options.station = orbit::ParseStation(settings.station, problem);
  if (!options.station) {
    problem = QStringLiteral("the station in the settings: %1").arg(problem);
    return std::nullopt;
  }
  return LoadOrbit(options, problem);
}

PassesOptions PassesOptionsFrom(const QCommandLineParser &parser, const OrbitCommandLine &given,
                                const std::function<void(const QString &)> &fail) {
  PassesOptions options;
  options.orbit = OrbitOptionsFrom(parser, given, fail);
  options.from = QDateTime::currentDateTimeUtc();
  if (parser.isSet(given.from)) {
    const std::optional<QDateTime> from = InstantFrom(parser.value(given.from));
    if (from) {
      options.from = *from;
    } else {
      fail(QStringLiteral("--from takes a date and time with its zone, such as "
                          "2014-10-17T20:14:00Z, not '%1'")
               .arg(parser.value(given.from)));
    }
  }
  bool ok = false;
  options.days = parser.value(given.days).toDouble(&ok);
  // The upper bound is included and zero is not; fractions pass, so 0.5 asks for half a day.
  if (!ok || !(options.days > 0 && options.days <= MostDays)) {
    fail(QStringLiteral("--days takes a number of days, more than 0 and up to %1").arg(MostDays));
  }
  return options;
}

}  // namespace varnock::cli
