// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

namespace varnock {

/// One subject of the Settings dialog: it shows what is set, and applies what the user
/// changed when the dialog is accepted.
class SettingsPage : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

  /// The page's name in the dialog's list.
  virtual QString title() const = 0;
  /// Whether what the page holds can be applied; `problem` says why not.
  virtual bool acceptable(QString &problem) const {
    Q_UNUSED(problem);
    return true;
  }
  /// Makes what the user set on the page take effect, and remembers it.
  virtual void apply() = 0;
};

}  // namespace varnock
