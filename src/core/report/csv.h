// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Comma-separated values as RFC 4180 has them, for the exports of the command line and
// the windows.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace varnock {

/// Whether a field must be quoted: it holds a comma, a quote or a line break.
bool CsvNeedsQuotes(QStringView text);

/// A CSV field, quoted when it must be.
QString CsvField(const QString &text);

/// The fields of one row (a row within one line: a quoted line break is not read);
/// nothing for a row whose quotes do not close.
std::optional<QList<QString>> SplitCsvRow(QStringView row);

/// Appends `text` to `out` as UTF-8 without an intermediate copy.
void AppendUtf8(QByteArray &out, QStringView text);

}  // namespace varnock
