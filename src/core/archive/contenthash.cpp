// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/contenthash.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace varnock::archive {

// Hashes a file a mebibyte at a time, so memory use does not grow with its size, and gives a hash
// only when the end was reached without an error or a stop.
std::optional<QByteArray> FileSha256(const QString &path,
                                     const std::function<bool()> &stopRequested) {
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  QByteArray block(1 << 20, Qt::Uninitialized);
  for (;;) {
    const qint64 read = file.read(block.data(), block.size());
    if (read < 0) return std::nullopt;
    if (read == 0) break;
    hash.addData(QByteArrayView(block.constData(), read));
    // Asked after each block, the last one included, so a stop can still discard a file just read
    // whole.
    if (stopRequested && stopRequested()) return std::nullopt;
  }
  return hash.result();
}

}  // namespace varnock::archive
