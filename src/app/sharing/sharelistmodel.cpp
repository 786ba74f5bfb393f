// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/sharing/sharelistmodel.h"

#include "net/sharesender.h"

namespace varnock {

// There is no default case, so a compiler can warn when a state is added without a text.
QString ShareStateText(archive::ShareState state) {
  switch (state) {
    case archive::ShareState::Sent: return QStringLiteral("sent");
    case archive::ShareState::Waiting: return QStringLiteral("waiting");
    case archive::ShareState::Refused: return QStringLiteral("refused");
    case archive::ShareState::Held: break;
  }
  return QStringLiteral("not sent");
}

// A full reset: indexes taken before it are no longer valid, and a view drops its selection.
void ShareListModel::setEntries(const QList<archive::ShareEntry> &entries) {
  beginResetModel();
  m_entries = entries;
  endResetModel();
}

// Only the invisible root has rows; a cell has none below it, as a table model must answer.
int ShareListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(m_entries.size());
}

int ShareListModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant ShareListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return {};
  // The row is not checked against the list, so an index must come from the model as it is since
  // the last reset.
  const archive::ShareEntry &e = m_entries.at(index.row());
  switch (index.column()) {
    case Utc: return e.utcMs ? net::UtcText(*e.utcMs) : QStringLiteral("no UTC");
    case State: return ShareStateText(e.state);
    case Tries: return QString::number(e.tries);
    case Why: {
      // A waiting record that was tried at least once falls through to its note, which says what
      // keeps it.
      if (e.state == archive::ShareState::Waiting && e.tries == 0) {
        return QStringLiteral("not tried yet");
      }
      if (e.state == archive::ShareState::Sent || e.state == archive::ShareState::Refused) {
        // All three texts go in with one arg() call, so a "%1" inside the server's note is left as
        // it is.
        return QStringLiteral("%1, %2: %3")
            .arg(QUrl(e.server).host(), net::UtcText(e.doneMs.value_or(0)), e.note);
      }
      return e.note;
    }
  }
  return {};
}

QVariant ShareListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case Utc: return QStringLiteral("Heard");
    case State: return QStringLiteral("Shared");
    case Tries: return QStringLiteral("Tries");
    case Why: return QStringLiteral("Answer or reason");
  }
  return {};
}

}  // namespace varnock
