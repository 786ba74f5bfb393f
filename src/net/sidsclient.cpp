// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/sidsclient.h"

#include "version.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>

namespace varnock::net {

namespace {

/// An answer to a telemetry post is a status and a few words; more is not read.
constexpr qint64 LargestAnswer = 64 << 10;
// Counted in characters of the finished text, the ellipsis included.
constexpr qsizetype MostWords = 300;

PostOutcome outcome(PostOutcome::Kind kind, int status, const QString &text) {
  return {kind, status, text};
}

/// What a status says of the record: 408 (the server gave up waiting) and 429 (too many
/// at once) pass; other 4xx are the record's.
PostOutcome::Kind kindOfStatus(int status) {
  // 201 is Taken and 404 Refused. 302, 429 and 503 are Failed, which leaves the record to be tried
  // again; calling them Refused would set aside a record that has nothing wrong with it.
  if (status >= 200 && status < 300) return PostOutcome::Kind::Taken;
  if (status >= 400 && status < 500 && status != 408 && status != 429) {
    return PostOutcome::Kind::Refused;
  }
  return PostOutcome::Kind::Failed;
}

}  // namespace

// Turns whatever the server sent into one line fit to show and store. Control and format
// characters become blanks, then runs of white space shrink to one blank, so a body of several
// lines reads as a sentence.
QString ServerWords(const QByteArray &body) {
  QString words = QString::fromUtf8(body.left(LargestAnswer));
  for (QChar &c : words) {
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) c = u' ';
  }
  words = words.simplified();
  // The length is tested after the blanks have shrunk. A text of 301 characters keeps its first
  // 299 and gets the ellipsis, 300 in all.
  if (words.size() > MostWords) words = words.left(MostWords - 1) + u'…';
  return words;
}

SidsClient::SidsClient(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)) {
  // Nothing of a past answer (a cookie, a connection's credentials) goes with the next.
  m_network->setCookieJar(nullptr);
}

// Without a token any address passes, since there is nothing to protect; whether the address can
// be used at all is checked in post. It is static, so a sender can ask before it claims any
// record.
std::optional<QString> SidsClient::WhyTokenMayNotGo(const QUrl &address, const QString &token) {
  if (token.isEmpty() || address.scheme().toLower() == u"https") return std::nullopt;
  return QStringLiteral(
             "the API token goes only to https:// addresses, and %1 is not one: nothing was "
             "sent; set an https:// address, or forget the token")
      .arg(address.toString(QUrl::RemoveUserInfo));
}

void SidsClient::abandon() {
  if (!m_reply) return;
  // abort emits `finished` at once. Were finish still connected, it would answer for a post that
  // the caller has given up. finish also does the releasing otherwise, hence deleteLater here.
  m_reply->disconnect(this);
  m_reply->abort();
  m_reply->deleteLater();
  m_reply = nullptr;
}

void SidsClient::answerLater(const PostOutcome &answer) {
  // After the caller's own code has run, as an answer from the network would come.
  QMetaObject::invokeMethod(
      this, [this, answer] { Q_EMIT answered(answer); }, Qt::QueuedConnection);
}

// One post at a time: a new one drops the one before, even when the new address then turns out to
// be unusable. Each post that is not dropped ends in `answered`, for a bad address too.
void SidsClient::post(const QUrl &address, const QByteArray &body, const QString &token) {
  abandon();
  const QString scheme = address.scheme().toLower();
  if (!address.isValid() || (scheme != u"http" && scheme != u"https") || address.host().isEmpty()) {
    answerLater(outcome(PostOutcome::Kind::Failed, 0,
                        QStringLiteral("'%1' is no http or https address")
                            .arg(address.toString(QUrl::RemoveUserInfo))));
    return;
  }
  // Asked again for each post, so that the token stays off plain http whatever the caller has
  // checked.
  if (const auto why = WhyTokenMayNotGo(address, token)) {
    answerLater(outcome(PostOutcome::Kind::Failed, 0, *why));
    return;
  }
  QNetworkRequest request(address);
  request.setTransferTimeout(m_timeoutMs);
  // A redirect is not followed: the record and the token go only to the address the user set. The
  // 3xx status comes through to finish, which names the new address and reports a failure.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  request.setHeader(QNetworkRequest::ContentTypeHeader,
                    QByteArrayLiteral("application/x-www-form-urlencoded"));
  request.setHeader(QNetworkRequest::UserAgentHeader,
                    QByteArray("Varnock/") + QByteArray(varnock::Version));
  // The header is left out altogether without a token, so servers that ask for none get a plain
  // post.
  if (!token.isEmpty()) request.setRawHeader("Authorization", "Token " + token.toUtf8());
  QNetworkReply *reply = m_network->post(request, body);
  m_reply = reply;
  connect(reply, &QNetworkReply::sslErrors, this, [reply](const QList<QSslError> &errors) {
    // Said, never ignored: the reply then fails with a handshake error.
    QStringList said;
    for (const QSslError &error : errors) said << error.errorString();
    reply->setProperty("varnockSslErrors", said.join(QStringLiteral("; ")));
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

void SidsClient::finish(QNetworkReply *reply) {
  reply->deleteLater();
  // Cleared before `answered` goes out: a slot that posts the next record at once must not find
  // this finished reply and abort it.
  if (reply == m_reply) m_reply = nullptr;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QString host = reply->url().host();
  // A status, where there is one, decides before any network error is looked at, because Qt
  // reports 4xx and 5xx as errors too and the server's own words would be lost.
  if (status != 0) {
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    // Trimmed because the reason may be empty, as it is with HTTP/2: the text is then "404" rather
    // than "404 " with a blank at its end.
    QString text = QStringLiteral("%1 %2").arg(status).arg(reason).trimmed();
    if (status >= 300 && status < 400) {
      // User info and query are cut from the new address, as either can carry something private
      // into a message that is shown and stored.
      text += QStringLiteral(": %1 sends it to %2; set that address if it is the right one")
                  .arg(host, reply->header(QNetworkRequest::LocationHeader)
                                 .toUrl()
                                 .toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
    } else if (const QString words = ServerWords(reply->read(LargestAnswer)); !words.isEmpty()) {
      text += QStringLiteral(": ") + words;
    }
    Q_EMIT answered(outcome(kindOfStatus(status), status, text));
    return;
  }
  QString text;
  // Read before the general error, since the certificate's faults tell more than the failed
  // handshake that follows from them.
  const QString sslErrors = reply->property("varnockSslErrors").toString();
  if (!sslErrors.isEmpty()) {
    text = QStringLiteral("%1's certificate cannot be trusted (%2)").arg(host, sslErrors);
  } else if (reply->error() == QNetworkReply::OperationCanceledError) {
    // The transfer timeout is the only other thing that cancels a reply.
    text = QStringLiteral("%1 did not answer within %2 s").arg(host).arg(m_timeoutMs / 1000.0);
  } else {
    text = QStringLiteral("%1: %2").arg(host, reply->errorString());
  }
  // No status means no word from the server about the record, so this is never Refused: the record
  // stays fit to be sent again.
  Q_EMIT answered(outcome(PostOutcome::Kind::Failed, 0, text));
}

}  // namespace varnock::net
