// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/linklabel.h"

#include <QMouseEvent>

namespace varnock {

// Makes a text label act as a link, with a hand cursor and a clicked() signal sent when the left
// button is released over it.
LinkLabel::LinkLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {
  setCursor(Qt::PointingHandCursor);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event) {
  // Dragging off the label before letting go cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    Q_EMIT clicked();
  }
  QLabel::mouseReleaseEvent(event);
}

}  // namespace varnock
