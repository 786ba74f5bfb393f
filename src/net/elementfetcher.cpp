// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/elementfetcher.h"

#include "orbit/elementfile.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace varnock::net {

namespace {
/// Far more than the public catalogue's whole list: anything bigger is not element sets.
constexpr qint64 LargestAnswer = 16 << 20;
}  // namespace

ElementFetcher::ElementFetcher(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)) {}

// Each valid call makes one GET request, whose result goes through finish to `fetched`. A bad
// address is reported by the same signal, so a caller needs to listen in one place only.
void ElementFetcher::fetch(const QUrl &url, int catalogueNumber) {
  if (m_reply) {
    // Disconnecting must come before abort, which emits `finished` at once: finish would otherwise
    // report the abandoned fetch as an answer. As finish no longer runs for this reply, it is
    // released here.
    m_reply->disconnect(this);
    m_reply->abort();
    m_reply->deleteLater();
    m_reply = nullptr;
  }
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()) {
    FetchOutcome outcome;
    outcome.problem = QStringLiteral("'%1' is no http or https address").arg(url.toString());
    // Said after the caller's own code has run, as an answer from the network would be.
    QMetaObject::invokeMethod(
        this, [this, outcome] { Q_EMIT fetched(outcome); }, Qt::QueuedConnection);
    return;
  }
  QNetworkRequest request(url);
  // The timeout counts time without any bytes moving, so a slow answer that keeps coming is not
  // cut off.
  request.setTransferTimeout(m_timeoutMs);
  // Redirects are followed, but not from https down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply *reply = m_network->get(request);
  m_reply = reply;
  connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
    // An answer of exactly 16777216 bytes still passes. The mark is set before abort, because
    // abort runs finish at once and finish reads it.
    if (received <= LargestAnswer) return;
    reply->setProperty("varnockTooLarge", true);
    reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this,
          [this, reply, catalogueNumber] { finish(reply, catalogueNumber); });
}

// The order of the tests matters. An oversized answer also looks cancelled and usually has status
// 200, so its mark is read first; an HTTP error also sets a network error, so the status is read
// before that to give the clearer message.
void ElementFetcher::finish(QNetworkReply *reply, int catalogueNumber) {
  reply->deleteLater();
  // Cleared before `fetched` goes out, so that a slot may start another fetch without aborting
  // this finished reply.
  if (reply == m_reply) m_reply = nullptr;
  // After a redirect this is the address that answered, not the one asked for.
  const QString address = reply->url().toString();
  FetchOutcome outcome;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->property("varnockTooLarge").toBool()) {
    outcome.problem = QStringLiteral("%1 sent more than element sets can fill").arg(address);
  } else if (status != 0 && status != 200) {
    outcome.problem =
        QStringLiteral("%1 answered %2 (%3) instead of element sets")
            .arg(address)
            .arg(status)
            .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
  } else if (reply->error() == QNetworkReply::OperationCanceledError) {
    // The transfer timeout is the only other thing that cancels a reply.
    outcome.problem =
        QStringLiteral("%1 did not answer within %2 s").arg(address).arg(m_timeoutMs / 1000.0);
  } else if (reply->error() != QNetworkReply::NoError) {
    outcome.problem =
        QStringLiteral("cannot fetch element sets from %1: %2").arg(address, reply->errorString());
  } else {
    const QByteArray body = reply->read(LargestAnswer);
    QString problem;
    outcome.set = orbit::PickElementSet(orbit::ReadElementSets(QString::fromLatin1(body)),
                                        catalogueNumber, problem);
    // Nothing is kept on disk unless the wanted satellite was found in the answer. A result can
    // hold both a set and a problem, so success is told by `set`, not by an empty `problem`.
    if (!outcome.set) {
      outcome.problem = QStringLiteral("%1: %2").arg(address, problem);
    } else if (!orbit::KeepFetchedElements(body, problem)) {
      // The set is good for now; only the copy for later failed.
      outcome.problem = problem;
    }
  }
  Q_EMIT fetched(outcome);
}

}  // namespace varnock::net
