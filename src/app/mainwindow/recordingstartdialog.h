// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Asks when a recording began, as varnock-decode --start says it: the recording's own
// time offered where it holds one.

#include <QDateTime>
#include <QDialog>

#include <optional>

class QCheckBox;
class QDateTimeEdit;

namespace varnock {

class RecordingStartDialog : public QDialog {
  Q_OBJECT

 public:
  /// For the recording `name`, which says it began at `ownStart`, if it says so;
  /// `source` says where that was read ("its tags", "its name").
  RecordingStartDialog(const QString &name, const std::optional<QDateTime> &ownStart,
                       const QString &source, QWidget *parent = nullptr);

  /// The start chosen: none where it is not known.
  std::optional<QDateTime> start() const;
  /// Whether the start chosen is other than the recording's own.
  bool overridesOwnStart() const;

 private:
  std::optional<QDateTime> m_ownStart;
  QCheckBox *m_known = nullptr;
  QDateTimeEdit *m_startEdit = nullptr;
};

}  // namespace varnock
