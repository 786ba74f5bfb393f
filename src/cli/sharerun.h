// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// varnock-decode --share: the records it stores queued to be shared, and one pass through
// what waits at the end of the run; --set-token and --forget-token for the API token.

#include "archive/sharestamp.h"

#include <QString>
#include <QUrl>

#include <cstdio>
#include <optional>

namespace varnock::cli {

struct ShareOptions {
  archive::ShareStamp stamp;  ///< what each record stored in this run is queued with
  QUrl address;
  QString archivePath;
  /// The API token, read from where it is kept before anything is decoded; empty: none.
  QString token;
  bool quiet = false;
};

/// How long one record may wait for the server's answer, ms: a run tries each once.
inline constexpr int ShareTimeoutMs = 10'000;

/// The API token as it is kept; nothing where none is. On a keyring that fails or does
/// not answer, nothing with the reason in `problem`: then nothing may be sent.
std::optional<QString> ReadKeptToken(QString &problem, QString &note);

/// Sends what waits in the archive, oldest first, once each; says what went and what
/// still waits. 0 when nothing is left waiting, 1 when records wait (the server did not
/// take them yet), 2 when the archive could not be used.
int RunSharing(const ShareOptions &options, std::FILE *err);

/// --set-token: the token from standard input (not echoed at a terminal), kept in the
/// keyring or the token file. --forget-token: forgotten. 0 when done, 2 when not.
int RunSetToken(std::FILE *err);
int RunForgetToken(std::FILE *err);

}  // namespace varnock::cli
