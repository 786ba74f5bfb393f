// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the time chart: a pixel column at a time for the lines, then the axes.
#include "decoding/numbers.h"
#include "widgets/charticks.h"
#include "widgets/timechart.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace varnock {

namespace {

// Paints the chart from back to front: background, time grid, value axes, traces, frame, legend
// and, with the focus, a dotted outline. Times and values become pixels through xOf and yOf, which
// rely on the view and on axes already fitted by setTraces or setView; painting changes neither.
// drawTrace first merges the points that share a pixel column, so the number of lines it draws
// follows the plot's width rather than the number of points.
const QColor GridColour(0xE4, 0xE4, 0xE4);
const QColor AxisColour(0x40, 0x40, 0x40);
/// Fewer points than this a pixel, and each gets a mark: alone, a point would be a dot.
constexpr double PixelsForMarks = 5;
constexpr double MarkRadius = 2.5;

/// One pixel column of a trace: the range of its values, and the first and last, for the
/// lines to the columns beside it.
struct Column {
  int x = 0;
  float low = 0, high = 0, first = 0, last = 0;
  qint64 firstMs = 0, lastMs = 0;
};

}  // namespace

void TimeChart::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Base));
  drawTimeAxis(painter);
  for (qsizetype a = 0; a < m_axes.size(); ++a) drawValueAxis(painter, m_axes[a], a == 0);
  painter.save();
  // Wider than the plot by a mark's radius, so that marks on the frame stay whole. The restore
  // below lifts the clip before the legend, which lies outside it.
  painter.setClipRect(plotArea().adjusted(-MarkRadius, -MarkRadius, MarkRadius, MarkRadius));
  for (const Trace &trace : std::as_const(m_traces)) {
    if (const Axis *axis = axisOf(trace)) drawTrace(painter, trace, *axis);
  }
  painter.restore();
  painter.setPen(AxisColour);
  painter.drawRect(plotArea());
  drawLegend(painter);
  if (hasFocus()) {
    QPen focus(palette().color(QPalette::Highlight));
    focus.setStyle(Qt::DotLine);
    painter.setPen(focus);
    // One less each way, since a one-pixel outline reaches a pixel past the rectangle's width and
    // height and would fall off the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TimeChart::drawTrace(QPainter &painter, const Trace &trace, const Axis &axis) const {
  const std::size_t count = trace.size();
  if (count == 0) return;
  const std::vector<qint64> &times = *trace.timesMs;
  // One point either side of the view too, for the lines that leave it.
  auto begin = std::size_t(
      std::lower_bound(times.begin(), times.begin() + qsizetype(count), m_fromMs) - times.begin());
  auto end = std::size_t(std::upper_bound(times.begin(), times.begin() + qsizetype(count), m_toMs) -
                         times.begin());
  // Counted before the neighbours outside the view are added. On a 720-pixel plot up to 143 points
  // get marks, as 143 times 5 is 715.
  const bool marks = double(end - begin) * PixelsForMarks < plotArea().width();
  // fitAxes leaves these neighbours out, so their values may lie beyond the axis; the clip set in
  // paintEvent cuts their lines at the edge.
  begin = begin > 0 ? begin - 1 : 0;
  end = std::min(count, end + 1);

  QList<QLineF> lines;
  QList<QPointF> points;
  std::optional<Column> column;
  std::optional<Column> previous;
  bool joined = false;  // the column under way joins the one before
  // Closes the column under way: a line from the previous column's last value to this one's first,
  // then an upright from lowest to highest, or a dot where the two are equal.
  auto flush = [&] {
    if (!column) return;
    const double x = column->x + 0.5;
    if (joined && previous) {
      lines.append(
          QLineF(previous->x + 0.5, yOf(axis, previous->last), x, yOf(axis, column->first)));
    }
    if (column->low == column->high) {
      points.append(QPointF(x, yOf(axis, column->low)));
    } else {
      lines.append(QLineF(x, yOf(axis, column->low), x, yOf(axis, column->high)));
    }
    previous = column;
    column.reset();
  };
  bool broken = true;  // by a missing value since the last point
  for (std::size_t i = begin; i < end; ++i) {
    const float value = trace.value(i);
    if (!std::isfinite(value)) {
      broken = true;
      continue;
    }
    const qint64 ms = times[i];
    // Floor, not a plain cast, which rounds towards zero and would put -0.5 and 0.5 in one column.
    const int x = int(std::floor(xOf(ms)));
    if (column && column->x == x) {
      column->low = std::min(column->low, value);
      column->high = std::max(column->high, value);
      column->last = value;
      column->lastMs = ms;
    } else {
      // Must come before joined is set anew: flush reads the flag of the column it closes and
      // moves that column to previous, which the next line tests.
      flush();
      // A gap of exactly BreakMs, one hour, still joins; a millisecond more breaks the line.
      joined = !broken && previous && ms - previous->lastMs <= BreakMs;
      column = Column{x, value, value, value, value, ms, ms};
    }
    broken = false;
  }
  // The loop closes a column only when the next one starts, so the last is still open here.
  flush();

  QPen pen(trace.colour, 1.5);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  painter.setRenderHint(QPainter::Antialiasing, marks);
  painter.drawLines(lines);
  // A point alone (no line to it) must still show.
  QPen dot(trace.colour, 2.5);
  dot.setCapStyle(Qt::RoundCap);
  painter.setPen(dot);
  painter.drawPoints(points.constData(), int(points.size()));
  if (marks) {
    painter.setPen(trace.colour);
    painter.setBrush(trace.colour);
    for (std::size_t i = begin; i < end; ++i) {
      // The index comes from the trace's address, so the caller must pass an element of m_traces
      // itself, never a copy. pointAt drops missing values and the neighbours outside the view.
      if (const auto point = pointAt(int(&trace - m_traces.constData()), i)) {
        painter.drawEllipse(*point, MarkRadius, MarkRadius);
      }
    }
    painter.setBrush(Qt::NoBrush);
  }
  painter.setRenderHint(QPainter::Antialiasing, false);
}

void TimeChart::drawTimeAxis(QPainter &painter) const {
  const QRectF plot = plotArea();
  const QFontMetrics metrics(font());
  painter.setPen(AxisColour);
  for (const TimeTick &tick : TimeTicks(m_fromMs, m_toMs, int(plot.width() / 90))) {
    const double x = xOf(tick.ms);
    painter.setPen(GridColour);
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    painter.setPen(AxisColour);
    painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 4));
    const QRectF label(x - 60, plot.bottom() + 5, 120, 2.0 * metrics.height() + 2);
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop, tick.label);
  }
  // Under the value axis's labels, where no time label reaches.
  painter.drawText(QRectF(0, plot.bottom() + 5, plot.left() - 6, metrics.height()),
                   Qt::AlignRight | Qt::AlignTop, QStringLiteral("UTC"));
}

void TimeChart::drawValueAxis(QPainter &painter, const Axis &axis, bool left) const {
  const QRectF plot = plotArea();
  const QFontMetrics metrics(font());
  // Chosen anew from the plot's height, so it can differ from the step fitAxes rounded to: 314
  // pixels ask for 6, and a very low plot for 2.
  const double step = RoundTickInterval(axis.high - axis.low, std::max(2, int(plot.height() / 50)));
  // The small allowances absorb floating-point error: a quotient of 3.0000000000000004 starts at 3
  // instead of skipping to 4, and the error that repeated adding builds up does not lose the top
  // tick.
  for (double value = std::ceil(axis.low / step - 1e-9) * step; value <= axis.high + step * 1e-9;
       value += step) {
    const double y = yOf(axis, value);
    if (left) {
      // Only the left axis draws grid lines, so two scales do not lay two grids over each other.
      painter.setPen(GridColour);
      painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    painter.setPen(AxisColour);
    // Rounded to the step, so that 0.30000000000000004 reads 0.3.
    const double shown = std::round(value / step) * step;
    // A tick a hair below zero rounds to negative zero; this passes on a plain 0.
    const QString text = NumberText(std::abs(shown) < step * 1e-6 ? 0 : shown, m_decimalSeparator);
    const QRectF label = left ? QRectF(0, y - 8, plot.left() - 6, 16)
                              : QRectF(plot.right() + 6, y - 8, width() - plot.right() - 6, 16);
    painter.drawText(label, (left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
  }
  const QRectF title =
      left ? QRectF(0, 4, plot.left() - 6, metrics.height())
           : QRectF(plot.right() + 6, 4, width() - plot.right() - 6, metrics.height());
  painter.drawText(title, (left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop, axis.unit);
}

void TimeChart::drawLegend(QPainter &painter) const {
  const QFontMetrics metrics(font());
  double x = plotArea().left() + 8;
  for (const Trace &trace : std::as_const(m_traces)) {
    // A trace without an axis is not drawn, so it gets no entry either.
    if (!axisOf(trace)) continue;
    painter.fillRect(QRectF(x, 8, 12, 4), trace.colour);
    painter.setPen(AxisColour);
    const QString text =
        trace.unit.isEmpty() ? trace.name : QStringLiteral("%1 (%2)").arg(trace.name, trace.unit);
    painter.drawText(QPointF(x + 16, 8 + metrics.ascent() / 2.0 + 2), text);
    x += 16 + metrics.horizontalAdvance(text) + 16;
  }
}

}  // namespace varnock
