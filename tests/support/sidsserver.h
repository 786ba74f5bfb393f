// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The SiDS server of sidsserver.py, run for a test: started on the loopback, scripted to
// fail in the ways a real one does, stopped and started again on the same port, and what
// it was sent read back as it said it, one event a request.

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>

namespace varnock::testing {

class SidsServer {
 public:
  /// Against a hang only: every answer here comes in well under a second.
  static constexpr int DeadlineMs = 20'000;

  /// An https server with a CA of its own (caFile()) where `tls`.
  explicit SidsServer(bool tls = false) : m_tls(tls) { start(0); }
  ~SidsServer() { stop(); }

  QString address() const {
    return QStringLiteral("%1://127.0.0.1:%2/api/telemetry/")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_port);
  }
  int port() const { return m_port; }
  QString caFile() const { return m_certificates.filePath(QStringLiteral("ca.pem")); }
  bool running() const { return m_process.state() == QProcess::Running; }

  /// A line of the server's script: "fail 2 500", "drop 1", "hang 1", "refuse UTC".
  void script(const QString &line) {
    m_process.write((line + u'\n').toUtf8());
    // Said back once it holds, so that the next request meets it.
    waitUntilScripted();
  }

  /// Down: nothing listens on its port until start() again.
  void stop() {
    if (!running()) return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) m_process.kill();
    m_process.waitForFinished(5000);
    readEvents();
  }
  /// Back, on the port it had.
  void restart() { start(m_port); }

  /// Every request's event so far ("taken", "failed", "dropped" …), scripting aside.
  QList<QJsonObject> events() {
    readEvents();
    return m_events;
  }
  /// The fields of each record taken, in the order they came.
  QList<QJsonObject> taken() {
    QList<QJsonObject> records;
    for (const QJsonObject &event : events()) {
      if (event[u"event"].toString() == u"taken") records << event[u"fields"].toObject();
    }
    return records;
  }
  /// Waits until `count` events have come in; false at the deadline.
  bool waitForEvents(qsizetype count) {
    QDeadlineTimer deadline(DeadlineMs);
    while (events().size() < count && !deadline.hasExpired()) m_process.waitForReadyRead(100);
    return events().size() >= count;
  }

 private:
  void start(int port) {
    QStringList arguments = {QStringLiteral(VARNOCK_SOURCE_DIR "/tests/support/sidsserver.py"),
                             QStringLiteral("--port"), QString::number(port)};
    if (m_tls) arguments << QStringLiteral("--tls") << m_certificates.path();
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
    QDeadlineTimer deadline(DeadlineMs);
    if (!m_process.waitForStarted(DeadlineMs)) qFatal("the SiDS server did not start");
    while (!m_process.canReadLine() && m_process.state() == QProcess::Running &&
           !deadline.hasExpired()) {
      m_process.waitForReadyRead(100);
    }
    if (!m_process.canReadLine()) qFatal("the SiDS server did not say its port");
    m_port = m_process.readLine().trimmed().toInt();
  }

  void readEvents() {
    // What the server wrote before it answered is in the pipe by now: taken in.
    while (m_process.state() == QProcess::Running && m_process.waitForReadyRead(0)) {
    }
    while (m_process.canReadLine()) {
      const QJsonObject event = QJsonDocument::fromJson(m_process.readLine()).object();
      if (event[u"event"].toString() == u"scripted") {
        m_scripted = true;
        continue;
      }
      if (event[u"event"].toString() == u"invalid") {
        std::fprintf(stderr, "SiDS server: invalid request: %s\n",
                     qPrintable(event[u"why"].toString()));
      }
      m_events << event;
    }
  }

  void waitUntilScripted() {
    m_scripted = false;
    QDeadlineTimer deadline(DeadlineMs);
    while (!m_scripted && !deadline.hasExpired()) {
      m_process.waitForReadyRead(100);
      readEvents();
    }
    if (!m_scripted) qFatal("the SiDS server did not take its script");
  }

  bool m_tls;
  QTemporaryDir m_certificates;
  QProcess m_process;
  int m_port = 0;
  QList<QJsonObject> m_events;
  bool m_scripted = false;
};

}  // namespace varnock::testing
