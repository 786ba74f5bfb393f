// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A pass through the sharing queue: the records that wait, oldest first, one request at
// a time, each marked in the archive as soon as the server's answer is in.
//
//   claimNext ──► SidsFields ──► SidsClient::post ──► 2xx: markSent, next
//                                                 ├─► 4xx: markRefused (the server's words), next
//                                                 └─► no answer, 5xx: markWaiting, the pass ends
//
// The pass ends at the first record that cannot go, so that records reach the server in
// the order they were heard; the ones behind it wait with it. Whoever runs passes decides
// when to try again (the window with growing pauses, varnock-decode once a run).

#include "archive/sharequeue.h"
#include "net/sidsclient.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

namespace varnock::net {

/// What a pass did.
struct SharePass {
  qint64 sent = 0;
  qint64 refused = 0;
  qint64 waiting = 0;  ///< left waiting at its end
  qint64 held = 0;     ///< held back in the archive: no UTC, or groups not read
  /// Why it ended with records still waiting: the server's answer, an address that may
  /// not have the token, another program sending, a problem with the archive.
  QString stoppedBecause;
  std::optional<archive::ArchiveProblem> archiveProblem;
  bool otherSender = false;  ///< another program has the next record on its way
  /// Each refusal: "2027-01-04 10:21:33 UTC: 400 Bad Request: the server's words".
  QStringList refusals;
};

class ShareSender : public QObject {
  Q_OBJECT

 public:
  /// The archive to send from, asked again at each record (the window's may change).
  using ArchiveSource = std::function<archive::Archive *()>;

  explicit ShareSender(QObject *parent = nullptr);
  ~ShareSender() override;

  void setTimeoutMs(int milliseconds) { m_client->setTimeoutMs(milliseconds); }

  /// Starts a pass to `address`, with `token` where it is not empty; `finished` follows,
  /// once. Nothing happens while a pass is under way.
  void start(ArchiveSource archive, const QUrl &address, const QString &token);
  /// Ends the pass under way without a word: the record on its way waits.
  void stop();
  bool running() const { return m_running; }

 Q_SIGNALS:
  /// A record's answer is in, and the archive says so.
  void recordDone(const varnock::archive::ShareEntry &entry,
                  const varnock::net::PostOutcome &outcome);
  void finished(const varnock::net::SharePass &pass);

 private:
  void sendNext();
  void answered(const PostOutcome &outcome);
  void end(const QString &why);
  /// The queue on the archive, or the problem of having none.
  std::optional<archive::ShareQueue> queue();

  SidsClient *m_client = nullptr;
  QString m_name;  // this sender's, in the archive's claims
  ArchiveSource m_archive;
  QUrl m_address;
  QString m_token;
  bool m_running = false;
  std::optional<archive::ShareEntry> m_onItsWay;
  SharePass m_pass;
};

/// When a time is shown for a person: "2027-01-04 10:21:33 UTC".
QString UtcText(qint64 utcMs);

}  // namespace varnock::net
