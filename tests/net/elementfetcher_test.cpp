// SPDX-License-Identifier: GPL-3.0-or-later
// The fetcher against a real HTTP server on the loopback that answers well, wrongly,
// slowly, endlessly or not at all; the kept copy changes only with a good answer.
#include "net/elementfetcher.h"
#include "orbit/elementfile.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QtTest>

using namespace varnock;

// Qt Test runs the slots in the order they are declared, and that order matters: the good answer
// comes first and leaves the kept copy that the failure rows then compare against.
class ElementFetcherTest : public QObject {
  Q_OBJECT

  QProcess m_server;
  // Known only once the server has told its port in initTestCase.
  QString m_base;

  // Runs one fetch to its end and returns the outcome. The spy is attached before the fetch starts
  // so that no signal is missed, and its wait runs the event loop.
  net::FetchOutcome fetch(const QString &address, int timeoutMs = 10000) {
    net::ElementFetcher fetcher;
    fetcher.setTimeoutMs(timeoutMs);
    QSignalSpy spy(&fetcher, &net::ElementFetcher::fetched);
    fetcher.fetch(QUrl(address), orbit::Xw1CatalogueNumber);
    if (!spy.wait(20000)) qFatal("no answer from the fetcher for %s", qPrintable(address));
    // On failure QCOMPARE returns without a value, which a function returning an outcome cannot
    // do, so it sits in a lambda of its own.
    [&] { QCOMPARE(spy.size(), 1); }();
    return spy.first().first().value<net::FetchOutcome>();
  }

  // Empty when there is no file, so a caller that compares copies must first check that there is
  // one.
  static QByteArray keptCopy() {
    QFile file(orbit::FetchedElementsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

 private Q_SLOTS:
  void initTestCase() {
    qRegisterMetaType<net::FetchOutcome>();
    // The kept copy goes to a test folder of its own, never a real user's.
    QStandardPaths::setTestModeEnabled(true);
    // A copy left by an earlier run would let the later tests pass without the good fetch. The
    // path is asked for only after test mode is on, or it would name the user's own file.
    QFile::remove(orbit::FetchedElementsPath());
    m_server.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(VARNOCK_SOURCE_DIR "/tests/support/elementserver.py")});
    QVERIFY(m_server.waitForStarted());
    QVERIFY(m_server.waitForReadyRead(10000));
    // The server's first line of output is its port; text that is no number gives 0, which the
    // next check refuses.
    const int port = m_server.readLine().trimmed().toInt();
    QVERIFY(port > 0);
    m_base = QStringLiteral("http://127.0.0.1:%1").arg(port);
  }

  void cleanupTestCase() {
    m_server.closeWriteChannel();
    if (!m_server.waitForFinished(5000)) m_server.kill();
    QFile::remove(orbit::FetchedElementsPath());
  }

  void aGoodAnswerGivesTheSetAndIsKept() {
    const net::FetchOutcome outcome = fetch(m_base + QStringLiteral("/xw1.tle"));
    QVERIFY2(outcome.problem.isEmpty(), qPrintable(outcome.problem));
    QVERIFY(outcome.set);
    QCOMPARE(outcome.set->catalogueNumber, 36122);
    QCOMPARE(outcome.set->name, QStringLiteral("XIWANG-1 (HOPE-1)"));
    QVERIFY(keptCopy().startsWith("XIWANG-1 (HOPE-1)\n1 36122U"));
  }

  // Each problem is only a part of the message, as the full one may hold the address with its
  // changing port. The endless answer gets 30 s, longer than the 20 s fetch() waits, so it must be
  // ended by its size and not by the timeout.
  void everyFailureSaysWhyAndKeepsTheCopy_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("problem");
    QTest::newRow("other satellites only")
        << "/others.tle" << 10000 << "/others.tle: no element set for catalogue number 36122";
    QTest::newRow("not found") << "/missing" << 10000
                               << "/missing answered 404 (Not Found) instead";
    QTest::newRow("server error") << "/broken" << 10000
                                  << "/broken answered 500 (Internal Server Error)";
    QTest::newRow("too slow") << "/slow" << 1000 << "/slow did not answer within 1 s";
    QTest::newRow("connection dropped") << "/dropped" << 10000 << "cannot fetch element sets";
    QTest::newRow("endless answer") << "/huge" << 30000 << "sent more than element sets can fill";
  }

  void everyFailureSaysWhyAndKeepsTheCopy() {
    QFETCH(QString, path);
    QFETCH(int, timeoutMs);
    QFETCH(QString, problem);
    const QByteArray before = keptCopy();
    // Without this, two missing copies would compare as equal below.
    QVERIFY(!before.isEmpty());
    const net::FetchOutcome outcome = fetch(m_base + path, timeoutMs);
    QVERIFY(!outcome.set);
    QVERIFY2(outcome.problem.contains(problem), qPrintable(outcome.problem));
    QCOMPARE(keptCopy(), before);
    // So the orbit is still known.
    QString why;
    QVERIFY(orbit::ReadElementFile(orbit::FetchedElementsPath(), 36122, why));
  }

  void aServerThatIsDownOrNoAddressAtAll() {
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    // Listening without a port number lets the system pick a free one. It must be read before
    // close(), after which serverPort() gives 0.
    const quint16 port = closed.serverPort();
    closed.close();  // nothing listens there now
    net::FetchOutcome outcome = fetch(QStringLiteral("http://127.0.0.1:%1/xw1.tle").arg(port));
    QVERIFY(!outcome.set);
    QVERIFY2(outcome.problem.contains(u"refused"), qPrintable(outcome.problem));
    outcome = fetch(QStringLiteral("file:///etc/passwd"));
    QCOMPARE(outcome.problem, QStringLiteral("'file:///etc/passwd' is no http or https address"));
  }
};

QTEST_GUILESS_MAIN(ElementFetcherTest)
#include "elementfetcher_test.moc"
