// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The passes window: the next pass (when, how high, a countdown to it or to its end) and
// a table of the passes of the coming two days, from the shared orbit (app/shared/
// orbitstate.h). The table is worked out again when the orbit changes and when a pass
// ends; the countdown each second.

#include "orbit/passes.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

namespace varnock {

class OrbitState;

/// "1 h 12 min 5 s", "8 min 20 s", "45 s": a span for a person, whole seconds.
QString SpanText(double seconds);

class PassesWindow : public QWidget {
  Q_OBJECT

 public:
  PassesWindow(OrbitState *orbit, QWidget *parent = nullptr);

  /// Works the passes out again from `utc` on; the window runs on the clock, tests and
  /// screenshots may set it.
  void showPassesFrom(orbit::UtcSeconds utc);

 private:
  void createControls();
  void layOutControls();
  void tick();
  void showNextPass(orbit::UtcSeconds now);

  OrbitState *m_orbit;
  QLabel *m_nextPassLabel = nullptr;
  QLabel *m_noticeLabel = nullptr;
  QTableWidget *m_passTable = nullptr;
  QPushButton *m_settingsButton = nullptr;
  QPushButton *m_closeButton = nullptr;
  QTimer *m_clock = nullptr;
  QList<orbit::Pass> m_passes;
  std::optional<orbit::UtcSeconds> m_fixedNow;  ///< set by showPassesFrom
  orbit::UtcSeconds m_shownFrom = 0;
};

}  // namespace varnock
