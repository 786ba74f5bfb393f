// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the user set for sharing (Settings > Sharing), remembered under "sharing/…" beside
// the other settings, where the window and varnock-decode both read it. The API token is
// not among them: it is a secret, kept in the system's keyring (net/tokenstore.h).

#include <QString>

#include <optional>

namespace varnock::sharing {

/// SatNOGS DB's telemetry endpoint, which takes frames by the SiDS convention.
inline constexpr const char *DefaultShareAddress = "https://db.satnogs.org/api/telemetry/";

struct ShareSettings {
  bool enabled = false;  ///< nothing leaves the machine while this is off
  QString callsign;      ///< the station's call sign, upper case; empty: not set
  QString address = QString::fromLatin1(DefaultShareAddress);
  bool withGaps = false;  ///< records with groups not read go too

  static ShareSettings Load();
  void save() const;
};

/// A call sign as it is sent: trimmed and upper case. Nothing, with the reason in
/// `problem`, for one that cannot be a station's (3 to 20 letters, digits, '/' or '-').
std::optional<QString> CallsignFrom(const QString &text, QString &problem);

/// Why `address` cannot take records (not http or https, no host); nothing when it can.
std::optional<QString> WhyNotShareAddress(const QString &address);

}  // namespace varnock::sharing
