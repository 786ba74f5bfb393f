// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The records to share with a telemetry database, kept in the archive until the server
// took them.
//
//   store (sharing on) ──► OfferForSharing, in the same transaction: waiting, or held
//       (no UTC; groups not read while only whole frames go)
//   sender ──► claimNext (the oldest waiting, claimed so no other sender takes it)
//          ──► the server ──► markSent (2xx) │ markRefused (4xx) │ markWaiting (anything else)
//
// A record is waiting until the server answered 2xx; only then is it sent, and nothing
// else ever says so. Records go in the order they were queued: a sender takes the next
// only once the one before it is sent or refused. Two programs may send from one archive
// at once: the one that claimed the next record sends it, and the other waits for it.

#include "archive/archive.h"
#include "archive/sharestamp.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace varnock::archive {

enum class ShareState {
  Waiting,  ///< to be sent; tried `tries` times so far
  Sent,     ///< the server answered 2xx
  Refused,  ///< the server answered 4xx: not tried again unless the user says so
  Held,     ///< not to be sent as it is: no UTC, or groups not read (the note says)
};

/// "waiting", "sent", "refused", "held": as the archive keeps them.
QString ShareStateName(ShareState state);

/// A record in the sharing queue, with the record as the archive holds it now.
struct ShareEntry {
  qint64 id = 0;  ///< its place in the queue
  qint64 recordId = 0;
  ShareState state = ShareState::Waiting;
  ShareStamp stamp;  ///< who heard it, from where (withGaps is not kept)
  qint64 queuedMs = 0;
  int tries = 0;
  std::optional<qint64> triedMs;  ///< the last try
  std::optional<qint64> doneMs;   ///< when it was sent or refused
  QString server;                 ///< where it went, or was last tried
  QString note;                   ///< the server's answer, or why it waits or is held
  std::optional<qint64> utcMs;
  QString line;
  Geometry geometry;
};

struct ShareCounts {
  qint64 waiting = 0;
  qint64 sent = 0;
  qint64 refused = 0;
  qint64 held = 0;
};

/// Offers record `recordId` for sharing, in the write transaction that stored it: queued
/// once (a record queued before stays as it is, except that one held back goes once it
/// can). False when a statement failed; the failure is kept by the connection.
bool OfferForSharing(Database &database, qint64 recordId, const ShareStamp &stamp, qint64 nowMs);

class ShareQueue {
 public:
  /// How long a claim holds without an answer, ms: longer than any request may take.
  static constexpr qint64 ClaimMs = 120'000;

  /// A queue on `archive` (opened to store), for one sender. `sender` tells it apart from
  /// other senders on the same archive, in this program or another: this host and
  /// process, and something unique.
  ShareQueue(Archive &archive, QString sender);
  /// A sender name for this process, unique among all at once.
  static QString NewSenderName();

  struct Next {
    std::optional<ShareEntry> entry;  ///< claimed for this sender; none when nothing waits
    bool otherSender = false;         ///< another sender has the next one on its way
  };
  /// Claims the oldest waiting record, unless another sender has it.
  std::variant<Next, ArchiveProblem> claimNext(qint64 nowMs);
  /// The server took the record (2xx): `note` says its answer.
  std::optional<ArchiveProblem> markSent(qint64 id, const QString &server, const QString &note,
                                         qint64 nowMs);
  /// The server refused it (4xx), in `note`'s words: it is not tried again.
  std::optional<ArchiveProblem> markRefused(qint64 id, const QString &server, const QString &note,
                                            qint64 nowMs);
  /// A try that did not reach an answer, or a passing one: it waits, and `note` says why.
  std::optional<ArchiveProblem> markWaiting(qint64 id, const QString &server, const QString &note,
                                            qint64 nowMs);
  /// Drops this sender's claims, on the way out.
  std::optional<ArchiveProblem> releaseClaims();

  /// Held records that can go now: every one with a UTC and, unless `withGaps`, whole.
  std::variant<qint64, ArchiveProblem> releaseHeld(bool withGaps);
  /// Refused records are tried again, on the user's word.
  std::variant<qint64, ArchiveProblem> sendRefusedAgain();

  std::variant<ShareCounts, ArchiveProblem> counts();
  /// The last `limit` entries queued (of `state` only, where given), the latest first.
  std::variant<QList<ShareEntry>, ArchiveProblem> latest(std::optional<ShareState> state,
                                                         int limit);

 private:
  std::optional<ArchiveProblem> finish(qint64 id, ShareState state, const QString &server,
                                       const QString &note, qint64 nowMs);
  std::variant<qint64, ArchiveProblem> update(const char *sql, std::optional<qint64> value);
  ArchiveProblem problem();
  bool claimIsLive(const QString &claimedBy, qint64 claimedMs, qint64 nowMs) const;

  Archive &m_archive;
  QString m_sender;
};

}  // namespace varnock::archive
