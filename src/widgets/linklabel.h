// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

class QKeyEvent;
class QMouseEvent;

namespace varnock {

/// A label that reacts to a click, for the About window's web and mail links. Tab
/// reaches it and Return, Enter or Space press it, as they would a button.
class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit LinkLabel(const QString &text, QWidget *parent = nullptr);

  /// Does what a click does.
  void activate() { Q_EMIT clicked(); }

 Q_SIGNALS:
  void clicked();

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
};

}  // namespace varnock
