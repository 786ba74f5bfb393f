// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One record to a SiDS server: an HTTP POST of form fields, and what became of it.
// Certificates are checked as for any other https address (an error is never ignored), an
// API token goes only to https:// addresses, and redirects are not followed: a record goes
// to the address the user set, or not at all.

#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace varnock::net {

struct PostOutcome {
  enum class Kind {
    Taken,    ///< 2xx: the server has the record
    Refused,  ///< 4xx (but 408 and 429): the server will not take it as it is
    Failed,   ///< no answer, or one that may change (5xx, 408, 429, 3xx): try again later
  };
  Kind kind = Kind::Failed;
  int status = 0;  ///< the HTTP status, 0 when there was none
  /// For a person: "201 Created", "400 Bad Request: the server's words", "connection
  /// refused", "did not answer within 10 s". Never holds the token.
  QString text;
};

class SidsClient : public QObject {
  Q_OBJECT

 public:
  explicit SidsClient(QObject *parent = nullptr);

  /// An answer that has not come in this long is given up, milliseconds.
  void setTimeoutMs(int milliseconds) { m_timeoutMs = milliseconds; }
  int timeoutMs() const { return m_timeoutMs; }

  /// Why `token` may not go to `address`; nothing when it may (no token, or https).
  static std::optional<QString> WhyTokenMayNotGo(const QUrl &address, const QString &token);

  /// Posts `body` (form-encoded) to `address`, with `token` in an Authorization header
  /// where it is not empty; `answered` follows, once. One post at a time: a post under
  /// way is abandoned.
  void post(const QUrl &address, const QByteArray &body, const QString &token);
  /// Abandons the post under way, if any: no `answered` follows for it.
  void abandon();
  bool busy() const { return m_reply != nullptr; }

 Q_SIGNALS:
  void answered(const varnock::net::PostOutcome &outcome);

 private:
  void finish(QNetworkReply *reply);
  void answerLater(const PostOutcome &outcome);

  QNetworkAccessManager *m_network = nullptr;
  QNetworkReply *m_reply = nullptr;
  int m_timeoutMs = 30'000;
};

/// The server's words in an answer, for a person: its text, control characters and runs
/// of blanks made single spaces, at most a few hundred characters.
QString ServerWords(const QByteArray &body);

}  // namespace varnock::net
