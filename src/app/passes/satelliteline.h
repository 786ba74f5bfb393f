// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One line for the receiver window: where the satellite is and its Doppler while it is
// up, else when it rises next. Refreshed each second from the shared orbit.

#include "orbit/passes.h"
#include "orbit/utctime.h"

#include <QLabel>

#include <optional>

class QTimer;

namespace varnock {

class OrbitState;

class SatelliteLine : public QLabel {
  Q_OBJECT

 public:
  SatelliteLine(OrbitState *orbit, QWidget *parent = nullptr);

  /// Shows the line for `utc`; the clock's time when not set.
  void showAt(std::optional<orbit::UtcSeconds> utc);

 private:
  void refresh();

  OrbitState *m_orbit;
  QTimer *m_clock = nullptr;
  std::optional<orbit::UtcSeconds> m_fixedNow;
  std::optional<orbit::Pass> m_next;  ///< the next pass found, until it rises
};

}  // namespace varnock
