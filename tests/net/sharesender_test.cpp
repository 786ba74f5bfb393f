// SPDX-License-Identifier: GPL-3.0-or-later
// Sharing against a real SiDS server on the loopback (sidsserver.py), which reads every
// field as SatNOGS DB's telemetry view does and can fail as a real one does: records go
// in order, each once, whatever the server does meanwhile; a refusal is kept with the
// server's words and not tried again; the token goes over https only.
#include "net/sharesender.h"
#include "archive/sharequeue.h"
#include "sidsserver.h"

#include <QFile>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace varnock;
using varnock::testing::SidsServer;

namespace {

/// 2027-01-04 10:20:00 UTC, and a frame every minute after it.
constexpr qint64 PassStartMs = 1'799'058'000'000;
constexpr qint64 FrameMs = 60'000;

// Tens and units of n index the ten cut letters, so lines differ for n from 0 to 99 and repeat
// from 100 on. For n = 7 the letters are T and B, which gives "ATB" in the third code group.
QString frameLine(int n) {
  const QString cut = QStringLiteral("TAUV4E6BDN");
  const QString a = cut.mid(n / 10 % 10, 1), b = cut.mid(n % 10, 1);
  return QStringLiteral("BJ1SAXWXWTTTTTAA%1%2AUVD%3EAUETATNNNAAATTEAUVETTT4TXWXW").arg(a, b, b);
}

// The field checks below trace back to these values: the westerly longitude -5.125 goes out as
// "5.12500W", and the last frequency is what the Doppler shift is added to.
archive::ShareStamp stamp() {
  return {QStringLiteral("PA3XYZ"), 52.10417, -5.125, 36122, 435.790e6, false};
}

// What one run of a sender gave: its closing summary, and the entries it reported one by one on
// the way.
struct Pass {
  net::SharePass result;
  QList<archive::ShareEntry> done;
};

}  // namespace

class ShareSenderTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_folder;
  std::unique_ptr<archive::Archive> m_archive;
  // Number of the next frame within the test. Line text, time and offset all derive from it, so
  // passTimes(from, to) can name any stretch of what was heard.
  int m_stored = 0;

  // Opens the same file at each call, so it also serves to reopen the archive and to put a second
  // connection beside the first. A failure ends the whole run, as no test means anything without
  // an archive.
  std::unique_ptr<archive::Archive> openArchive() {
    archive::ArchiveProblem problem;
    auto opened = archive::Archive::open(m_folder.filePath(QStringLiteral("archive.sqlite")),
                                         archive::Archive::Purpose::Store, problem);
    if (!opened) qFatal("%s", qPrintable(problem.message()));
    return opened;
  }

  /// Frames heard live, the next `count` of the pass, with sharing on.
  void hear(int count, std::optional<QString> line = std::nullopt) {
    m_archive->shareStored(stamp());
    // m_stored is not reset here: hear(3) followed by hear(4) stores frames 0 to 6, a minute
    // apart.
    for (int i = 0; i < count; ++i, ++m_stored) {
      archive::Reading reading;
      reading.line = line.value_or(frameLine(m_stored));
      reading.utcMs = PassStartMs + m_stored * FrameMs;
      reading.source = {archive::SourceKind::SoundInput, QStringLiteral("USB Audio CODEC"), {}};
      reading.offsetSeconds = m_stored * 60.0;
      // QVERIFY would return from this helper alone and let the test go on with too few records;
      // qFatal stops everything.
      if (archive::Failed(m_archive->storeNow(reading))) qFatal("not stored");
    }
  }

  // Runs one pass from start to finish with a sender of its own, so nothing carries over between
  // calls except what the archive holds. timeoutMs goes to the sender; the wait for the whole pass
  // has the server's deadline.
  Pass share(const QString &address, const QString &token = {}, int timeoutMs = 10'000) {
    net::ShareSender sender;
    sender.setTimeoutMs(timeoutMs);
    Pass pass;
    connect(&sender, &net::ShareSender::recordDone, this,
            [&pass](const archive::ShareEntry &entry) { pass.done << entry; });
    // The spy and the connection above are in place before start(), so no signal of the pass is
    // missed.
    QSignalSpy finished(&sender, &net::ShareSender::finished);
    archive::Archive *archive = m_archive.get();
    sender.start([archive] { return archive; }, QUrl(address), token);
    // wait() runs the event loop the sender needs and counts just the signals that come while it
    // waits, so the pass has to end after start() has returned.
    if (!finished.wait(SidsServer::DeadlineMs)) qFatal("the pass did not end");
    pass.result = finished.first().first().value<net::SharePass>();
    return pass;
  }

  archive::ShareCounts counts() {
    // std::get throws if the queue answers with anything but counts, so a failed read cannot pass
    // for zeros.
    return std::get<archive::ShareCounts>(archive::ShareQueue(*m_archive, {}).counts());
  }

  /// The timestamps the server took, in the order it took them.
  static QStringList takenTimes(SidsServer &server) {
    QStringList times;
    for (const QJsonObject &fields : server.taken()) times << fields[u"timestamp"].toString();
    return times;
  }

  // Half-open: passTimes(2, 3) is the single time 2027-01-04T10:22:00.000Z. The text must match
  // the timestamp field to the millisecond digits, as it is compared as a string.
  static QStringList passTimes(int from, int to) {
    QStringList times;
    for (int i = from; i < to; ++i) {
      times << QDateTime::fromMSecsSinceEpoch(PassStartMs + i * FrameMs, Qt::UTC)
                   .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
    }
    return times;
  }

 private Q_SLOTS:
  // Done before any test, as the spies carry the summary in a QVariant and share() takes it out
  // with value().
  void initTestCase() { qRegisterMetaType<net::SharePass>(); }

  void init() {
    // Each test starts from a new file, so record ids begin at 1 again and nothing shared earlier
    // counts. cleanup() has closed the previous archive by then.
    QFile::remove(m_folder.filePath(QStringLiteral("archive.sqlite")));
    m_archive = openArchive();
    m_stored = 0;
  }
  void cleanup() { m_archive.reset(); }

  void aPassGoesInOrderEachOnceWithEveryField() {
    SidsServer server;
    hear(10);
    // Where the satellite was, for half of them, as the archive holds it once worked out.
    QVERIFY(m_archive->database().exec(
        "UPDATE record SET azimuth_deg = 123.456, elevation_deg = 42.04, range_km = 1800, "
        "doppler_hz = -4321.4 WHERE id % 2 = 0"));
    // Characters 15 to 17 are the third code group, after the 9 of the opening and two groups of
    // three. The record is the eleventh and counts as held, neither sent nor waiting.
    hear(1, frameLine(10).replace(15, 3, QStringLiteral("???")));  // a gap: held back
    const Pass pass = share(server.address());
    QVERIFY2(pass.result.stoppedBecause.isEmpty(), qPrintable(pass.result.stoppedBecause));
    QCOMPARE(pass.result.sent, 10);
    QCOMPARE(pass.result.waiting, 0);
    QCOMPARE(takenTimes(server), passTimes(0, 10));

    // taken[i] can be matched with frame i because the order was checked just above.
    const QList<QJsonObject> taken = server.taken();
    for (int i = 0; i < taken.size(); ++i) {
      const QJsonObject &fields = taken[i];
      QCOMPARE(fields[u"noradID"].toString(), QStringLiteral("36122"));
      QCOMPARE(fields[u"source"].toString(), QStringLiteral("PA3XYZ"));
      // The frame travels as the hex of the line's Latin-1 bytes, so it is decoded before it is
      // compared.
      QCOMPARE(QByteArray::fromHex(fields[u"frame"].toString().toLatin1()),
               frameLine(i).toLatin1());
      QCOMPARE(fields[u"latitude"].toString(), QStringLiteral("52.10417N"));
      QCOMPARE(fields[u"longitude"].toString(), QStringLiteral("5.12500W"));
      QCOMPARE(fields[u"longitude_deg"].toDouble(), -5.125);
      const bool placed = (i + 1) % 2 == 0;  // record ids start at 1
      QCOMPARE(fields.contains(u"azimuth"), placed);
      if (placed) {
        QCOMPARE(fields[u"azimuth"].toString(), QStringLiteral("123.5"));
        QCOMPARE(fields[u"elevation"].toString(), QStringLiteral("42.0"));
        // 435790000 Hz with a shift of -4321.4 Hz is 435785678.6, rounded to the whole hertz.
        QCOMPARE(fields[u"fDown"].toString(), QStringLiteral("435785679"));
      } else {
        QVERIFY(!fields.contains(u"elevation") && !fields.contains(u"fDown"));
      }
    }
    const archive::ShareCounts after = counts();
    QCOMPARE(after.sent, 10);
    QCOMPARE(after.held, 1);
    QCOMPARE(pass.done.size(), 10);
    QCOMPARE(pass.done.first().note, QStringLiteral("201 Created"));

    // Nothing more goes, however often a pass runs.
    QCOMPARE(share(server.address()).result.sent, 0);
    // Events are counted as well as records taken: ten requests for ten records, and none from the
    // second pass.
    QCOMPARE(server.events().size(), 10);
  }

  void everythingArrivesOnceWhenTheServerIsBack_data() {
    // The first column is a command for the server's script; the second must turn up both in the
    // pass's reason for stopping and in the note of the record that met the trouble.
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("said");
    QTest::newRow("server error") << "fail 1 500"
                                  << "500 Internal Server Error";
    QTest::newRow("too many at once") << "fail 1 429"
                                      << "429 Too Many Requests";
    QTest::newRow("connection dropped") << "drop 3"
                                        << "127.0.0.1: ";
    QTest::newRow("no answer") << "hang 1"
                               << "127.0.0.1 did not answer within 1 s";
    QTest::newRow("server down") << ""
                                 << "Connection refused";
  }

  void everythingArrivesOnceWhenTheServerIsBack() {
    QFETCH(QString, trouble);
    QFETCH(QString, said);
    SidsServer server;
    hear(3);
    // Three records are through before the trouble, so the last check also shows that they do not
    // go a second time.
    QCOMPARE(share(server.address()).result.sent, 3);
    hear(4);
    // A row without a command stops the server instead, and needs the restart further down.
    if (trouble.isEmpty()) {
      server.stop();
    } else {
      server.script(trouble);
    }
    // The short timeout keeps the unanswered case quick, and is the "1 s" its expected message
    // names.
    const Pass troubled = share(server.address(), {}, 1000);
    QCOMPARE(troubled.result.sent, 0);
    QCOMPARE(troubled.result.waiting, 4);
    QVERIFY2(troubled.result.stoppedBecause.contains(said),
             qPrintable(troubled.result.stoppedBecause));
    // The record that met the trouble says so, and the ones behind it were not tried.
    const auto waiting = std::get<QList<archive::ShareEntry>>(
        archive::ShareQueue(*m_archive, {}).latest(archive::ShareState::Waiting, 10));
    QCOMPARE(waiting.size(), 4);
    // The list runs from newest to oldest, so last() is the record whose turn came first.
    QCOMPARE(waiting.last().tries, 1);
    QVERIFY(waiting.last().note.contains(said));
    QCOMPARE(waiting.first().tries, 0);

    if (trouble.isEmpty()) server.restart();
    const Pass back = share(server.address());
    QCOMPARE(back.result.sent, 4);
    QCOMPARE(takenTimes(server), passTimes(0, 7));
  }

  void aRestartSendsWhatWaits() {
    SidsServer server;
    server.stop();
    hear(4);
    QCOMPARE(share(server.address()).result.waiting, 4);
    // Another run: the archive opened again, another sender.
    m_archive.reset();
    // The old archive is closed before this. No stamp is given again, so the four records go out
    // on what the file itself kept.
    m_archive = openArchive();
    server.restart();
    QCOMPARE(share(server.address()).result.sent, 4);
    QCOMPARE(takenTimes(server), passTimes(0, 4));
  }

  void aRefusalIsKeptWithTheServersWordsAndNotTriedAgain() {
    SidsServer server;
    hear(5);
    server.script(QStringLiteral("refuse ") + passTimes(2, 3).first());
    const Pass pass = share(server.address());
    // A refusal does not end the pass, unlike the troubles above: the two records behind the
    // refused one still go.
    QCOMPARE(pass.result.sent, 4);
    QCOMPARE(pass.result.refused, 1);
    const QString words =
        QStringLiteral("400 Bad Request: {\"frame\": [\"This frame is not wanted here.\"]}");
    QCOMPARE(pass.result.refusals,
             QStringList{QStringLiteral("2027-01-04 10:22:00 UTC: ") + words});
    QCOMPARE(takenTimes(server), passTimes(0, 2) + passTimes(3, 5));

    const auto refused = std::get<QList<archive::ShareEntry>>(
        archive::ShareQueue(*m_archive, {}).latest(archive::ShareState::Refused, 10));
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.first().note, words);
    QCOMPARE(refused.first().server, server.address());
    // Requests are compared rather than records taken, since a second refusal would leave the
    // taken list unchanged.
    const qsizetype requests = server.events().size();
    QCOMPARE(share(server.address()).result.sent, 0);
    QCOMPARE(server.events().size(), requests);  // not one more request
  }

  void twoSendersOnOneArchiveSendEachRecordOnce() {
    SidsServer server;
    hear(6);
    // A second connection to the same file, so the two senders can learn of each other through the
    // archive but share no object.
    auto second = openArchive();
    net::ShareSender first, other;
    QSignalSpy firstDone(&first, &net::ShareSender::finished);
    QSignalSpy otherDone(&other, &net::ShareSender::finished);
    archive::Archive *a = m_archive.get(), *b = second.get();
    first.start([a] { return a; }, QUrl(server.address()), {});
    other.start([b] { return b; }, QUrl(server.address()), {});
    // The loop of one wait drives both senders, so the other may finish during it. wait() does not
    // count a signal that came earlier; the check on the spy does.
    QVERIFY(firstDone.wait(SidsServer::DeadlineMs) || !firstDone.isEmpty());
    QVERIFY(otherDone.wait(SidsServer::DeadlineMs) || !otherDone.isEmpty());
    const auto one = firstDone.first().first().value<net::SharePass>();
    const auto two = otherDone.first().first().value<net::SharePass>();
    // How the six are split depends on timing, so the sum is checked, and that at least one sender
    // noticed the other.
    QCOMPARE(one.sent + two.sent, 6);
    QVERIFY(one.otherSender || two.otherSender);
    QCOMPARE(takenTimes(server), passTimes(0, 6));
  }

  void theTokenGoesOverHttpsOnly() {
    SidsServer secure(true);
    const QSslConfiguration system = QSslConfiguration::defaultConfiguration();
    hear(2);
    // A certificate that nothing trusts: nothing goes, and it is said.
    Pass pass = share(secure.address(), QStringLiteral("t0ken-of-the-test"));
    QCOMPARE(pass.result.sent, 0);
    QVERIFY2(pass.result.stoppedBecause.contains(u"certificate cannot be trusted"),
             qPrintable(pass.result.stoppedBecause));
    QVERIFY(secure.taken().isEmpty());

    // The test's own CA, trusted for this run only.
    QSslConfiguration trusting = system;
    trusting.addCaCertificates(QSslCertificate::fromPath(secure.caFile()));
    QSslConfiguration::setDefaultConfiguration(trusting);
    pass = share(secure.address(), QStringLiteral("t0ken-of-the-test"));
    // The default configuration holds for the whole process. It is put back before the checks,
    // because a failing QCOMPARE returns at once and would leave the test's CA trusted in whatever
    // runs next.
    QSslConfiguration::setDefaultConfiguration(system);
    // These are the two records the untrusted certificate held up: that failure left them waiting.
    QCOMPARE(pass.result.sent, 2);
    for (const QJsonObject &event : secure.events()) {
      if (event[u"event"].toString() == u"taken") {
        QCOMPARE(event[u"auth"].toString(), QStringLiteral("Token t0ken-of-the-test"));
      }
    }

    // Over http, the token would go in the clear: nothing is sent at all.
    SidsServer plain;
    hear(1);
    pass = share(plain.address(), QStringLiteral("t0ken-of-the-test"));
    QCOMPARE(pass.result.sent, 0);
    QCOMPARE(pass.result.waiting, 1);
    QVERIFY2(pass.result.stoppedBecause.startsWith(u"the API token goes only to https://"),
             qPrintable(pass.result.stoppedBecause));
    // The reason is text for people to read, so it must not repeat the token.
    QVERIFY(!pass.result.stoppedBecause.contains(u"t0ken"));
    QVERIFY(plain.events().isEmpty());
  }
};

// The sender and the spies need an event loop but no display, which a core application gives.
QTEST_GUILESS_MAIN(ShareSenderTest)
#include "sharesender_test.moc"
