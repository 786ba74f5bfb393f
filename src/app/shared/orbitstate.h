// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The orbit the windows share: the station and element sets the user chose (remembered
// with QSettings), made into a tracker. Sets come from a file, or from an address, fetched
// when the settings are applied and at most every few hours after; the copy kept of the
// last good answer serves while the network does not.

#include "orbit/elementset.h"
#include "orbit/stationorbit.h"
#include "orbit/tracker.h"
#include "orbitsettings.h"

#include <QObject>
#include <QString>

#include <optional>

namespace varnock {

namespace net {
class ElementFetcher;
struct FetchOutcome;
}  // namespace net

class OrbitState : public QObject {
  Q_OBJECT

 public:
  explicit OrbitState(QObject *parent = nullptr);

  /// Reads the settings again, and fetches from the address if that is where sets come
  /// from; `changed` follows each time what is known changes.
  void reload();

  const std::optional<orbit::Tracker> &tracker() const { return m_tracker; }
  const std::optional<orbit::ElementSet> &elementSet() const { return m_set; }
  double beaconHz() const { return m_settings.beaconMHz * 1e6; }
  /// The set, the tracker and the downlink together, for records stored now; none
  /// without a tracker.
  std::optional<orbit::StationOrbit> stationOrbit() const;
  /// Why there is no tracker, or what to beware of (an old set, a failed fetch); empty
  /// when all is well.
  QString notice() const;

 Q_SIGNALS:
  void changed();

 private:
  void useElements(const std::optional<orbit::ElementSet> &set, const QString &problem);
  void fetched(const net::FetchOutcome &outcome);

  OrbitSettings m_settings;
  net::ElementFetcher *m_fetcher = nullptr;
  std::optional<orbit::ElementSet> m_set;
  std::optional<orbit::Tracker> m_tracker;
  QString m_problem;
  QString m_fetchProblem;
};

}  // namespace varnock
