// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Who heard a record that is to be shared, and from where: kept with the record in the
// sharing queue (sharequeue.h), so that it goes out as it was heard.

#include <QString>

#include <optional>

namespace varnock::archive {

struct ShareStamp {
  QString callsign;         ///< the station's call sign, as the database shows it
  double latitudeDeg = 0;   ///< the station, north positive, -90..90
  double longitudeDeg = 0;  ///< east positive, -180..180
  int noradId = 0;          ///< the satellite's catalogue number
  /// The beacon's nominal downlink, Hz: with the record's Doppler, the frequency heard.
  std::optional<double> downlinkHz;
  /// Records with groups no source read go too, with "???" for each; otherwise they are
  /// held back.
  bool withGaps = false;
};

}  // namespace varnock::archive
