// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shared/orbitstate.h"

#include "net/elementfetcher.h"
#include "orbit/elementfile.h"

#include <QDateTime>
#include <QTimer>

namespace varnock {

namespace {
/// Element sets are published a few times a day at most.
constexpr int RefetchMs = 6 * 3600 * 1000;
}  // namespace

// No settings are read here, so there is no tracker until reload() has been called. The fetcher
// and the timer are children of this object and go with it.
OrbitState::OrbitState(QObject *parent)
    : QObject(parent), m_fetcher(new net::ElementFetcher(this)) {
  connect(m_fetcher, &net::ElementFetcher::fetched, this, &OrbitState::fetched);
  auto *refetch = new QTimer(this);
  refetch->setInterval(RefetchMs);
  connect(refetch, &QTimer::timeout, this, [this] {
    // Looked up at each tick, so changed settings count without restarting the timer. A chosen
    // file takes precedence over an address, and nothing is fetched while one is set.
    if (m_settings.elementFile.isEmpty() && !m_settings.elementAddress.isEmpty()) {
      m_fetcher->fetch(QUrl(m_settings.elementAddress), m_settings.catalogueNumber);
    }
  });
  refetch->start();
}

void OrbitState::reload() {
  m_settings = OrbitSettings::Load();
  // An earlier failure may concern an address no longer in use.
  m_fetchProblem.clear();
  QString problem;
  std::optional<orbit::ElementSet> set;
  if (!m_settings.elementFile.isEmpty()) {
    set = orbit::ReadElementFile(m_settings.elementFile, m_settings.catalogueNumber, problem);
  } else {
    // The kept copy first, so that the orbit is known at once and without a network.
    set = orbit::ReadElementFile(orbit::FetchedElementsPath(), m_settings.catalogueNumber, problem);
    if (!set) problem = QStringLiteral("no element sets yet: choose a file or an address");
    if (!m_settings.elementAddress.isEmpty()) {
      m_fetcher->fetch(QUrl(m_settings.elementAddress), m_settings.catalogueNumber);
    }
  }
  useElements(set, problem);
}

// Settles which single problem is told: a missing station first, then one that cannot be parsed,
// then the caller's `problem` when there is no set, and last a set the model refuses. With neither
// station nor set, the user is asked for the station.
void OrbitState::useElements(const std::optional<orbit::ElementSet> &set, const QString &problem) {
  m_set = set;
  // Dropped before anything is tried, so no failure below leaves a tracker made from the previous
  // set or station.
  m_tracker.reset();
  m_problem = problem;
  QString stationProblem;
  const std::optional<orbit::Station> station =
      m_settings.station.isEmpty() ? std::nullopt
                                   : orbit::ParseStation(m_settings.station, stationProblem);
  if (m_settings.station.isEmpty()) {
    m_problem = QStringLiteral("no station yet: give its locator or latitude and longitude");
  } else if (!station) {
    m_problem = stationProblem;
  } else if (m_set) {
    QString modelProblem;
    if (const auto model = orbit::Sgp4::FromElements(*m_set, modelProblem)) {
      m_tracker.emplace(*model, *station);
      m_problem.clear();
    } else {
      m_problem = modelProblem;
    }
  }
  Q_EMIT changed();
}

void OrbitState::fetched(const net::FetchOutcome &outcome) {
  // A failed fetch keeps the set in use, and says why it may be old.
  m_fetchProblem = outcome.problem;
  if (outcome.set) {
    useElements(outcome.set, {});
  } else {
    // The tracker is unchanged, but notice() may now read differently.
    Q_EMIT changed();
  }
}

std::optional<orbit::StationOrbit> OrbitState::stationOrbit() const {
  if (!m_tracker || !m_set) return std::nullopt;
  // The downlink goes in as Hz: 437.5 MHz becomes 437500000.
  return orbit::StationOrbit{*m_set, *m_tracker, beaconHz()};
}

QString OrbitState::notice() const {
  if (!m_tracker) return m_problem;
  QStringList notes;
  const QString age =
      orbit::ElementSetAgeWarning(*m_set, orbit::UtcSecondsFrom(QDateTime::currentDateTimeUtc()));
  // A tracker is made only from a set in m_set, and useElements() replaces both together, so m_set
  // can be dereferenced here.
  if (!age.isEmpty()) notes << age;
  if (!m_fetchProblem.isEmpty()) notes << m_fetchProblem;
  return notes.join(QStringLiteral("; "));
}

}  // namespace varnock
