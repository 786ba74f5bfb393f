// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/sharesender.h"

#include "sharing/sidsform.h"
#include "version.h"

#include <QDateTime>

namespace varnock::net {

namespace {

// Sends the waiting records of the archive one after another and writes each answer back before
// taking the next. A pass is a loop through the event loop: start queues sendNext, which claims a
// record and posts it, and the client's signal brings control to answered, which marks the record
// and calls sendNext again. m_onItsWay holds the one record between post and answer, and m_running
// tells late calls that the pass is over. Passes that finish by themselves go through end, which
// gives claims back and reports the totals; stop reports nothing.
qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

QString software() { return QStringLiteral("varnock-") + QString::fromLatin1(varnock::Version); }

}  // namespace

// Milliseconds are dropped, not rounded: 1999 gives "1970-01-01 00:00:01 UTC".
QString UtcText(qint64 utcMs) {
  return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC).toString(u"yyyy-MM-dd HH:mm:ss") +
         QStringLiteral(" UTC");
}

ShareSender::ShareSender(QObject *parent)
    : QObject(parent),
      m_client(new SidsClient(this)),
      m_name(archive::ShareQueue::NewSenderName()) {
  connect(m_client, &SidsClient::answered, this, &ShareSender::answered);
}

// With a pass under way this still asks the archive source for the queue, so whatever the source
// refers to must be alive until then.
ShareSender::~ShareSender() { stop(); }

// Made anew for each use, since the source may give another archive or none from one call to the
// next. The sender's name stays the same, which is how later calls find this sender's claims.
std::optional<archive::ShareQueue> ShareSender::queue() {
  archive::Archive *archive = m_archive ? m_archive() : nullptr;
  if (!archive) return std::nullopt;
  return archive::ShareQueue(*archive, m_name);
}

void ShareSender::start(ArchiveSource archive, const QUrl &address, const QString &token) {
  if (m_running) return;
  // Set before anything is queued, so that a second start in the meantime is ignored.
  m_running = true;
  m_archive = std::move(archive);
  m_address = address;
  m_token = token;
  m_pass = {};
  if (const auto why = SidsClient::WhyTokenMayNotGo(address, token)) {
    // Said before anything is sent: not one record goes without the token the user set.
    QMetaObject::invokeMethod(
        this, [this, why] { end(*why); }, Qt::QueuedConnection);
    return;
  }
  // Queued, so that `finished` cannot arrive before start has returned to its caller.
  QMetaObject::invokeMethod(this, &ShareSender::sendNext, Qt::QueuedConnection);
}

void ShareSender::stop() {
  if (!m_running) return;
  // Abandoning the request first means that no answer can come for a record whose claim is then
  // given back.
  m_client->abandon();
  m_running = false;
  if (auto queue = this->queue()) queue->releaseClaims();
  m_onItsWay.reset();
}

void ShareSender::sendNext() {
  if (!m_running) return;
  std::optional<archive::ShareQueue> queue = this->queue();
  if (!queue) {
    end(QStringLiteral("the archive cannot be used"));
    return;
  }
  const auto next = queue->claimNext(now());
  if (const archive::ArchiveProblem *problem = archive::ProblemIn(next)) {
    m_pass.archiveProblem = *problem;
    end(problem->message());
    return;
  }
  const archive::ShareQueue::Next &claimed = std::get<archive::ShareQueue::Next>(next);
  // Looked at before the entry: a missing entry alone means that nothing is left to send.
  if (claimed.otherSender) {
    m_pass.otherSender = true;
    end(QStringLiteral("another Varnock is sending from this archive; it sends these too"));
    return;
  }
  if (!claimed.entry) {
    // An empty reason marks a pass that came to the end of the queue.
    end({});
    return;
  }
  // Must be set before post or the direct call of answered below, which does nothing without a
  // record on its way.
  m_onItsWay = claimed.entry;
  const std::optional<sharing::FormFields> fields = sharing::SidsFields(*m_onItsWay, software());
  if (!fields) {
    // Only records with a UTC are queued to go; one without is held, never sent.
    answered({PostOutcome::Kind::Refused, 0, QStringLiteral("it has no UTC time")});
    return;
  }
  m_client->post(m_address, sharing::FormBody(*fields), m_token);
}

void ShareSender::answered(const PostOutcome &outcome) {
  if (!m_running || !m_onItsWay) return;
  // Taken out and cleared in one step, so a second answer for the same record stops at the check
  // above.
  const archive::ShareEntry entry = *std::exchange(m_onItsWay, std::nullopt);
  std::optional<archive::ShareQueue> queue = this->queue();
  if (!queue) {
    end(QStringLiteral("the archive cannot be used"));
    return;
  }
  // A name or password within the address is kept out of the archive.
  const QString server = m_address.toString(QUrl::RemoveUserInfo);
  std::optional<archive::ArchiveProblem> problem;
  switch (outcome.kind) {
    case PostOutcome::Kind::Taken:
      problem = queue->markSent(entry.id, server, outcome.text, now());
      break;
    case PostOutcome::Kind::Refused:
      problem = queue->markRefused(entry.id, server, outcome.text, now());
      break;
    case PostOutcome::Kind::Failed:
      problem = queue->markWaiting(entry.id, server, outcome.text, now());
      break;
  }
  if (problem) {
    // The answer is in, but the archive could not say so: what it says is kept as it was.
    m_pass.archiveProblem = *problem;
    end(problem->message());
    return;
  }
  // The copy for listeners is brought up to date by hand: a record claimed with 2 tries is shown
  // with 3. After a failure its state stays as claimed.
  archive::ShareEntry done = entry;
  done.note = outcome.text;
  done.server = server;
  ++done.tries;
  switch (outcome.kind) {
    case PostOutcome::Kind::Taken:
      done.state = archive::ShareState::Sent;
      ++m_pass.sent;
      break;
    case PostOutcome::Kind::Refused:
      done.state = archive::ShareState::Refused;
      ++m_pass.refused;
      m_pass.refusals << QStringLiteral("%1: %2").arg(UtcText(entry.utcMs.value_or(0)),
                                                      outcome.text);
      break;
    case PostOutcome::Kind::Failed: break;
  }
  // Sent only after the archive has taken the mark. A slot may call stop here; after a taken or
  // refused record, sendNext then sees m_running off and returns.
  Q_EMIT recordDone(done, outcome);
  if (outcome.kind == PostOutcome::Kind::Failed) {
    end(outcome.text);
    return;
  }
  sendNext();
}

void ShareSender::end(const QString &why) {
  m_running = false;
  m_pass.stoppedBecause = why;
  if (auto queue = this->queue()) {
    queue->releaseClaims();
    const auto counts = queue->counts();
    if (const auto *found = std::get_if<archive::ShareCounts>(&counts)) {
      m_pass.waiting = found->waiting;
      m_pass.held = found->held;
    } else if (!m_pass.archiveProblem) {
      m_pass.archiveProblem = std::get<archive::ArchiveProblem>(counts);
    }
  }
  Q_EMIT finished(m_pass);
}

}  // namespace varnock::net
