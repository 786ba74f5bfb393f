// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The command line's sharing options: --share with who heard the records and where they
// go, and the API token's --set-token and --forget-token.

#include "cli/sharerun.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>

#include <functional>
#include <optional>

namespace varnock::cli {

struct ShareCommandLine {
  const QCommandLineOption share{
      QStringLiteral("share"),
      QStringLiteral("Share the records with a telemetry database by the SiDS convention "
                     "(SatNOGS DB unless --share-url says otherwise): every record decoded is "
                     "stored and queued, then everything waiting is sent, oldest first, each "
                     "once. With no inputs, only what waits is sent. Needs a call sign and the "
                     "station. Status 1 when records are left waiting.")};
  const QCommandLineOption callsign{
      QStringLiteral("callsign"),
      QStringLiteral("With --share: your call sign, sent with each record; without it, the one "
                     "set in the window's settings."),
      QStringLiteral("CALL")};
  const QCommandLineOption address{
      QStringLiteral("share-url"),
      QStringLiteral("With --share: the SiDS server's address; without it, the one set in the "
                     "window's settings, or https://db.satnogs.org/api/telemetry/."),
      QStringLiteral("URL")};
  const QCommandLineOption gaps{
      QStringLiteral("share-gaps"),
      QStringLiteral("With --share: records with groups not read are shared too, with ??? for "
                     "each; without it, only frames heard whole.")};
  const QCommandLineOption setToken{
      QStringLiteral("set-token"),
      QStringLiteral("Read the sharing API token from standard input (one line, not echoed) and "
                     "keep it in the system keyring, or where there is none in a file only you "
                     "may read. It goes to https:// addresses only.")};
  const QCommandLineOption forgetToken{QStringLiteral("forget-token"),
                                       QStringLiteral("Forget the sharing API token.")};

  QList<QCommandLineOption> all() const {
    return {share, callsign, address, gaps, setToken, forgetToken};
  }
};

/// What --share asks for, from the command line and the window's settings: the call sign,
/// the station (`station`, from --station or the settings), the address, the token kept
/// and the archive. `fail` reports a usage error and does not return.
ShareOptions ShareOptionsFrom(const QCommandLineParser &parser, const ShareCommandLine &given,
                              const QString &stationGiven, int noradId, double downlinkHz,
                              const QString &archivePath,
                              const std::function<void(const QString &)> &fail);

/// Any sharing option given without --share is refused through `fail`.
void RefuseSharingOptionsAlone(const QCommandLineParser &parser, const ShareCommandLine &given,
                               const std::function<void(const QString &)> &fail);

}  // namespace varnock::cli
