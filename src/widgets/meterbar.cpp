// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/meterbar.h"

#include <QStyleOptionProgressBar>
#include <QStylePainter>

#include <algorithm>

namespace varnock {

// Draws a reading through the widget's style as a progress bar: setReading clamps and stores the
// value, and painting hands the stored state to the style in an option that barOption builds.
// sizeHint measures with an option built the same way, so size and drawing agree on range, text
// and orientation. The value starts at the minimum. The minimum must not exceed the maximum, since
// std::clamp is undefined for a reversed range.
MeterBar::MeterBar(int minimum, int maximum, QWidget *parent)
    : QWidget(parent), m_minimum(minimum), m_maximum(maximum), m_value(minimum) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MeterBar::setReading(int value, const QString &text) {
  value = std::clamp(value, m_minimum, m_maximum);
  // Compares the clamped value: in a range of 0 to 100, readings of 120 and 130 both become 100,
  // so the second repaints only if its text differs.
  if (value == m_value && text == m_text) return;
  m_value = value;
  m_text = text;
  update();
}

namespace {
QStyleOptionProgressBar barOption(const QWidget &widget, int minimum, int maximum, int value,
                                  const QString &text) {
  QStyleOptionProgressBar option;
  option.initFrom(&widget);
  option.minimum = minimum;
  option.maximum = maximum;
  option.progress = value;
  option.text = text;
  option.textVisible = true;
  option.textAlignment = Qt::AlignCenter;
  // Without it the style takes the bar for a vertical one: a full bar or a sliver at the
  // bottom, with no room for the figure.
  option.state |= QStyle::State_Horizontal;
  return option;
}
}  // namespace

QSize MeterBar::sizeHint() const {
  // As QProgressBar sizes itself.
  const QStyleOptionProgressBar option = barOption(*this, m_minimum, m_maximum, m_value, m_text);
  const int margin = style()->pixelMetric(QStyle::PM_ProgressBarChunkWidth, &option, this);
  const QSize size(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 7 + margin,
                   fontMetrics().height() + 8);
  return style()->sizeFromContents(QStyle::CT_ProgressBar, &option, size, this);
}

QSize MeterBar::minimumSizeHint() const { return {sizeHint().height(), sizeHint().height()}; }

void MeterBar::paintEvent(QPaintEvent *) {
  QStylePainter painter(this);
  painter.drawControl(QStyle::CE_ProgressBar,
                      barOption(*this, m_minimum, m_maximum, m_value, m_text));
}

}  // namespace varnock
