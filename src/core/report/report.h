// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The text report: every stored record's display line, then the thirteen values as the
// data panel shows them. Lines end in CR LF.

#include "decoding/channels.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace varnock {

inline constexpr QStringView ReportFileName = u"varnock_telem.txt";
/// "Varnock", three blanks, and our credit.
inline constexpr QStringView ReportTitleLine =
    u"Varnock   XW-1 telemetry, decoded by the Varnock developers";

/// `text` followed by blanks up to `width` characters; unchanged when already as long.
QString PadRight(const QString &text, int width);

/// One channel's line at the end of the report: name, value text and unit as the panel
/// shows them. The two status channels have no unit.
struct ReportValueLine {
  QString name;
  QString value;
  std::optional<QString> unit;
};

/// "name padded to 30: value unit", without a line end.
QString FormatValueLine(const ReportValueLine &line);

/// The panel's value lines for one beacon record's codes, decoded as the window decodes
/// them, numbers written with `decimalSeparator`.
std::array<ReportValueLine, ChannelCount> DecodedValueLines(QStringView displayLine,
                                                            QChar decimalSeparator);

/// The whole report.
QString FormatReport(const QStringList &displayLines,
                     const std::array<ReportValueLine, ChannelCount> &valueLines);

/// The report in the system's 8-bit encoding (UTF-8 on most Linux systems).
QByteArray EncodeReport(const QString &report);

/// What WriteFileAtomically does where no temporary file can be made beside the target:
/// a folder the user may not write to can still hold a report the user may rewrite.
enum class WhenNoTemporaryFile { Fail, WriteInPlace };

/// Writes `contents` to `path` so that the file afterwards holds either all of it or,
/// when anything fails, exactly what it held before. With WriteInPlace, a folder that
/// takes no temporary file gets the file rewritten in place instead, which a failure
/// halfway can leave cut short. A FIFO or a device at `path` is written to as it is,
/// never replaced. Returns the system's reason on failure.
std::optional<QString> WriteFileAtomically(
    const QString &path, const QByteArray &contents,
    WhenNoTemporaryFile noTemporaryFile = WhenNoTemporaryFile::Fail);

}  // namespace varnock
