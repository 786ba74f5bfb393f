// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/recordinginput.h"

#include <QFile>
#include <QTemporaryFile>

namespace varnock::cli {

namespace {

constexpr qint64 SpoolChunkBytes = 1 << 16;

}  // namespace

// The caller owns the file, and destroying the object removes it from disk, so it must outlive all
// reading. Its position is left after the last byte written: reading through this object needs a
// seek to 0 first.
std::unique_ptr<QTemporaryFile> SpoolStandardInput(QString &error) {
  QFile input;
  if (!input.open(stdin, QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    error = QStringLiteral("cannot read standard input: %1").arg(input.errorString());
    return nullptr;
  }
  auto spool = std::make_unique<QTemporaryFile>();
  if (!spool->open()) {
    error = QStringLiteral("cannot keep standard input in a temporary file: %1")
                .arg(spool->errorString());
    return nullptr;
  }
  QByteArray chunk(SpoolChunkBytes, Qt::Uninitialized);
  for (;;) {
    const qint64 count = input.read(chunk.data(), SpoolChunkBytes);
    // Input that ends at once gives an empty file, not an error.
    if (count == 0) break;
    if (count < 0) {
      error = QStringLiteral("cannot read standard input: %1").arg(input.errorString());
      return nullptr;
    }
    // A pipe may deliver less than a full chunk, so only the bytes read are written.
    if (spool->write(chunk.constData(), count) != count) {
      error = QStringLiteral("cannot keep standard input in a temporary file: %1")
                  .arg(spool->errorString());
      return nullptr;
    }
  }
  // Writes are buffered, so a full disk may show only here.
  if (!spool->flush()) {
    error = QStringLiteral("cannot keep standard input in a temporary file: %1")
                .arg(spool->errorString());
    return nullptr;
  }
  return spool;
}

}  // namespace varnock::cli
