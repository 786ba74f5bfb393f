// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the sharing API token is kept: the system's keyring (the Secret Service, through
// libsecret, by QtKeychain), and where there is no keyring a file only the user may read.
// The token is never written anywhere else, never logged and never shown; what this says
// names where it is, never what it is.

#include <QObject>
#include <QString>

#include <optional>

namespace varnock::net {

enum class TokenPlace { None, Keyring, File };

struct TokenFound {
  std::optional<QString> token;  ///< none when no token is kept
  TokenPlace place = TokenPlace::None;
  /// Where it is kept, or why it could not be read, for a person; empty when there is
  /// nothing to say.
  QString note;
};

struct TokenKept {
  bool kept = false;
  TokenPlace place = TokenPlace::None;
  QString note;  ///< where it went ("in the system keyring"), or why it could not go anywhere
};

/// Each call is answered once, by its signal, after the caller's own code has run.
class TokenStore : public QObject {
  Q_OBJECT

 public:
  explicit TokenStore(QObject *parent = nullptr);

  /// The file that keeps the token where there is no keyring.
  static QString FilePath();

  void read();
  /// Keeps `token` (not empty) in the keyring, or in the file where there is no keyring;
  /// only in one of them, never both.
  void write(const QString &token);
  /// Forgets the token, from the keyring and the file.
  void forget();

 Q_SIGNALS:
  void readDone(const varnock::net::TokenFound &found);
  void writeDone(const varnock::net::TokenKept &kept);
  void forgetDone(const QString &problem);

 private:
  void readFileInstead(const QString &keyringProblem);
  void writeFileInstead(const QString &token, const QString &keyringProblem);
};

/// Reads the token file; none where there is no file. `problem` says why a file there was
/// not used (it may be read by others, it cannot be read).
std::optional<QString> ReadTokenFile(const QString &path, QString &problem);
/// Writes the token file whole, readable and writable by the user alone; the reason when
/// it cannot be written.
std::optional<QString> WriteTokenFile(const QString &path, const QString &token);

}  // namespace varnock::net
