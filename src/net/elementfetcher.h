// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Element sets fetched from an address the user gives (Celestrak, Space-Track's exports, a
// club's server). A good answer replaces the kept copy on disk; any failure leaves the
// copy as it was, so the orbit is still known without a network.

#include "orbit/elementset.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace varnock::net {

struct FetchOutcome {
  std::optional<orbit::ElementSet> set;  ///< the satellite's set from the answer
  QString problem;                       ///< why there is none, for a person
};

class ElementFetcher : public QObject {
  Q_OBJECT

 public:
  explicit ElementFetcher(QObject *parent = nullptr);

  /// An answer that has not come in this long is given up, milliseconds.
  void setTimeoutMs(int milliseconds) { m_timeoutMs = milliseconds; }

  /// Starts fetching `url` (http or https) for `catalogueNumber`; `fetched` follows, once.
  /// A fetch still running is abandoned.
  void fetch(const QUrl &url, int catalogueNumber);

 Q_SIGNALS:
  void fetched(const varnock::net::FetchOutcome &outcome);

 private:
  void finish(QNetworkReply *reply, int catalogueNumber);

  QNetworkAccessManager *m_network = nullptr;
  QNetworkReply *m_reply = nullptr;
  int m_timeoutMs = 30000;
};

}  // namespace varnock::net
