// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Asks which typed or pasted records go into the archive, and when they were received.

#include <QDateTime>
#include <QDialog>

#include <optional>

class QDateTimeEdit;
class QRadioButton;

namespace varnock {

class AddToArchiveDialog : public QDialog {
  Q_OBJECT

 public:
  enum class When { Now, At, Unknown };
  struct Choice {
    bool all = true;  ///< every record of the paste area, or only the one on show
    When when = When::Unknown;
    QDateTime at;  ///< UTC, for When::At
  };

  /// `records` in the paste area, `shown` the one on show (0: none).
  AddToArchiveDialog(int records, int shown, QWidget *parent = nullptr);

  Choice choice() const;

 private:
  QRadioButton *m_all = nullptr;
  QRadioButton *m_shown = nullptr;
  QRadioButton *m_now = nullptr;
  QRadioButton *m_at = nullptr;
  QRadioButton *m_unknown = nullptr;
  QDateTimeEdit *m_time = nullptr;
};

}  // namespace varnock
