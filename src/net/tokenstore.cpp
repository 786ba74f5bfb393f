// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/tokenstore.h"

#include <qt6keychain/keychain.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace varnock::net {

namespace {

const QString Service = QStringLiteral("varnock");
const QString Key = QStringLiteral("sharing-token");
/// A token is a few dozen characters; a file far larger is no token file.
constexpr qint64 LargestToken = 4096;

QString systemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }

/// Whether the keyring answered for itself: the user said no, or it is locked. Only
/// where there is no keyring at all does the token go to the file instead.
bool keyringRefused(QKeychain::Error error) {
  return error == QKeychain::AccessDeniedByUser || error == QKeychain::AccessDenied;
}

QString fileNote(const QString &path, const QString &keyringProblem) {
  return QStringLiteral(
             "No system keyring answered (%1), so the API token is kept in %2, a file only you "
             "may read.")
      .arg(keyringProblem, path);
}

}  // namespace

TokenStore::TokenStore(QObject *parent) : QObject(parent) {}

QString TokenStore::FilePath() {
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return QDir(config).filePath(QStringLiteral("varnock/sharing-token"));
}

std::optional<QString> ReadTokenFile(const QString &path, QString &problem) {
  const QByteArray name = QFile::encodeName(path);
  const int descriptor = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) {
    if (errno != ENOENT)
      problem = QStringLiteral("%1 cannot be read: %2").arg(path, systemReason());
    return std::nullopt;
  }
  struct stat status = {};
  QFile file;
  const bool opened = ::fstat(descriptor, &status) == 0 &&
                      file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
  if (!opened) {
    problem = QStringLiteral("%1 cannot be read: %2").arg(path, systemReason());
    ::close(descriptor);
    return std::nullopt;
  }
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 || status.st_uid != ::getuid()) {
    // A secret others may read is no longer one: not used, and said.
    problem = QStringLiteral(
                  "%1 may be read by others, so its token is not used: set the token again, "
                  "or make the file yours alone (chmod 600)")
                  .arg(path);
    return std::nullopt;
  }
  const QString token = QString::fromUtf8(file.read(LargestToken)).trimmed();
  if (token.isEmpty()) return std::nullopt;
  return token;
}

std::optional<QString> WriteTokenFile(const QString &path, const QString &token) {
  const QFileInfo info(path);
  if (!QDir().mkpath(info.absolutePath())) {
    return QStringLiteral("its folder %1 cannot be made").arg(info.absolutePath());
  }
  // Made for the user alone from the start, written whole, then put in place: no one
  // else may read it at any moment, and a failed write leaves the old one.
  const QByteArray temporary = QFile::encodeName(path + QStringLiteral(".new"));
  ::unlink(temporary.constData());
  const int descriptor =
      ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) return systemReason();
  const QByteArray bytes = token.toUtf8() + '\n';
  const bool written =
      ::write(descriptor, bytes.constData(), std::size_t(bytes.size())) == bytes.size() &&
      ::fsync(descriptor) == 0;
  const QString why = written ? QString() : systemReason();
  ::close(descriptor);
  if (!written || ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
    const QString reason = written ? systemReason() : why;
    ::unlink(temporary.constData());
    return reason;
  }
  return std::nullopt;
}

// Each job has no parent and deletes itself once it has finished: the keyring's answer
// may come after this store is gone, and must find its job still there. The store is the
// context of each connection, so an answer after it is gone reaches no one.

void TokenStore::read() {
  auto *job = new QKeychain::ReadPasswordJob(Service);
  job->setKey(Key);
  connect(job, &QKeychain::Job::finished, this, [this, job](QKeychain::Job *) {
    if (job->error() == QKeychain::NoError && !job->textData().isEmpty()) {
      Q_EMIT readDone({job->textData(), TokenPlace::Keyring,
                       QStringLiteral("The API token is kept in the system keyring.")});
      return;
    }
    if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound) {
      readFileInstead({});
    } else if (keyringRefused(job->error())) {
      Q_EMIT readDone({std::nullopt, TokenPlace::None,
                       QStringLiteral("The system keyring did not give the API token: %1.")
                           .arg(job->errorString())});
    } else {
      readFileInstead(job->errorString());
    }
  });
  job->start();
}

void TokenStore::readFileInstead(const QString &keyringProblem) {
  QString problem;
  const std::optional<QString> token = ReadTokenFile(FilePath(), problem);
  TokenFound found;
  if (token) {
    found = {token, TokenPlace::File,
             keyringProblem.isEmpty()
                 ? QStringLiteral("The API token is kept in %1, a file only you may read.")
                       .arg(FilePath())
                 : fileNote(FilePath(), keyringProblem)};
  } else if (!problem.isEmpty()) {
    found.note = problem.left(1).toUpper() + problem.mid(1) + u'.';
  }
  QMetaObject::invokeMethod(
      this, [this, found] { Q_EMIT readDone(found); }, Qt::QueuedConnection);
}

void TokenStore::write(const QString &token) {
  auto *job = new QKeychain::WritePasswordJob(Service);
  job->setKey(Key);
  job->setTextData(token);
  connect(job, &QKeychain::Job::finished, this, [this, job, token](QKeychain::Job *) {
    if (job->error() == QKeychain::NoError) {
      // Only one place holds it: a file from a time without a keyring goes.
      QFile::remove(FilePath());
      Q_EMIT writeDone({true, TokenPlace::Keyring,
                        QStringLiteral("The API token is kept in the system keyring.")});
    } else if (keyringRefused(job->error())) {
      Q_EMIT writeDone({false, TokenPlace::None,
                        QStringLiteral("The system keyring did not take the API token: %1.")
                            .arg(job->errorString())});
    } else {
      writeFileInstead(token, job->errorString());
    }
  });
  job->start();
}

void TokenStore::writeFileInstead(const QString &token, const QString &keyringProblem) {
  TokenKept kept;
  if (const auto why = WriteTokenFile(FilePath(), token)) {
    kept.note = QStringLiteral(
                    "The API token could not be kept: no system keyring answered (%1), and %2 "
                    "cannot be written (%3).")
                    .arg(keyringProblem, FilePath(), *why);
  } else {
    kept = {true, TokenPlace::File, fileNote(FilePath(), keyringProblem)};
  }
  QMetaObject::invokeMethod(
      this, [this, kept] { Q_EMIT writeDone(kept); }, Qt::QueuedConnection);
}

void TokenStore::forget() {
  auto *job = new QKeychain::DeletePasswordJob(Service);
  job->setKey(Key);
  connect(job, &QKeychain::Job::finished, this, [this, job](QKeychain::Job *) {
    QString problem;
    if (!QFile::remove(FilePath()) && QFileInfo::exists(FilePath())) {
      problem = QStringLiteral("%1 cannot be removed").arg(FilePath());
    }
    if (keyringRefused(job->error())) {
      problem = QStringLiteral("the system keyring did not let it go: %1").arg(job->errorString());
    }
    Q_EMIT forgetDone(problem);
  });
  job->start();
}

}  // namespace varnock::net
