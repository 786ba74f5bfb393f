// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/recordselector.h"

#include <QKeyEvent>

#include <algorithm>
#include <limits>

namespace varnock {

RecordSelector::RecordSelector(QWidget *parent) : QScrollBar(Qt::Horizontal, parent) {
  setTracking(false);  // a drag reports once, on release
  setSingleStep(1);
  setPageStep(1);
  setRange(Minimum, Minimum);
  setValue(Minimum);
  connect(this, &QAbstractSlider::valueChanged, this, [this](int position) {
    if (!m_applyingRange) Q_EMIT positionChanged(position);
  });
}

void RecordSelector::keyPressEvent(QKeyEvent *event) {
  // QScrollBar inverts its keys for the sake of a vertical bar, which sends a horizontal
  // one back on Right.
  const bool arrow = event->key() == Qt::Key_Right || event->key() == Qt::Key_Left;
  if (arrow && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    const bool forward = (event->key() == Qt::Key_Right) != isRightToLeft();
    const int before = value();
    triggerAction(forward ? SliderSingleStepAdd : SliderSingleStepSub);
    if (value() == before) Q_EMIT stepRefused();
    event->accept();
    return;
  }
  const int before = value();
  QScrollBar::keyPressEvent(event);
  if (event->isAccepted() && value() == before) Q_EMIT stepRefused();
}

void RecordSelector::setSelectorMaximum(int maximum) {
  maximum = std::clamp(maximum, int(std::numeric_limits<qint16>::min()),
                       int(std::numeric_limits<qint16>::max()));
  const int before = value();
  m_maximum = maximum;
  m_applyingRange = true;
  // QScrollBar clamps its value into the new range, which is the nearest value inside.
  setRange(std::min(Minimum, maximum), std::max(Minimum, maximum));
  m_applyingRange = false;
  if (value() != before) Q_EMIT positionChanged(value());
}

QString RecordSelector::spokenPosition() const {
  if (m_maximum < Minimum) return QStringLiteral("No records");
  return QStringLiteral("Record %1 of %2").arg(value()).arg(m_maximum);
}

}  // namespace varnock
