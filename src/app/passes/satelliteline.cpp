// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/passes/satelliteline.h"

#include "app/passes/passeswindow.h"
#include "app/shared/orbitstate.h"
#include "orbit/passes.h"

#include <QDateTime>
#include <QTimer>

namespace varnock {

// Keeps a label current with the satellite's direction and Doppler shift while it is above the
// horizon, and with its next rise otherwise. A one-second timer, a change of the orbit and
// showAt() all lead to refresh(), which rewrites the text. The next pass is kept in m_next between
// refreshes, so it need not be searched for each second.
SatelliteLine::SatelliteLine(OrbitState *orbit, QWidget *parent) : QLabel(parent), m_orbit(orbit) {
  setObjectName(QStringLiteral("SatelliteLine"));
  setAccessibleName(QStringLiteral("Satellite"));
  setTextFormat(Qt::PlainText);
  m_clock = new QTimer(this);
  m_clock->setInterval(1000);
  connect(m_clock, &QTimer::timeout, this, &SatelliteLine::refresh);
  connect(m_orbit, &OrbitState::changed, this, [this] {
    // The kept pass was worked out from the former orbit, so it goes before the refresh.
    m_next.reset();
    refresh();
  });
  m_clock->start();
  refresh();
}

// An empty value hands the line back to the clock.
void SatelliteLine::showAt(std::optional<orbit::UtcSeconds> utc) {
  m_fixedNow = utc;
  refresh();
}

void SatelliteLine::refresh() {
  const auto &tracker = m_orbit->tracker();
  if (!tracker) {
    setText(QStringLiteral("Satellite: no orbit (File > Passes… > Station and orbit)"));
    return;
  }
  const orbit::UtcSeconds now =
      m_fixedNow ? *m_fixedNow : orbit::UtcSecondsFrom(QDateTime::currentDateTimeUtc());
  const std::optional<orbit::LookAngles> look = tracker->look(now);
  if (!look) {
    setText(QStringLiteral("Satellite: the orbit gives no position now"));
    return;
  }
  if (look->elevationDeg > 0) {
    const double doppler = orbit::DopplerShiftHz(m_orbit->beaconHz(), look->rangeRateKmPerS);
    // asprintf supplies the sign that arg() would leave off when positive: 2345 Hz shows as
    // "+2.345 kHz".
    setText(QStringLiteral("Satellite up: azimuth %1\u00b0, elevation %2\u00b0, Doppler %3 kHz")
                .arg(look->azimuthDeg, 0, 'f', 1)
                .arg(look->elevationDeg, 0, 'f', 1)
                .arg(QString::asprintf("%+.3f", doppler / 1000.0)));
    return;
  }
  // The next pass holds until it rises, or until the orbit changes.
  if (!m_next || now >= m_next->aos || now < m_next->aos - orbit::SecondsPerDay) {
    // The day limit matters when showAt() sets the time far back. If nothing is found m_next stays
    // empty, and the search runs again at the next refresh.
    m_next = orbit::NextPass(*tracker, now);
  }
  setText(m_next ? QStringLiteral("Satellite below the horizon: rises in %1, up to %2\u00b0")
                       .arg(SpanText(m_next->aos - now))
                       .arg(m_next->maxElevationDeg, 0, 'f', 1)
                 : QStringLiteral("Satellite below the horizon: no pass within a day"));
}

}  // namespace varnock
