// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/report.h"

#include "decoding/decodefield.h"
#include "records/telemetryline.h"

#include <QSaveFile>
#include <QStringEncoder>

namespace varnock {

namespace {
constexpr int NameWidth = 30;
const QString LineEnd = QStringLiteral("\r\n");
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
