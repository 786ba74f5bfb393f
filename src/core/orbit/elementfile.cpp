// SPDX-License-Identifier: GPL-3.0-or-later
#include "orbit/elementfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace varnock::orbit {

namespace {
/// Far more than the whole public catalogue (some 30,000 sets, 5 MB): a bigger file was
/// named by mistake.
constexpr qint64 LargestElementFile = 64 << 20;
}  // namespace

std::optional<ElementSet> ReadElementFile(const QString &path, int catalogueNumber,
                                          QString &problem) {
  QFile file(path);
  if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
    problem = QStringLiteral("cannot read element sets from %1: %2")
                  .arg(path, QFileInfo(path).isDir() ? QStringLiteral("it is a folder")
                                                     : file.errorString());
    return std::nullopt;
  }
  const QByteArray bytes = file.read(LargestElementFile + 1);
  if (bytes.size() > LargestElementFile) {
    problem = QStringLiteral("%1 is too large to be element sets").arg(path);
    return std::nullopt;
  }
  QString why;
  const std::optional<ElementSet> set =
      PickElementSet(ReadElementSets(QString::fromLatin1(bytes)), catalogueNumber, why);
  if (!set) problem = QStringLiteral("%1: %2").arg(path, why);
  return set;
}

QString FetchedElementsPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/varnock/fetched-elements.tle");
}

bool KeepFetchedElements(const QByteArray &text, QString &problem) {
  const QString path = FetchedElementsPath();
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    problem = QStringLiteral("cannot make the folder for %1").arg(path);
    return false;
  }
  // Written beside and renamed over, so that a full disk or a crash leaves the old copy.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
    problem = QStringLiteral("cannot keep the fetched element sets in %1: %2")
                  .arg(path, file.errorString());
    return false;
  }
  return true;
}

}  // namespace varnock::orbit
