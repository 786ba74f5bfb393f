// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shared/sharer.h"

#include "app/shared/archivekeeper.h"
#include "app/shared/orbitstate.h"
#include "archive/sharequeue.h"
#include "orbit/station.h"

namespace varnock {

namespace {

/// A few records stored in a row go in one pass.
constexpr int SoonMs = 2000;

// Rounds up to whole minutes: 30'000 ms gives 89'999 / 60'000 = 1, "a minute", and 120'000 ms
// gives 179'999 / 60'000 = 2, "2 minutes".
QString minutesText(int ms) {
  const int minutes = (ms + 59'999) / 60'000;
  return minutes <= 1 ? QStringLiteral("a minute") : QStringLiteral("%1 minutes").arg(minutes);
}

}  // namespace

Sharer::Sharer(ArchiveKeeper *keeper, QObject *parent)
    : QObject(parent),
      m_keeper(keeper),
      m_settings(sharing::ShareSettings::Load()),
      m_tokens(new net::TokenStore(this)),
      m_sender(new net::ShareSender(this)) {
  // Single shot, and sendSoon() leaves it alone while it runs: records stored during the wait join
  // the same pass and do not push it back.
  m_soon.setSingleShot(true);
  m_soon.setInterval(SoonMs);
  connect(&m_soon, &QTimer::timeout, this, &Sharer::startPass);
  m_retry.setSingleShot(true);
  connect(&m_retry, &QTimer::timeout, this, &Sharer::startPass);
  connect(m_sender, &net::ShareSender::recordDone, this, &Sharer::changed);
  connect(m_sender, &net::ShareSender::finished, this, &Sharer::passEnded);
  connect(m_keeper, &ArchiveKeeper::stored, this, &Sharer::sendSoon);
  // A missing token becomes an empty string, and the pass is started with that. m_tokenRead ends
  // up false only when there is no token, a place other than None is named and a note came with
  // it; startPass() then refuses to run.
  connect(m_tokens, &net::TokenStore::readDone, this, [this](const net::TokenFound &found) {
    m_token = found.token.value_or(QString());
    m_hasToken = found.token.has_value();
    m_tokenNote = found.note;
    // A keyring that would not give the token it holds: nothing goes without it.
    m_tokenRead = found.token || found.place != net::TokenPlace::None || found.note.isEmpty();
    // Asks for a pass again: one that came due before this answer was turned away in startPass().
    apply();
  });
  connect(m_tokens, &net::TokenStore::writeDone, this, [this](const net::TokenKept &kept) {
    m_tokenNote = kept.note;
    Q_EMIT tokenChanged(kept.note);
    m_tokens->read();  // the one kept now is the one sent
  });
  // The store is read again whether or not forgetting worked, so that m_hasToken and m_tokenNote
  // come from what it still holds.
  connect(m_tokens, &net::TokenStore::forgetDone, this, [this](const QString &problem) {
    Q_EMIT tokenChanged(problem.isEmpty()
                            ? QStringLiteral("The API token is forgotten.")
                            : QStringLiteral("The API token may still be kept: ") + problem + u'.');
    m_tokens->read();
  });
  // The stamp is set before the token is known, so that records stored meanwhile can already be
  // queued. The connections above come first, so that no answer to read() is missed.
  apply();
  m_tokens->read();
}

void Sharer::setSettings(const sharing::ShareSettings &settings) {
  settings.save();
  m_settings = settings;
  // New settings may have mended what kept records waiting, so the pause starts from its shortest
  // again.
  m_pauseMs = FirstPauseMs;
  apply();
}

void Sharer::stationChanged() { apply(); }

void Sharer::setToken(const QString &token) { m_tokens->write(token); }

void Sharer::forgetToken() { m_tokens->forget(); }

// Works out from the settings whether sharing can go on. The first condition that fails gives the
// reason, and only the last branch makes a stamp, so m_whyNot is empty exactly when there is one.
// The orbit settings are loaded anew on each call, which is how stationChanged() picks up a
// change.
void Sharer::apply() {
  const OrbitSettings orbit = OrbitSettings::Load();
  QString problem;
  std::optional<archive::ShareStamp> stamp;
  const std::optional<QString> callsign = sharing::CallsignFrom(m_settings.callsign, problem);
  const std::optional<orbit::Station> station =
      orbit.station.isEmpty() ? std::nullopt : orbit::ParseStation(orbit.station, problem);
  if (!m_settings.enabled) {
    m_whyNot = QStringLiteral("Sharing is off: nothing leaves this machine.");
  } else if (!callsign) {
    m_whyNot = QStringLiteral("Sharing waits for a call sign (Settings, Sharing).");
  } else if (!station) {
    m_whyNot =
        QStringLiteral("Sharing waits for the station's place (Settings, Station and orbit).");
  } else if (const auto why = sharing::WhyNotShareAddress(m_settings.address)) {
    m_whyNot = QStringLiteral("Sharing waits for an address: %1.").arg(*why);
  } else {
    m_whyNot.clear();
    stamp = archive::ShareStamp{*callsign,
                                station->latitudeDeg,
                                station->longitudeDeg,
                                orbit.catalogueNumber,
                                orbit.beaconMHz * 1e6,
                                m_settings.withGaps};
  }
  m_keeper->setSharing(stamp);
  if (!stamp) {
    // Without a stamp a running pass and the next try both end. m_soon may still fire, but
    // startPass() looks for the stamp itself.
    m_sender->stop();
    m_retry.stop();
  }
  Q_EMIT changed();
  sendSoon();
}

void Sharer::sendSoon() {
  if (m_keeper->sharing() && !m_sender->running() && !m_soon.isActive()) m_soon.start();
}

void Sharer::sendRefusedAgain() {
  if (archive::Archive *archive = m_keeper->archiveForSharing()) {
    archive::ShareQueue(*archive, {}).sendRefusedAgain();
  }
  // The user's word counts as a fresh start: the pause drops back to 30 s however far it had
  // grown.
  m_pauseMs = FirstPauseMs;
  Q_EMIT changed();
  sendSoon();
}

// Both timers end here, possibly long after they were started, so every condition is checked
// again.
void Sharer::startPass() {
  const std::optional<archive::ShareStamp> &stamp = m_keeper->sharing();
  if (!stamp || !m_tokenRead || m_sender->running()) return;
  // This pass replaces the planned try; passEnded() sets a new one if records still wait.
  m_retry.stop();
  // The archive is read whole off the window's thread first, where the window stores.
  if (m_keeper->storesHeard() && !m_keeper->wholeFileChecked()) {
    m_keeper->checkSoon();
    // Looks again every 2 s until the check is done.
    m_soon.start();
    return;
  }
  archive::Archive *archive = m_keeper->archiveForSharing();
  if (!archive) return;  // the keeper says why
  // Held back under a setting since changed: records with gaps may go now.
  archive::ShareQueue(*archive, {}).releaseHeld(stamp->withGaps);
  // The sender gets a way to ask for the archive, not the pointer held above, so each call takes
  // what the keeper has at that moment.
  ArchiveKeeper *keeper = m_keeper;
  m_sender->start([keeper] { return keeper->archiveForSharing(); }, QUrl(m_settings.address),
                  m_token);
}

void Sharer::passEnded(const net::SharePass &pass) {
  QStringList parts;
  if (pass.sent > 0) parts << QStringLiteral("%1 sent just now").arg(pass.sent);
  if (pass.refused > 0) parts << QStringLiteral("%1 refused").arg(pass.refused);
  // Must come before the pause is used below: a pass that sent anything is followed by a try after
  // 30 s, even if it left records waiting.
  if (pass.sent > 0) m_pauseMs = FirstPauseMs;
  if (pass.waiting > 0) {
    parts << QStringLiteral("%1 waiting: %2").arg(pass.waiting).arg(pass.stoppedBecause);
    m_retry.start(m_pauseMs);
    parts << QStringLiteral("next try in %1").arg(minutesText(m_pauseMs));
    // Doubled after use, so the pauses run 30, 60, 120, 240, 480 and 960 s; the next would be 1920
    // s and is cut to 1800 s.
    m_pauseMs = std::min(m_pauseMs * 2, LongestPauseMs);
  }
  m_status = parts.join(QStringLiteral("; "));
  if (!m_status.isEmpty()) m_status = m_status.left(1).toUpper() + m_status.mid(1) + u'.';
  Q_EMIT changed();
  if (!pass.refusals.isEmpty() && !m_refusalsSaid) {
    // Set before the signal, so that a slot that lets another pass end meanwhile does not cause a
    // second notice.
    m_refusalsSaid = true;
    Q_EMIT refused(pass.refusals);
  }
}

}  // namespace varnock
