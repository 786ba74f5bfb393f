// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/report.h"

#include "decoding/decodefield.h"
#include "records/telemetryline.h"

#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace varnock {

namespace {
constexpr int NameWidth = 30;
const QString LineEnd = QStringLiteral("\r\n");

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

/// Writes everything to what is at `nativePath` as it is, without creating or truncating
/// it; the system's reason on failure.
std::optional<QString> WriteInto(const QByteArray &nativePath, const QByteArray &contents) {
  const int descriptor = ::open(nativePath.constData(), O_WRONLY | O_CLOEXEC);
  if (descriptor < 0) return ErrnoText(errno);
  qsizetype written = 0;
  while (written < contents.size()) {
    const ssize_t count =
        ::write(descriptor, contents.constData() + written, std::size_t(contents.size() - written));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      const int failure = count < 0 ? errno : EIO;
      ::close(descriptor);
      return ErrnoText(failure);
    }
    written += count;
  }
  if (::close(descriptor) != 0) return ErrnoText(errno);
  return std::nullopt;
}
}  // namespace

QString PadRight(const QString &text, int width) {
  if (text.size() >= width) return text;
  return text + QString(width - text.size(), u' ');
}

QString FormatReport(const QStringList &displayLines,
                     const std::array<ReportValueLine, ChannelCount> &valueLines) {
  QString report;
  report += ReportTitleLine;
  report += LineEnd;
  report += QString(50, u'=') + LineEnd;
  report += LineEnd;
  for (const QString &line : displayLines) report += line + LineEnd;
  report += LineEnd;
  for (const ReportValueLine &value : valueLines) report += FormatValueLine(value) + LineEnd;
  return report;
}

QString FormatValueLine(const ReportValueLine &line) {
  QString text = PadRight(line.name, NameWidth) + QStringLiteral(": ") + line.value;
  if (line.unit) text += u' ' + *line.unit;
  return text;
}

std::array<ReportValueLine, ChannelCount> DecodedValueLines(QStringView displayLine,
                                                            QChar decimalSeparator) {
  std::array<ReportValueLine, ChannelCount> lines;
  for (ChannelIndex k = 0; k < ChannelCount; ++k) {
    ReportValueLine &line = lines[std::size_t(k)];
    line.name = ChannelName(k);
    line.value = DecodeField(k, DisplayFieldCode(displayLine, k), decimalSeparator).text;
    if (k >= FirstNumericChannel) line.unit = ChannelUnit(k);
  }
  return lines;
}

QByteArray EncodeReport(const QString &report) {
  QStringEncoder encoder(QStringConverter::System);
  return encoder.encode(report);
}

std::optional<QString> WriteFileAtomically(const QString &path, const QByteArray &contents,
                                           WhenNoTemporaryFile noTemporaryFile) {
  struct stat status {};
  const QByteArray nativePath = QFile::encodeName(path);
  if (::stat(nativePath.constData(), &status) == 0 && !S_ISREG(status.st_mode) &&
      !S_ISDIR(status.st_mode)) {
    // A FIFO, a device or a socket is written to, never replaced: a rename over it would
    // leave its reader waiting for ever, or put a plain file where /dev/null was.
    return WriteInto(nativePath, contents);
  }
  // QSaveFile writes beside the target and renames over it only once all is written.
  QSaveFile file(path);
  file.setDirectWriteFallback(noTemporaryFile == WhenNoTemporaryFile::WriteInPlace);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  if (file.write(contents) != contents.size()) {
    const QString reason = file.errorString();
    file.cancelWriting();
    return reason;
  }
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

}  // namespace varnock
