// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/orbitsource.h"

#include "orbit/elementfile.h"

namespace varnock::cli {

// Goes from station to element set to model to tracker and stops at the first step that fails. The
// station is checked first, so without one no file is read.
std::optional<orbit::StationOrbit> LoadOrbit(const OrbitOptions &options, QString &problem) {
  if (!options.station) {
    problem = QStringLiteral("--station is needed: a locator (JO22nc) or latitude,longitude");
    return std::nullopt;
  }
  const QString path =
      options.elementFile.isEmpty() ? orbit::FetchedElementsPath() : options.elementFile;
  const std::optional<orbit::ElementSet> set =
      orbit::ReadElementFile(path, options.catalogueNumber, problem);
  if (!set) {
    // Only the default path gets the hint about --tle; for a file the user named, the reader's own
    // reason stands.
    if (options.elementFile.isEmpty()) {
      problem = QStringLiteral("--tle FILE is needed: no element sets were fetched yet (%1)")
                    .arg(problem);
    }
    return std::nullopt;
  }
  const std::optional<orbit::Sgp4> model = orbit::Sgp4::FromElements(*set, problem);
  // FromElements was handed `problem`, so its reason goes to the caller unchanged.
  if (!model) return std::nullopt;
  return orbit::StationOrbit{*set, orbit::Tracker(*model, *options.station), options.beaconHz};
}

}  // namespace varnock::cli
