// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The records of the sharing queue as a table, the latest first: the record's UTC,
// whether it was sent, waits, was refused or is held back, how often it was tried, and
// why (the server's answer, or what keeps it). A screen reader reads it as a table.

#include "archive/sharequeue.h"

#include <QAbstractTableModel>

namespace varnock {

class ShareListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { Utc, State, Tries, Why, ColumnCount };

  using QAbstractTableModel::QAbstractTableModel;

  void setEntries(const QList<archive::ShareEntry> &entries);
  const archive::ShareEntry &entry(int row) const { return m_entries.at(row); }

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  QList<archive::ShareEntry> m_entries;
};

/// "sent", "waiting", "refused", "not sent": a state for a person.
QString ShareStateText(archive::ShareState state);

}  // namespace varnock
