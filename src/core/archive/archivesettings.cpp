// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/archivesettings.h"

#include "usersettings.h"

#include <QDir>
#include <QStandardPaths>

namespace varnock::archive {

namespace {
// Loads and saves the archive's two settings under these keys; renaming a key would lose what
// users have stored.
const QString StoringKey = QStringLiteral("archive/storing");
const QString PathKey = QStringLiteral("archive/path");
}  // namespace

QString DefaultArchivePath() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return QDir(data).filePath(QStringLiteral("varnock/archive.sqlite"));
}

ArchiveSettings LoadArchiveSettings() {
  const auto settings = UserSettings();
  ArchiveSettings loaded;
  // Storing is on until the user turns it off.
  loaded.storing = settings->value(StoringKey, true).toBool();
  loaded.path = settings->value(PathKey).toString();
  return loaded;
}

void SaveArchiveSettings(const ArchiveSettings &settings) {
  const auto stored = UserSettings();
  stored->setValue(StoringKey, settings.storing);
  // An empty path means the default, so the key is removed rather than stored. The default is then
  // worked out afresh whenever it is needed.
  if (settings.path.isEmpty()) {
    stored->remove(PathKey);
  } else {
    stored->setValue(PathKey, settings.path);
  }
}

}  // namespace varnock::archive
