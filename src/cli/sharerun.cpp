// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/sharerun.h"

#include "archive/sharequeue.h"
#include "cli/decoderun.h"
#include "net/sharesender.h"
#include "net/tokenstore.h"

#include <QEventLoop>
#include <QTimer>

#include <termios.h>
#include <unistd.h>

namespace varnock::cli {

namespace {

/// A keyring that has not answered in this long is taken to have none to give.
constexpr int KeyringAnswerMs = 15'000;

// Callers pass the bare message: the program's name and the line's end are added here.
void say(std::FILE *err, const QString &message) {
  WriteOut(err, (QStringLiteral("varnock-decode: ") + message + u'\n').toUtf8());
}

// Only 1 takes the singular, so 0 gives "0 records".
QString recordsText(qint64 count) {
  return count == 1 ? QStringLiteral("1 record") : QStringLiteral("%1 records").arg(count);
}

/// Runs the event loop until `done` is called, or the deadline passes: false then.
template <typename Start>
bool waitFor(Start start, int deadlineMs) {
  // The function handed to start refers to loop and finished in this frame, so it may be called
  // only while waitFor is running.
  QEventLoop loop;
  bool finished = false;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  start([&] {
    finished = true;
    loop.quit();
  });
  // start may have called done already. Quitting a loop that is not yet running has no effect, so
  // without this test an immediate answer would be followed by a wait for the whole deadline.
  if (!finished) {
    deadline.start(deadlineMs);
    loop.exec();
  }
  return finished;
}

/// A line from standard input, not echoed where it is a terminal.
QString readSecretLine(std::FILE *err) {
  const bool terminal = isatty(STDIN_FILENO);
  termios before = {};
  if (terminal && tcgetattr(STDIN_FILENO, &before) == 0) {
    termios quiet = before;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // TCSAFLUSH also drops what was typed but not yet read, so the token begins with what is typed
    // after echo goes off.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::fputs("API token: ", err);
    std::fflush(err);
  }
  QByteArray line;
  // Stops at a line's end, at the end of input or at 4096 bytes kept, so a piped token needs no
  // newline. c is an int because EOF must stay distinct from the byte 0xFF.
  for (int c = std::fgetc(stdin); c != EOF && c != '\n' && line.size() < 4096;
       c = std::fgetc(stdin)) {
    line += char(c);
  }
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
    // The Enter that ended the token was not echoed, so the cursor is still on the prompt's line.
    std::fputs("\n", err);
  }
  // Trimming also removes the carriage return of a line that ends in CR LF.
  return QString::fromUtf8(line).trimmed();
}

}  // namespace

std::optional<QString> ReadKeptToken(QString &problem, QString &note) {
  net::TokenStore store;
  net::TokenFound found;
  const bool answered = waitFor(
      [&](auto done) {
        // Connected before read() is called, so an answer given from within that call is not
        // missed.
        QObject::connect(&store, &net::TokenStore::readDone, &store,
                         [&found, done](const net::TokenFound &what) {
                           found = what;
                           done();
                         });
        store.read();
      },
      KeyringAnswerMs);
  if (!answered) {
    problem = QStringLiteral(
                  "the system keyring did not answer within %1 s, so the API token "
                  "is not known; nothing was shared")
                  .arg(KeyringAnswerMs / 1000);
    return std::nullopt;
  }
  note = found.note;
  // All three conditions matter: no token, no place and no note simply means that none is kept,
  // while a note that comes with a token is passed on and stops nothing.
  if (!found.token && found.place == net::TokenPlace::None && !found.note.isEmpty()) {
    // A keyring that refused, or a token file others may read: said, and nothing sent.
    problem = found.note;
    return std::nullopt;
  }
  // An empty string is a valid answer here, so callers must test the optional and not the text.
  return found.token.value_or(QString());
}

int RunSharing(const ShareOptions &options, std::FILE *err) {
  archive::ArchiveProblem problem;
  // Purpose::Store makes the archive when the file is missing, so a first run with nothing stored
  // is not refused for that.
  const auto archive =
      archive::Archive::open(options.archivePath, archive::Archive::Purpose::Store, problem);
  if (!archive) {
    say(err, QStringLiteral("nothing was shared: ") + problem.message());
    return UsageOrInputError;
  }
  // Held back by a setting that changed since (gaps are welcome now), they go too.
  archive::ShareQueue(*archive, {}).releaseHeld(options.stamp.withGaps);

  net::ShareSender sender;
  // This limit is for one record, 10 s; the pass as a whole gets the largest int in milliseconds,
  // nearly 25 days.
  sender.setTimeoutMs(ShareTimeoutMs);
  net::SharePass pass;
  // A server that answers each in time lets any number go; the deadline is against a hang.
  waitFor(
      [&](auto done) {
        QObject::connect(&sender, &net::ShareSender::finished, &sender,
                         [&pass, done](const net::SharePass &result) {
                           pass = result;
                           done();
                         });
        // The archive stays owned here. It is declared before sender and so destroyed after it,
        // which keeps this pointer valid for as long as the sender exists.
        archive::Archive *opened = archive.get();
        sender.start([opened] { return opened; }, options.address, options.token);
      },
      std::numeric_limits<int>::max());

  // A user name or password written into the address stays out of the messages.
  const QString address = options.address.toString(QUrl::RemoveUserInfo);
  for (const QString &refusal : std::as_const(pass.refusals)) {
    say(err, QStringLiteral("refused by %1: %2").arg(options.address.host(), refusal));
  }
  // quiet hides the summary only when nothing waits and the archive held up. Records refused or
  // held back do not bring it out, though each refusal has been printed above.
  if (!options.quiet || pass.waiting > 0 || pass.archiveProblem) {
    QStringList parts;
    // With 3 sent, 1 refused and none held or waiting, the line reads "shared: 3 records sent to",
    // the address, then "; 1 refused".
    parts << QStringLiteral("%1 sent to %2").arg(recordsText(pass.sent), address);
    if (pass.refused > 0) parts << QStringLiteral("%1 refused").arg(pass.refused);
    if (pass.held > 0) {
      parts << QStringLiteral("%1 held back, without a UTC or with groups not read")
                   .arg(recordsText(pass.held));
    }
    if (pass.waiting > 0) {
      parts << QStringLiteral("%1 waiting (%2); they go with the next --share")
                   .arg(recordsText(pass.waiting), pass.stoppedBecause);
    }
    say(err, QStringLiteral("shared: ") + parts.join(QStringLiteral("; ")));
  }
  // Tested first, so an archive problem gives 2 even when records also wait.
  if (pass.archiveProblem) return UsageOrInputError;
  // The decoder's status names serve here for 1 and 0; records refused or held back still count as
  // 0.
  return pass.waiting > 0 ? NoneDecoded : Decoded;
}

int RunSetToken(std::FILE *err) {
  const QString token = readSecretLine(err);
  // A blank line ends here too, before the store is touched, so a token kept earlier stays.
  if (token.isEmpty()) {
    say(err, QStringLiteral("no API token on standard input; nothing was kept"));
    return UsageOrInputError;
  }
  net::TokenStore store;
  net::TokenKept kept;
  const bool answered = waitFor(
      [&](auto done) {
        QObject::connect(&store, &net::TokenStore::writeDone, &store,
                         [&kept, done](const net::TokenKept &what) {
                           kept = what;
                           done();
                         });
        store.write(token);
      },
      KeyringAnswerMs);
  if (!answered) {
    say(err, QStringLiteral("the system keyring did not answer; the API token was not kept"));
    return UsageOrInputError;
  }
  // The store's note is printed on success and on failure alike; only kept.kept decides the
  // status.
  say(err, kept.note);
  return kept.kept ? Decoded : UsageOrInputError;
}

int RunForgetToken(std::FILE *err) {
  net::TokenStore store;
  QString problem;
  const bool answered = waitFor(
      [&](auto done) {
        QObject::connect(&store, &net::TokenStore::forgetDone, &store,
                         [&problem, done](const QString &what) {
                           // An empty text from the store means that the token was forgotten.
                           problem = what;
                           done();
                         });
        store.forget();
      },
      KeyringAnswerMs);
  // Silence is treated as a failure, since the token's state is then unknown.
  if (!answered) problem = QStringLiteral("the system keyring did not answer");
  if (!problem.isEmpty()) {
    say(err, QStringLiteral("the API token may still be kept: ") + problem);
    return UsageOrInputError;
  }
  say(err, QStringLiteral("the API token is forgotten"));
  return Decoded;
}

}  // namespace varnock::cli
