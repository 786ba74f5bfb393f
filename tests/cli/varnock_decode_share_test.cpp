// SPDX-License-Identifier: GPL-3.0-or-later
// varnock-decode --share against a real SiDS server on the loopback, run as a user runs
// it: nothing goes without a call sign and a place; a run stores, queues and sends, each
// record once, in order; records wait through a server that is down, over restarts of
// the program, and go when it is back; a refusal is said in the server's words and not
// tried again; the API token comes in on standard input, is kept in a file only the user
// may read where there is no keyring (or in the keyring, run by keyring.sh), and goes
// over https only.
#include "sidsserver.h"
#include "writefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using varnock::testing::SidsServer;
using varnock::testing::WriteFile;

namespace {

struct Run {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

/// A pass of `count` frames as a history export, a minute apart from 10:20 UTC.
QByteArray passExport(int count) {
  const QString cut = QStringLiteral("TAUV4E6BDN");
  QByteArray lines;
  for (int f = 0; f < count; ++f) {
    const QString line = QStringLiteral(
                             "BJ1SA XW XW TTT TTA A%1%2 AUV DAE AUE TAT NNN AAA TTE "
                             "AUV ETT T4T XW XW")
                             .arg(cut[f / 10], cut[f % 10]);
    const QString utc = QStringLiteral("2027-01-04T10:%1:00.000Z").arg(20 + f);
    const QJsonObject heard{{"kind", "sound input"}, {"source", "USB Audio CODEC"},
                            {"line", line},          {"unreadable", 0},
                            {"time", f * 60.0},      {"utc", utc}};
    const QJsonObject record{{"utc", utc}, {"line", line}, {"heard", QJsonArray{heard}}};
    lines += QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
  }
  return lines;
}

QStringList passTimes(int from, int to) {
  QStringList times;
  for (int f = from; f < to; ++f) times << QStringLiteral("2027-01-04T10:%1:00.000Z").arg(20 + f);
  return times;
}

}  // namespace

class VarnockDecodeShareTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_home;
  QString m_archive;

  /// varnock-decode with a home of its own; no keyring unless the test runs under one.
  Run decode(const QStringList &arguments, const QByteArray &input = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       m_home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    if (!qEnvironmentVariableIsSet("VARNOCK_TEST_KEYRING")) {
      environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
      environment.remove(QStringLiteral("DISPLAY"));
    }
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VARNOCK_DECODE), arguments);
    process.waitForStarted();
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60'000)) process.kill();
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
  }

  QStringList shareTo(const QString &address) const {
    return {QStringLiteral("--share"),
            QStringLiteral("--callsign"),
            QStringLiteral("pa3xyz"),
            QStringLiteral("--station"),
            QStringLiteral("JO22nc"),
            QStringLiteral("--share-url"),
            address,
            QStringLiteral("--archive"),
            m_archive};
  }

  QString passFile(int count) {
    return WriteFile(m_home, QStringLiteral("pass%1.jsonl").arg(count), passExport(count));
  }

  static QStringList takenTimes(SidsServer &server) {
    QStringList times;
    for (const QJsonObject &fields : server.taken()) times << fields[u"timestamp"].toString();
    return times;
  }

  /// Every file of the home, but the archive and its log, holds none of `secret`.
  void verifySecretNowhereBut(const QByteArray &secret, const QString &allowed) {
    QDirIterator files(m_home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString path = files.next();
      if (path == allowed) continue;
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadOnly));
      QVERIFY2(!file.readAll().contains(secret), qPrintable(path + QStringLiteral(" holds it")));
    }
  }

 private Q_SLOTS:
  void init() {
    QDir(m_home.path()).removeRecursively();
    QDir().mkpath(m_home.path());
    m_archive = m_home.filePath(QStringLiteral("archive.sqlite"));
  }

  void nothingGoesWithoutACallSignAndAPlace_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");
    QTest::newRow("no call sign") << QStringList{"--share", "--station", "JO22nc"}
                                  << "--share: no call sign is set";
    QTest::newRow("no place") << QStringList{"--share", "--callsign", "PA3XYZ"}
                              << "--share needs the station's place";
    QTest::newRow("no call sign at all")
        << QStringList{"--share", "--callsign", "x", "--station", "JO22nc"}
        << "'x' is no call sign";
    QTest::newRow("not an address")
        << QStringList{"--share", "--callsign",  "PA3XYZ",          "--station",
                       "JO22nc",  "--share-url", "ftp://127.0.0.1/"}
        << "--share-url: 'ftp://127.0.0.1/' is no https:// or http://";
    QTest::newRow("not shared") << QStringList{"--callsign", "PA3XYZ"}
                                << "--callsign goes with --share";
  }

  void nothingGoesWithoutACallSignAndAPlace() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    SidsServer server;
    if (arguments.contains(u"--share") && !arguments.contains(u"--share-url")) {
      arguments << QStringLiteral("--share-url") << server.address();
    }
    const Run run = decode(arguments << QStringLiteral("--archive") << m_archive << passFile(3));
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(said.toUtf8()), run.err.constData());
    QVERIFY(run.out.isEmpty());
    QVERIFY(server.events().isEmpty());
    QVERIFY(!QFileInfo::exists(m_archive));
  }

  void aRunStoresAndSendsEachRecordOnceInOrder() {
    SidsServer server;
    const Run run = decode(shareTo(server.address())
                           << QStringLiteral("--format") << QStringLiteral("csv") << passFile(5));
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains("shared: 5 records sent to " + server.address().toUtf8()),
             run.err.constData());
    QCOMPARE(takenTimes(server), passTimes(0, 5));
    QVERIFY(!server.taken().isEmpty());
    const QJsonObject first = server.taken().first();
    QCOMPARE(first[u"source"].toString(), QStringLiteral("PA3XYZ"));
    QCOMPARE(first[u"latitude"].toString(), QStringLiteral("52.10417N"));
    QCOMPARE(first[u"longitude"].toString(), QStringLiteral("5.12500E"));
    QVERIFY(first[u"version"].toString().startsWith(u"varnock-"));

    // The same pass again: stored once, queued once, sent once.
    const Run again = decode(shareTo(server.address()) << passFile(5));
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.err.contains("shared: 0 records sent"), again.err.constData());
    QCOMPARE(server.events().size(), 5);
  }

  void recordsWaitThroughADownServerAndRestartsThenGoOnce() {
    SidsServer server;
    server.stop();
    // Decoded and stored, though nothing could be sent: the decoding's status.
    const Run down = decode(shareTo(server.address()) << passFile(4));
    QCOMPARE(down.exitCode, 0);
    QVERIFY2(down.err.contains("4 records waiting (127.0.0.1: Connection refused); they go with "
                               "the next --share"),
             down.err.constData());
    // Each run tries again, once; they wait on.
    const Run stillDown = decode(shareTo(server.address()));
    QCOMPARE(stillDown.exitCode, 1);
    QVERIFY(stillDown.out.isEmpty());

    server.restart();
    server.script(QStringLiteral("fail 1 503"));
    const Run troubled = decode(shareTo(server.address()));
    QCOMPARE(troubled.exitCode, 1);
    QVERIFY2(troubled.err.contains("503 Service Unavailable"), troubled.err.constData());
    const Run back = decode(shareTo(server.address()));
    QCOMPARE(back.exitCode, 0);
    QVERIFY2(back.err.contains("shared: 4 records sent"), back.err.constData());
    QCOMPARE(takenTimes(server), passTimes(0, 4));
  }

  void aRefusalIsSaidInTheServersWordsAndNotTriedAgain() {
    SidsServer server;
    server.script(QStringLiteral("refuse ") + passTimes(1, 2).first());
    const Run run = decode(shareTo(server.address()) << passFile(3));
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains("refused by 127.0.0.1: 2027-01-04 10:21:00 UTC: 400 Bad Request: "
                              "{\"frame\": [\"This frame is not wanted here.\"]}"),
             run.err.constData());
    QVERIFY2(run.err.contains("shared: 2 records sent to"), run.err.constData());
    QVERIFY(run.err.contains("1 refused"));
    const qsizetype requests = server.events().size();
    QCOMPARE(decode(shareTo(server.address())).exitCode, 0);  // nothing waits
    QCOMPARE(server.events().size(), requests);
  }

  void theTokenIsKeptForTheUserAloneAndGoesOverHttpsOnly() {
    if (qEnvironmentVariableIsSet("VARNOCK_TEST_KEYRING")) QSKIP("run without a keyring");
    const QByteArray token = "9f2c1e0d8b7a6f5e4d3c2b1a0f9e8d7c6b5a4f3e";
    const Run kept = decode({QStringLiteral("--set-token")}, token + '\n');
    QCOMPARE(kept.exitCode, 0);
    const QString file = m_home.filePath(QStringLiteral("config/varnock/sharing-token"));
    QVERIFY2(kept.err.contains("so the API token is kept in " + file.toUtf8() +
                               ", a file only you may read."),
             kept.err.constData());
    QVERIFY(!kept.err.contains(token) && !kept.out.contains(token));
    QCOMPARE(QFileInfo(file).permissions() &
                 ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
             QFile::Permissions());

    // Over http the token would go in the clear: refused before anything is done.
    SidsServer plain;
    const Run refused = decode(shareTo(plain.address()) << passFile(2));
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains("the API token goes only to https:// addresses, and " +
                                  plain.address().toUtf8() + " is not one: nothing was sent"),
             refused.err.constData());
    QVERIFY(plain.events().isEmpty());
    QVERIFY(!refused.err.contains(token));

    // Over https, the certificate is checked: one that nothing here trusts takes nothing.
    // (That the token goes in the header over https: sharesender_test, which trusts the
    // test's CA for its own run.)
    SidsServer secure(true);
    const Run untrusted = decode(shareTo(secure.address()) << passFile(2));
    QCOMPARE(untrusted.exitCode, 0);
    QVERIFY2(untrusted.err.contains("2 records waiting (127.0.0.1's certificate cannot be trusted"),
             untrusted.err.constData());
    QVERIFY(secure.taken().isEmpty());
    verifySecretNowhereBut(token, file);

    // A token file others may read is not used, and nothing goes.
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    const Run loose = decode(shareTo(secure.address()) << passFile(1));
    QCOMPARE(loose.exitCode, 2);
    QVERIFY2(loose.err.contains("may be read by others, so its token is not used"),
             loose.err.constData());

    const Run forgotten = decode({QStringLiteral("--forget-token")});
    QCOMPARE(forgotten.exitCode, 0);
    QVERIFY(!QFileInfo::exists(file));
  }

  void theTokenIsKeptInTheSystemKeyring() {
    if (!qEnvironmentVariableIsSet("VARNOCK_TEST_KEYRING")) QSKIP("keyring.sh runs this");
    const QByteArray token = "keyring-token-0123456789abcdef";
    const Run kept = decode({QStringLiteral("--set-token")}, token + '\n');
    QCOMPARE(kept.exitCode, 0);
    QVERIFY2(kept.err.contains("The API token is kept in the system keyring."),
             kept.err.constData());
    QVERIFY(!QFileInfo::exists(m_home.filePath(QStringLiteral("config/varnock/sharing-token"))));
    // The keyring itself, asked by a tool of its own, holds it.
    QProcess lookup;
    lookup.start(QStringLiteral("secret-tool"),
                 {QStringLiteral("lookup"), QStringLiteral("server"), QStringLiteral("varnock"),
                  QStringLiteral("user"), QStringLiteral("sharing-token")});
    QVERIFY(lookup.waitForFinished(20'000));
    QCOMPARE(lookup.readAllStandardOutput().trimmed(), token);

    // Known to the program: it will not let it go over http.
    SidsServer plain;
    const Run refused = decode(shareTo(plain.address()) << passFile(1));
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains("the API token goes only to https:// addresses"),
             refused.err.constData());
    QVERIFY(plain.events().isEmpty());
    verifySecretNowhereBut(token, {});
    QCOMPARE(decode({QStringLiteral("--forget-token")}).exitCode, 0);
    lookup.start(QStringLiteral("secret-tool"),
                 {QStringLiteral("lookup"), QStringLiteral("server"), QStringLiteral("varnock"),
                  QStringLiteral("user"), QStringLiteral("sharing-token")});
    QVERIFY(lookup.waitForFinished(20'000));
    QVERIFY(lookup.readAllStandardOutput().isEmpty());
  }
};

QTEST_GUILESS_MAIN(VarnockDecodeShareTest)
#include "varnock_decode_share_test.moc"
