// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The archive's passes as a table: the latest first, with the UTC date, the span, the
// number of records, the highest elevation a record was heard at and the sources that
// heard them. A screen reader reads it as a table.

#include "archive/archiverecord.h"
#include "archive/passes.h"

#include <QAbstractTableModel>
#include <QHash>

#include <functional>
#include <optional>

namespace varnock {

class PassListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { Date, Span, Records, Highest, Sources, ColumnCount };

  using QAbstractTableModel::QAbstractTableModel;

  void setPasses(const QList<archive::Pass> &passes, const QHash<qint64, archive::Source> &sources);
  /// How to find a pass's highest elevation: asked only for the rows shown, once each.
  void setHighestElevation(std::function<std::optional<double>(const archive::Pass &)> highest) {
    m_highestOf = std::move(highest);
  }
  /// The pass of a row.
  const archive::Pass &pass(int row) const;
  /// The row of the pass holding `index` of the timeline; -1 for none.
  int rowHolding(std::size_t index) const;

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  QString highestText(int row) const;

  QList<archive::Pass> m_passes;  // in time order; row 0 is the last
  QList<QString> m_sourceTexts;
  std::function<std::optional<double>(const archive::Pass &)> m_highestOf;
  mutable QHash<int, QString> m_highestTexts;  // by row, as asked
};

/// A source for a person: "pass.wav", "live on USB Audio CODEC", "log beacon.log".
QString SourceText(const archive::Source &source);
/// The sources of a pass: "pass.wav, live on USB Audio CODEC", each once.
QString SourcesText(const QList<quint32> &ids, const QHash<qint64, archive::Source> &sources);

}  // namespace varnock
