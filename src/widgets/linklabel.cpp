// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/linklabel.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace varnock {

LinkLabel::LinkLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {
  setCursor(Qt::PointingHandCursor);
  // Tab only: a click opens the link and leaves the focus where it was.
  setFocusPolicy(Qt::TabFocus);
}

void LinkLabel::keyPressEvent(QKeyEvent *event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        activate();
        return;
      }
      break;
    default: break;
  }
  QLabel::keyPressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    Q_EMIT clicked();
  }
  QLabel::mouseReleaseEvent(event);
}

}  // namespace varnock
