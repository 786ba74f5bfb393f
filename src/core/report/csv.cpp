// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/csv.h"

#include <QStringEncoder>

namespace varnock {

bool CsvNeedsQuotes(QStringView text) {
  for (QChar c : text) {
    // All four characters lie below the full stop; letters and digits leave at once.
    if (c.unicode() < u'-' && (c == u',' || c == u'"' || c == u'\n' || c == u'\r')) return true;
  }
  return false;
}

// Quotes inside a quoted field are doubled, so a"b becomes "a""b". An empty field stays unquoted.
QString CsvField(const QString &text) {
  if (!CsvNeedsQuotes(text)) return text;
  return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

std::optional<QList<QString>> SplitCsvRow(QStringView row) {
  QList<QString> fields;
  QString field;
  bool quoted = false;
  bool wasQuoted = false;
  for (qsizetype i = 0; i < row.size(); ++i) {
    const QChar c = row[i];
    if (quoted) {
      if (c != u'"') {
        // Inside quotes, commas and line breaks are plain text.
        field += c;
      } else if (i + 1 < row.size() && row[i + 1] == u'"') {
        // A doubled quote stands for one; the step past the second keeps it from closing the
        // field.
        field += c;
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == u'"' && field.isEmpty() && !wasQuoted) {
      // A quote opens quoting only at the start of a field; in a"b it is kept as text.
      quoted = wasQuoted = true;
    } else if (c == u',') {
      fields.append(field);
      field.clear();
      wasQuoted = false;
    } else if (c != u'\r' && c != u'\n') {
      field += c;
    }
  }
  if (quoted) return std::nullopt;
  // No comma follows the last field, so it is added here; an empty row gives one empty field.
  fields.append(field);
  return fields;
}

void AppendUtf8(QByteArray &out, QStringView text) {
  QStringEncoder encoder(QStringConverter::Utf8);
  const qsizetype start = out.size();
  // requiredSpace() is an upper bound, so the buffer is trimmed afterwards to the bytes really
  // written.
  out.resize(start + encoder.requiredSpace(text.size()));
  char *end = encoder.appendToBuffer(out.data() + start, text);
  out.resize(end - out.constData());
}

}  // namespace varnock
