// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's side of sharing: what the user set (Settings > Sharing) made into the stamp
// every record stored is queued with, and passes through the queue while the window runs.
//
//   settings + station ──► stamp ──► ArchiveKeeper (each record stored is queued)
//   a record stored, a recording read, the settings applied ──► a pass (ShareSender)
//   records left waiting ──► the next pass after a pause that grows, 30 s to 30 min
//
// Nothing leaves the machine until sharing is on and a call sign and the station's place
// are set. Closing the window leaves what waits in the archive for the next run.

#include "net/sharesender.h"
#include "net/tokenstore.h"
#include "sharing/sharesettings.h"

#include <QObject>
#include <QTimer>

#include <optional>

namespace varnock {

class ArchiveKeeper;

class Sharer : public QObject {
  Q_OBJECT

 public:
  static constexpr int FirstPauseMs = 30'000;
  static constexpr int LongestPauseMs = 30 * 60'000;

  explicit Sharer(ArchiveKeeper *keeper, QObject *parent = nullptr);

  const sharing::ShareSettings &settings() const { return m_settings; }
  /// Remembers and applies new settings; a pass follows where sharing is on.
  void setSettings(const sharing::ShareSettings &settings);
  /// The station's place or the orbit changed elsewhere: the stamp follows.
  void stationChanged();

  /// Why records are not shared as they are stored (sharing off, no call sign, no place);
  /// empty while they are.
  QString whyNotSharing() const { return m_whyNot; }
  /// What the last pass did, for a person: "12 sent; 3 waiting: … Next try in 2 minutes."
  QString statusText() const { return m_status; }
  bool hasToken() const { return m_hasToken; }
  QString tokenNote() const { return m_tokenNote; }
  /// Keeps a new API token (not empty), or forgets it; tokenChanged follows.
  void setToken(const QString &token);
  void forgetToken();

  /// A pass soon, where sharing is on and none is under way.
  void sendSoon();
  /// Refused records go again, on the user's word.
  void sendRefusedAgain();
  bool sending() const { return m_sender->running(); }

 Q_SIGNALS:
  /// Something the Sharing window shows changed: a record's state, the status, the token.
  void changed();
  /// The server refused records; the texts say which and in its words.
  void refused(const QStringList &refusals);
  /// The token was kept or forgotten; `note` says where it is, or why not.
  void tokenChanged(const QString &note);

 private:
  void apply();
  void startPass();
  void passEnded(const net::SharePass &pass);

  ArchiveKeeper *m_keeper;
  sharing::ShareSettings m_settings;
  net::TokenStore *m_tokens = nullptr;
  net::ShareSender *m_sender = nullptr;
  QString m_token;
  bool m_tokenRead = false;  // nothing is sent before the keyring answered
  bool m_hasToken = false;
  QString m_tokenNote;
  QString m_whyNot;
  QString m_status;
  QTimer m_soon;   // a pass after records stored, a few at a time
  QTimer m_retry;  // the next try after one that left records waiting
  int m_pauseMs = FirstPauseMs;
  bool m_refusalsSaid = false;  // the first refusal of a run is said; the rest are listed
};

}  // namespace varnock
