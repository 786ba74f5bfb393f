// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/history/passlistmodel.h"

#include <QDateTime>
#include <QLocale>

namespace varnock {

namespace {

// Shows a time-ordered list of passes as a flat, read-only table with the latest on top. Setting
// the passes replaces the list, writes each pass's source text at once and empties the cache of
// elevation texts; a view then pulls cells through data(). Rows count backwards through the stored
// list, so every lookup by row or by stored position has to apply the same reversal.
QDateTime utc(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }

}  // namespace

QString SourceText(const archive::Source &source) {
  switch (source.kind) {
    case archive::SourceKind::SoundInput: return QStringLiteral("live on %1").arg(source.name);
    case archive::SourceKind::Paste: return QStringLiteral("pasted");
    case archive::SourceKind::Log: return QStringLiteral("log %1").arg(source.name);
    case archive::SourceKind::Recording: break;
  }
  return source.name;
}

QString SourcesText(const QList<quint32> &ids, const QHash<qint64, archive::Source> &sources) {
  QStringList texts;
  for (quint32 id : ids) {
    // An id missing from the hash yields a default-constructed Source. Duplicates are judged by
    // the finished text, so two ids that read alike appear once, in the place of the first.
    const QString text = SourceText(sources.value(id));
    if (!texts.contains(text)) texts << text;
  }
  return texts.join(QStringLiteral(", "));
}

void PassListModel::setPasses(const QList<archive::Pass> &passes,
                              const QHash<qint64, archive::Source> &sources) {
  beginResetModel();
  m_passes = passes;
  m_sourceTexts.clear();
  // The cache is keyed by row, and a new list gives the rows other passes, so old texts must go.
  m_highestTexts.clear();
  for (const archive::Pass &pass : passes) m_sourceTexts << SourcesText(pass.sources, sources);
  endResetModel();
}

// With 5 passes, row 0 is stored index 4 and row 4 is index 0. The reference points into the
// stored list, so don't keep it across setPasses(); the row must be in range.
const archive::Pass &PassListModel::pass(int row) const {
  return m_passes.at(m_passes.size() - 1 - row);
}

int PassListModel::rowHolding(std::size_t index) const {
  for (qsizetype p = 0; p < m_passes.size(); ++p) {
    const archive::Pass &each = m_passes[p];
    // The range is half open: a pass with first 10 and count 5 holds 10 to 14, and 15 belongs to a
    // later pass or none.
    if (index >= each.first && index < each.first + each.count) return int(m_passes.size() - 1 - p);
  }
  return -1;
}

int PassListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(m_passes.size());
}

int PassListModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant PassListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return {};
  const archive::Pass &p = pass(index.row());
  switch (index.column()) {
    // A pass that runs over midnight UTC is listed under the day it began.
    case Date: return utc(p.firstMs).toString(QStringLiteral("yyyy-MM-dd"));
    case Span: {
      const QString from = utc(p.firstMs).toString(QStringLiteral("HH:mm:ss"));
      const QString to = utc(p.lastMs).toString(QStringLiteral("HH:mm:ss"));
      // A screen reader says "to"; the eye reads the dash.
      return role == Qt::AccessibleTextRole ? QStringLiteral("%1 to %2 UTC").arg(from, to)
                                            : QStringLiteral("%1–%2").arg(from, to);
    }
    case Records: return QString::number(p.count);
    case Sources: return m_sourceTexts.at(m_passes.size() - 1 - index.row());
    case Highest: return highestText(index.row());
  }
  return {};
}

QString PassListModel::highestText(int row) const {
  // A year holds thousands of passes; a table shows a few at a time.
  if (const auto known = m_highestTexts.constFind(row); known != m_highestTexts.cend()) {
    return *known;
  }
  const std::optional<double> highest = m_highestOf ? m_highestOf(pass(row)) : std::nullopt;
  // An empty text is cached as well, so a pass without an elevation is not looked up again. 41.26
  // reads 41.3° where the locale has a decimal point.
  const QString text = highest ? QLocale().toString(*highest, 'f', 1) + u'°' : QString();
  m_highestTexts.insert(row, text);
  return text;
}

QVariant PassListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case Date: return QStringLiteral("Date");
    case Span: return QStringLiteral("UTC");
    case Records: return QStringLiteral("Records");
    case Sources: return QStringLiteral("Heard by");
    case Highest: return QStringLiteral("Highest heard");
  }
  return {};
}

}  // namespace varnock
