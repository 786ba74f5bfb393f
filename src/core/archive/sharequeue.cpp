// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/sharequeue.h"

#include "archive/sameframe.h"

#include <QUuid>

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

namespace varnock::archive {

namespace {

// Keeps the sharing queue in the share table and moves its entries from state to state. Storing a
// record queues it through OfferForSharing, in the caller's transaction; a ShareQueue then claims
// the oldest waiting entry, and finish writes down how the try ended and drops the claim. Senders
// meet only in the table, so claimNext looks and claims in one write transaction, while
// claimIsLive decides whether an earlier claim still counts. A failed statement leaves its failure
// on the connection, and the queue's methods hand it out through problem(), which also lets the
// connection run again.
constexpr std::array<std::pair<ShareState, QStringView>, 4> StateNames{{
    {ShareState::Waiting, u"waiting"},
    {ShareState::Sent, u"sent"},
    {ShareState::Refused, u"refused"},
    {ShareState::Held, u"held"},
}};

// Reads the same table that ShareStateName writes from, so a name goes out and comes back as the
// same state.
ShareState stateNamed(QStringView name) {
  for (const auto &[state, each] : StateNames) {
    if (each == name) return state;
  }
  return ShareState::Held;  // what another program wrote: never sent on a guess
}

/// Why a record cannot go as it is; nothing when it can.
std::optional<QString> whyHeld(const std::optional<qint64> &utcMs, const QString &line,
                               bool withGaps) {
  // The missing time is looked at first: no choice about gaps can make up for it, so withGaps does
  // not matter here.
  if (!utcMs) return QStringLiteral("it has no UTC time, which the database needs");
  const int gaps = UnreadableGroups(line);
  if (gaps > 0 && !withGaps) {
    // The reason ends up in the entry's note, so it has to read as a sentence: 1 gap gives "1
    // group was not read; ...", 3 give "3 groups were not read; ...".
    return QStringLiteral("%1 not read; only frames heard whole are shared")
        .arg(gaps == 1 ? QStringLiteral("1 group was")
                       : QStringLiteral("%1 groups were").arg(gaps));
  }
  return std::nullopt;
}

/// This machine's name, to tell its senders from those of another machine on a shared disk.
QString hostName() {
  // One byte less than the buffer is offered, so the last stays zero and the name is terminated
  // even where a long one is cut off.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return QStringLiteral("unknown");
  // The colon separates the parts of a sender name; one left in the host would give claimIsLive
  // more than three parts, and it would no longer recognise its own host.
  return QString::fromLocal8Bit(name).remove(u':');
}

/// The columns of an entry and its record, in the order entryFrom reads them.
constexpr const char *EntryColumns =
    "SELECT s.id, s.record_id, s.state, s.callsign, s.latitude_deg, s.longitude_deg, s.norad_id, "
    "s.downlink_hz, s.queued_utc_ms, s.tries, s.tried_utc_ms, s.done_utc_ms, s.server, s.note, "
    "r.utc_ms, r.line, r.azimuth_deg, r.elevation_deg, r.range_km, r.doppler_hz, "
    "s.claimed_by, s.claimed_utc_ms FROM share s JOIN record r ON r.id = s.record_id ";

// Columns are read by number, so any change to EntryColumns has to be made here too. The row must
// still be the statement's current one: call this before a reset or the next step. The stamp's
// withGaps has no column and keeps its default.
ShareEntry entryFrom(const Statement &row) {
  ShareEntry entry;
  entry.id = row.integer(0);
  entry.recordId = row.integer(1);
  entry.state = stateNamed(row.text(2));
  entry.stamp.callsign = row.text(3);
  entry.stamp.latitudeDeg = row.real(4);
  entry.stamp.longitudeDeg = row.real(5);
  entry.stamp.noradId = int(row.integer(6));
  entry.stamp.downlinkHz = row.optionalReal(7);
  entry.queuedMs = row.integer(8);
  entry.tries = int(row.integer(9));
  entry.triedMs = row.optionalInteger(10);
  entry.doneMs = row.optionalInteger(11);
  entry.server = row.optionalText(12).value_or(QString());
  entry.note = row.optionalText(13).value_or(QString());
  entry.utcMs = row.optionalInteger(14);
  entry.line = row.text(15);
  entry.geometry = {row.optionalReal(16), row.optionalReal(17), row.optionalReal(18),
                    row.optionalReal(19)};
  return entry;
}

}  // namespace

QString ShareStateName(ShareState state) {
  for (const auto &[each, name] : StateNames) {
    if (each == state) return name.toString();
  }
  return {};
}

// Opens no transaction of its own; the caller's makes the stored record and its queue entry land
// together or not at all.
bool OfferForSharing(Database &database, qint64 recordId, const ShareStamp &stamp, qint64 nowMs) {
  Statement record = database.prepare("SELECT utc_ms, line FROM record WHERE id = ?1");
  // False here covers a failed query and also a record that does not exist; in the second case the
  // connection has no failure to show.
  if (!record.bindInt(1, recordId).next()) return false;
  const std::optional<qint64> utcMs = record.optionalInteger(0);
  const QString line = record.text(1);
  // The values were copied out above, so the query can end before the writes that follow.
  record.reset();
  const std::optional<QString> held = whyHeld(utcMs, line, stamp.withGaps);

  Statement queued = database.prepare("SELECT state FROM share WHERE record_id = ?1");
  if (queued.bindInt(1, recordId).next()) {
    const ShareState state = stateNamed(queued.text(0));
    queued.reset();
    // Held back before, and whole now (another source read the rest): it goes.
    if (state != ShareState::Held || held) return true;
    // Only the state and the note change. The entry keeps its id, and with it its old place ahead
    // of records queued later, and the stamp it was first queued with.
    Statement release =
        database.prepare("UPDATE share SET state = 'waiting', note = NULL WHERE record_id = ?1");
    return release.bindInt(1, recordId).run();
  }
  // No row can mean not queued yet or a failed query; only the first may go on to the insert.
  if (database.failed()) return false;
  Statement add = database.prepare(
      "INSERT INTO share(record_id, state, callsign, latitude_deg, longitude_deg, norad_id, "
      "downlink_hz, queued_utc_ms, note) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  // One value, held, decides both columns: with a reason the entry is held and the note carries
  // it, without one it is waiting and the note is NULL.
  add.bindInt(1, recordId)
      .bindText(2, ShareStateName(held ? ShareState::Held : ShareState::Waiting))
      .bindText(3, stamp.callsign)
      .bindReal(4, stamp.latitudeDeg)
      .bindReal(5, stamp.longitudeDeg)
      .bindInt(6, qint64(stamp.noradId))
      .bindReal(7, stamp.downlinkHz)
      .bindInt(8, nowMs)
      .bindOptionalText(9, held);
  return add.run();
}

ShareQueue::ShareQueue(Archive &archive, QString sender)
    : m_archive(archive), m_sender(std::move(sender)) {}

// Host, process and a random part, as in "relay:4242:<uuid>". The first two let claimIsLive see
// whether the process still runs; the last tells apart two queues within one process, or a later
// process given the same number.
QString ShareQueue::NewSenderName() {
  return QStringLiteral("%1:%2:%3")
      .arg(hostName())
      .arg(::getpid())
      .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
}

// Taking the failure clears it, so one failed call does not block the queue's next one. Call it
// once for each failure: a second call would find nothing and give only the general kind.
ArchiveProblem ShareQueue::problem() {
  const std::optional<SqliteFailure> failure = m_archive.database().takeFailure();
  if (!failure) return {ArchiveProblem::Kind::Failed, m_archive.path(), {}};
  return ProblemOf(m_archive.path(), *failure);
}

// Tells whether a claim should keep this sender away. An entry without a claim, one claimed by
// this sender itself, or a claim older than ClaimMs can be taken: at 120,000 ms it still holds, at
// 120,001 it does not.
bool ShareQueue::claimIsLive(const QString &claimedBy, qint64 claimedMs, qint64 nowMs) const {
  if (claimedBy.isEmpty() || claimedBy == m_sender || nowMs - claimedMs > ClaimMs) return false;
  // A sender of this host that is gone (killed, or ended without a word) holds nothing.
  const QStringList parts = claimedBy.split(u':');
  // A process number means something only on its own host, so a claim from another machine is left
  // to run out by time.
  if (parts.size() == 3 && parts[0] == hostName()) {
    bool ok = false;
    const pid_t pid = parts[1].toInt(&ok);
    // Signal 0 delivers nothing and only asks whether the process exists. ESRCH alone means it is
    // gone; EPERM, for one, means it runs under another user, and its claim stands.
    if (ok && pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) return false;
  }
  return true;
}

// The write lock is held from before the look until after the claim, so two senders cannot both
// find the same entry free. An empty entry with otherSender false means nothing waits.
std::variant<ShareQueue::Next, ArchiveProblem> ShareQueue::claimNext(qint64 nowMs) {
  Database &database = m_archive.database();
  Transaction transaction(database);
  if (!transaction.began()) return problem();
  Statement next = database.prepare(
      QByteArray(QByteArray(EntryColumns) + "WHERE s.state = 'waiting' ORDER BY s.id LIMIT 1")
          .constData());
  Next found;
  if (next.next()) {
    const QString claimedBy = next.optionalText(20).value_or(QString());
    const qint64 claimedMs = next.optionalInteger(21).value_or(0);
    if (claimIsLive(claimedBy, claimedMs, nowMs)) {
      // No later entry is offered instead: that would send records out of their order.
      found.otherSender = true;
    } else {
      // Copied out before the reset below, which ends the row.
      found.entry = entryFrom(next);
    }
    next.reset();
  }
  if (found.entry) {
    Statement claim =
        database.prepare("UPDATE share SET claimed_by = ?2, claimed_utc_ms = ?3 WHERE id = ?1");
    // The result needs no look here: if the update fails, commit sees the kept failure, rolls back
    // and returns false, so an entry is not handed out without its claim.
    claim.bindInt(1, found.entry->id).bindText(2, m_sender).bindInt(3, nowMs).run();
  }
  if (!transaction.commit()) return problem();
  return found;
}

// Ends a try for the three mark methods. It counts the try, stamps its time and clears the claim;
// done_utc_ms gets the same time for sent and refused, but stays NULL for waiting. An entry no
// longer waiting matches nothing, which is no failure.
std::optional<ArchiveProblem> ShareQueue::finish(qint64 id, ShareState state, const QString &server,
                                                 const QString &note, qint64 nowMs) {
  Database &database = m_archive.database();
  Transaction transaction(database);
  if (!transaction.began()) return problem();
  // Only from waiting: what another sender finished meanwhile stays as it said.
  Statement update = database.prepare(
      "UPDATE share SET state = ?2, server = ?3, note = ?4, tries = tries + 1, "
      "tried_utc_ms = ?5, done_utc_ms = CASE WHEN ?2 = 'waiting' THEN NULL ELSE ?5 END, "
      "claimed_by = NULL, claimed_utc_ms = NULL WHERE id = ?1 AND state = 'waiting'");
  update.bindInt(1, id)
      .bindText(2, ShareStateName(state))
      .bindText(3, server)
      .bindText(4, note)
      .bindInt(5, nowMs)
      .run();
  if (!transaction.commit()) return problem();
  return std::nullopt;
}

std::optional<ArchiveProblem> ShareQueue::markSent(qint64 id, const QString &server,
                                                   const QString &note, qint64 nowMs) {
  return finish(id, ShareState::Sent, server, note, nowMs);
}

std::optional<ArchiveProblem> ShareQueue::markRefused(qint64 id, const QString &server,
                                                      const QString &note, qint64 nowMs) {
  return finish(id, ShareState::Refused, server, note, nowMs);
}

// The entry keeps its id, so it stays the oldest waiting one and the next claim takes it up again
// before any later record.
std::optional<ArchiveProblem> ShareQueue::markWaiting(qint64 id, const QString &server,
                                                      const QString &note, qint64 nowMs) {
  return finish(id, ShareState::Waiting, server, note, nowMs);
}

// Runs one UPDATE in its own transaction and gives the number of rows it changed. The value goes
// to ?1 and must be left out where the SQL has no such place, since binding to a missing place is
// a failure.
std::variant<qint64, ArchiveProblem> ShareQueue::update(const char *sql,
                                                        std::optional<qint64> value) {
  Database &database = m_archive.database();
  Transaction transaction(database);
  if (!transaction.began()) return problem();
  Statement statement = database.prepare(sql);
  if (value) statement.bindInt(1, *value);
  statement.run();
  // Read straight after the statement, as the count belongs to the latest change on the
  // connection. After a failure it means nothing, but then the commit below fails and it is not
  // returned.
  const qint64 changed = database.changes();
  if (!transaction.commit()) return problem();
  return changed;
}

// Frees the entries at once; a sender on another host would otherwise have to wait until the claim
// ran out.
std::optional<ArchiveProblem> ShareQueue::releaseClaims() {
  Database &database = m_archive.database();
  Transaction transaction(database);
  if (!transaction.began()) return problem();
  Statement release = database.prepare(
      "UPDATE share SET claimed_by = NULL, claimed_utc_ms = NULL WHERE claimed_by = ?1");
  release.bindText(1, m_sender).run();
  if (!transaction.commit()) return problem();
  return std::nullopt;
}

// Bound as 1, withGaps makes the OR true for any line; as 0, only lines without a question mark
// pass. A record without a UTC stays held either way.
std::variant<qint64, ArchiveProblem> ShareQueue::releaseHeld(bool withGaps) {
  return update(
      "UPDATE share SET state = 'waiting', note = NULL WHERE state = 'held' AND record_id IN "
      "(SELECT id FROM record WHERE utc_ms IS NOT NULL AND (?1 OR instr(line, '?') = 0))",
      withGaps ? 1 : 0);
}

// Only the state and the done time are reset: the count of tries and the last answer stay, and the
// old id puts these entries ahead of newer ones.
std::variant<qint64, ArchiveProblem> ShareQueue::sendRefusedAgain() {
  return update("UPDATE share SET state = 'waiting', done_utc_ms = NULL WHERE state = 'refused'",
                std::nullopt);
}

std::variant<ShareCounts, ArchiveProblem> ShareQueue::counts() {
  Statement query =
      m_archive.database().prepare("SELECT state, count(*) FROM share GROUP BY state");
  ShareCounts counts;
  while (query.next()) {
    const qint64 count = query.integer(1);
    switch (stateNamed(query.text(0))) {
      case ShareState::Waiting: counts.waiting = count; break;
      case ShareState::Sent: counts.sent = count; break;
      case ShareState::Refused: counts.refused = count; break;
      // Added up, unlike the others: any name the table does not know reads as held, so several
      // groups can land here.
      case ShareState::Held: counts.held += count; break;
    }
  }
  // The loop ends the same way on a failure as after the last row; without this check, partial
  // counts would pass for whole ones.
  if (m_archive.database().failed()) return problem();
  return counts;
}

std::variant<QList<ShareEntry>, ArchiveProblem> ShareQueue::latest(std::optional<ShareState> state,
                                                                   int limit) {
  // The limit is ?1 in both forms of the query, and ?2 exists only with a state, which is why it
  // is bound only then.
  const QByteArray sql = QByteArray(EntryColumns) + (state ? "WHERE s.state = ?2 " : "") +
                         "ORDER BY s.id DESC LIMIT ?1";
  Statement query = m_archive.database().prepare(sql.constData());
  query.bindInt(1, qint64(limit));
  if (state) query.bindText(2, ShareStateName(*state));
  QList<ShareEntry> entries;
  while (query.next()) entries.append(entryFrom(query));
  if (m_archive.database().failed()) return problem();
  return entries;
}

}  // namespace varnock::archive
