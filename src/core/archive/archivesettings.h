// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the archive is, and whether the window stores what it hears in it.

#include <QString>

namespace varnock::archive {

/// The archive's file where the user chose none: archive.sqlite in the user's data folder,
/// ~/.local/share/varnock/ on Linux, the same for the window and varnock-decode.
QString DefaultArchivePath();

struct ArchiveSettings {
  /// The window stores every frame it hears and every record of a recording it opens.
  bool storing = true;
  QString path;  ///< the archive's file; empty: DefaultArchivePath()

  QString archivePath() const { return path.isEmpty() ? DefaultArchivePath() : path; }
};

ArchiveSettings LoadArchiveSettings();
void SaveArchiveSettings(const ArchiveSettings &settings);

}  // namespace varnock::archive
