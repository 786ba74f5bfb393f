// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A file a test writes for the program under test to read.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

namespace varnock::testing {

/// Writes `contents` as the file `name` in `dir`, replacing any there; its path. A file
/// that cannot be written whole ends the test program, since every check after it would
/// be about the wrong input.
inline QString WriteFile(const QTemporaryDir &dir, const QString &name,
                         const QByteArray &contents) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(contents) != contents.size() || !file.flush()) {
    qFatal("cannot write %s: %s", qPrintable(path), qPrintable(file.errorString()));
  }
  return path;
}

}  // namespace varnock::testing
