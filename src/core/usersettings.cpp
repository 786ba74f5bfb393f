// SPDX-License-Identifier: GPL-3.0-or-later
#include "usersettings.h"

namespace varnock {

std::unique_ptr<QSettings> UserSettings() {
  // Named here rather than after the application, so that both programs read one file.
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                     QStringLiteral("varnock"), QStringLiteral("varnock"));
}

}  // namespace varnock
