// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/shareoptions.h"

#include "net/sidsclient.h"
#include "orbit/station.h"
#include "orbitsettings.h"
#include "sharing/sharesettings.h"

namespace varnock::cli {

// Gathers what a sharing run needs from the command line and the saved settings, and refuses
// sharing options given without --share. Each value is checked in turn, and the first bad one ends
// the run through fail. That function must not return: the optionals are dereferenced after their
// checks with no other guard.
ShareOptions ShareOptionsFrom(const QCommandLineParser &parser, const ShareCommandLine &given,
                              const QString &stationGiven, int noradId, double downlinkHz,
                              const QString &archivePath,
                              const std::function<void(const QString &)> &fail) {
  const sharing::ShareSettings saved = sharing::ShareSettings::Load();
  ShareOptions options;
  options.archivePath = archivePath;
  QString problem;
  // The option's presence decides, not its text: an empty --callsign is checked as given and does
  // not fall back to the saved one.
  const QString callsignText =
      parser.isSet(given.callsign) ? parser.value(given.callsign) : saved.callsign;
  const std::optional<QString> callsign = sharing::CallsignFrom(callsignText, problem);
  if (!callsign)
    fail(QStringLiteral("--share: %1 (--callsign, or the window's settings)").arg(problem));
  // Here an empty text does fall back to the settings, unlike the call sign and the address.
  const QString stationText = stationGiven.isEmpty() ? OrbitSettings::Load().station : stationGiven;
  if (stationText.isEmpty()) {
    fail(QStringLiteral("--share needs the station's place: --station, or the window's settings"));
  }
  const std::optional<orbit::Station> station = orbit::ParseStation(stationText, problem);
  if (!station) fail(QStringLiteral("--share: the station: %1").arg(problem));
  const QString address = parser.isSet(given.address) ? parser.value(given.address) : saved.address;
  if (const auto why = sharing::WhyNotShareAddress(address))
    fail(QStringLiteral("--share-url: ") + *why);

  // The values go in by position, so their order must follow ShareStamp's fields. The call sign is
  // the one CallsignFrom returned, not the text as typed.
  options.stamp = {*callsign, station->latitudeDeg, station->longitudeDeg,
                   noradId,   downlinkHz,           parser.isSet(given.gaps)};
  options.address = QUrl(address.trimmed());
  QString note;
  // Only a missing value is a failure; an empty token means none is kept, and goes on to the check
  // below.
  const std::optional<QString> token = ReadKeptToken(problem, note);
  if (!token) fail(problem);
  options.token = *token;
  // Refused before anything is decoded: not one record goes without the token.
  if (const auto why = net::SidsClient::WhyTokenMayNotGo(options.address, options.token)) {
    fail(*why);
  }
  return options;
}

void RefuseSharingOptionsAlone(const QCommandLineParser &parser, const ShareCommandLine &given,
                               const std::function<void(const QString &)> &fail) {
  // The token's own two options are not in this list, so they pass here without --share.
  for (const QCommandLineOption &option : {given.callsign, given.address, given.gaps}) {
    if (parser.isSet(option))
      fail(QStringLiteral("--%1 goes with --share").arg(option.names().first()));
  }
}

}  // namespace varnock::cli
