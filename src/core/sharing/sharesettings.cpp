// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/sharesettings.h"

#include "usersettings.h"

#include <QRegularExpression>
#include <QUrl>

namespace varnock::sharing {

namespace {
// Keeps the sharing choices in the user's settings and tests a call sign and an address for use.
// ShareSettings moves its four fields between memory and the keys below; Load and save must use
// the same ones, or a saved choice is not found again. Neither checks what it carries:
// CallsignFrom and WhyNotShareAddress do that apart, so a caller has to ask them itself.
const QString EnabledKey = QStringLiteral("sharing/enabled");
const QString CallsignKey = QStringLiteral("sharing/callsign");
const QString AddressKey = QStringLiteral("sharing/address");
const QString GapsKey = QStringLiteral("sharing/withGaps");
}  // namespace

ShareSettings ShareSettings::Load() {
  const auto settings = UserSettings();
  ShareSettings loaded;
  loaded.enabled = settings->value(EnabledKey, false).toBool();
  loaded.callsign = settings->value(CallsignKey).toString();
  // The fallback is the struct's own default address, so the two cannot drift apart.
  loaded.address = settings->value(AddressKey, loaded.address).toString();
  loaded.withGaps = settings->value(GapsKey, false).toBool();
  return loaded;
}

// The values reach the disk at the latest when the QSettings object is destroyed on return.
void ShareSettings::save() const {
  const auto settings = UserSettings();
  settings->setValue(EnabledKey, enabled);
  settings->setValue(CallsignKey, callsign);
  settings->setValue(AddressKey, address);
  settings->setValue(GapsKey, withGaps);
}

// `problem` is written only on failure; on success it keeps what it held.
std::optional<QString> CallsignFrom(const QString &text, QString &problem) {
  const QString callsign = text.trimmed().toUpper();
  static const QRegularExpression shape(QStringLiteral("^[A-Z0-9/-]{3,20}$"));
  if (callsign.isEmpty()) {
    problem = QStringLiteral("no call sign is set");
    return std::nullopt;
  }
  // The shape alone would let "ABC" or "---" pass, so at least one digit is asked for as well.
  if (!shape.match(callsign).hasMatch() ||
      !callsign.contains(QRegularExpression(QStringLiteral("[0-9]")))) {
    problem = QStringLiteral("'%1' is no call sign: 3 to 20 letters and digits, with '/' or '-'")
                  .arg(text.trimmed());
    return std::nullopt;
  }
  return callsign;
}

std::optional<QString> WhyNotShareAddress(const QString &address) {
  // StrictMode makes a malformed address invalid where the default mode would quietly repair it.
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != u"https" && scheme != u"http") || url.host().isEmpty()) {
    return QStringLiteral("'%1' is no https:// or http:// address").arg(address.trimmed());
  }
  return std::nullopt;
}

}  // namespace varnock::sharing
