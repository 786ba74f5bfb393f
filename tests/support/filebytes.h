// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A file's bytes read whole and written whole, for the tests that cut and damage
// recordings.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace varnock::testing {

/// The file's bytes; none where it cannot be read.
inline QByteArray ReadBytes(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Writes `bytes` as the whole file, failing the test where they are not all written.
inline void WriteBytes(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
}

}  // namespace varnock::testing
