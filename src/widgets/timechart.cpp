// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/timechart.h"

#include "widgets/charticks.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace varnock {

namespace {

/// The room the axes' labels and the legend take.
constexpr double LeftRoom = 64, RightRoom = 64, TopRoom = 26, BottomRoom = 40;
/// How near the pointer a point must be for its tip, pixels.
constexpr double TipReach = 10;
/// Each key press pans this much of the view, each zoom step this much.
constexpr double PanStep = 0.1, ZoomStep = 0.5, WheelZoomStep = 0.8;

}  // namespace

// Zero until both vectors are set. With 5 times and 3 places only indices 0 to 2 are points, which
// keeps value() and the time lookup in bounds for every index below this.
std::size_t TimeChart::Trace::size() const {
  return timesMs && levelOf ? std::min(timesMs->size(), levelOf->size()) : 0;
}

TimeChart::TimeChart(QChar decimalSeparator, QWidget *parent)
    : QWidget(parent), m_decimalSeparator(decimalSeparator) {
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, move events come only while a button is down, and hovering would show no
  // tip.
  setMouseTracking(true);
  // Qt no longer clears the background, so paintEvent has to cover the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(320, 200);
}

void TimeChart::setTraces(QList<Trace> traces) {
  m_traces = std::move(traces);
  // The pair holds indices into the old list; the same pair may now mean another point, so it must
  // not count as already shown.
  m_tipShown.reset();
  fitAxes();
  update();
}

void TimeChart::setView(qint64 fromMs, qint64 toMs) {
  if (toMs - fromMs < ShortestViewMs) {
    // Also catches a reversed range, so the view never has the zero width that xOf would divide
    // by. A request for 20'000 to 24'000 has its middle at 22'000 and becomes 17'000 to 27'000.
    // Halving each end first keeps the sum from overflowing.
    const qint64 middle = fromMs / 2 + toMs / 2;
    fromMs = middle - ShortestViewMs / 2;
    toMs = fromMs + ShortestViewMs;
  }
  m_fromMs = fromMs;
  m_toMs = toMs;
  m_tipShown.reset();
  fitAxes();
  update();
}

// The path for the user's own moves. The signal carries the stored ends, after any widening by
// setView; setView itself stays silent, so an owner can set the view without hearing it back.
void TimeChart::moveView(qint64 fromMs, qint64 toMs) {
  setView(fromMs, toMs);
  Q_EMIT viewChanged(m_fromMs, m_toMs);
}

std::optional<std::pair<qint64, qint64>> TimeChart::allPoints() const {
  std::optional<std::pair<qint64, qint64>> span;
  for (const Trace &trace : m_traces) {
    if (!trace.timesMs || trace.timesMs->empty()) continue;
    // The times are in order, so the ends are the extremes and no scan is needed.
    const qint64 first = trace.timesMs->front(), last = trace.timesMs->back();
    span = span ? std::pair(std::min(span->first, first), std::max(span->second, last))
                : std::pair(first, last);
  }
  return span;
}

QRectF TimeChart::plotArea() const {
  const double right = m_axes.size() > 1 ? RightRoom : 16;
  // At least one pixel each way, because msOf divides by the width even when the widget is smaller
  // than its margins.
  return QRectF(LeftRoom, TopRoom, std::max(1.0, width() - LeftRoom - right),
                std::max(1.0, height() - TopRoom - BottomRoom));
}

double TimeChart::xOf(qint64 ms) const {
  const QRectF plot = plotArea();
  return plot.left() + double(ms - m_fromMs) * plot.width() / double(m_toMs - m_fromMs);
}

// The inverse of xOf, rounded to a millisecond. With a day across 720 pixels, one pixel is 120'000
// ms.
qint64 TimeChart::msOf(double x) const {
  const QRectF plot = plotArea();
  return m_fromMs +
         qint64(std::llround((x - plot.left()) * double(m_toMs - m_fromMs) / plot.width()));
}

double TimeChart::yOf(const Axis &axis, double value) const {
  const QRectF plot = plotArea();
  return plot.bottom() - (value - axis.low) * plot.height() / (axis.high - axis.low);
}

// The pointer leads into m_axes and holds only until fitAxes replaces the list. Null means the
// trace's unit came third or later.
const TimeChart::Axis *TimeChart::axisOf(const Trace &trace) const {
  for (const Axis &axis : m_axes) {
    if (axis.unit == trace.unit) return &axis;
  }
  return nullptr;
}

void TimeChart::fitAxes() {
  QList<Axis> axes;
  for (const Trace &trace : std::as_const(m_traces)) {
    auto axis = std::find_if(axes.begin(), axes.end(),
                             [&](const Axis &each) { return each.unit == trace.unit; });
    if (axis == axes.end()) {
      if (axes.size() == 2) continue;
      // Starts inside out, so the first finite value sets both ends; a low still infinite after
      // the loop marks an axis with no value in view.
      axes.append({trace.unit, INFINITY, -INFINITY});
      axis = axes.end() - 1;
    }
    if (trace.size() == 0) continue;
    const std::vector<qint64> &times = *trace.timesMs;
    const auto first = std::lower_bound(times.begin(), times.end(), m_fromMs) - times.begin();
    const auto last = std::upper_bound(times.begin(), times.end(), m_toMs) - times.begin();
    // The searches run over the times alone, so the size test stops the loop where levelOf is
    // shorter.
    for (auto i = first; i < last && std::size_t(i) < trace.size(); ++i) {
      const float value = trace.value(std::size_t(i));
      if (!std::isfinite(value)) continue;
      axis->low = std::min(axis->low, double(value));
      axis->high = std::max(axis->high, double(value));
    }
  }
  for (Axis &axis : axes) {
    if (!std::isfinite(axis.low)) {
      axis.low = 0;
      axis.high = 1;
    }
    // Room above and below, out to round values, so that no line runs along the frame; a
    // flat line in the middle.
    const double span = axis.high - axis.low;
    // With a step of 2, values from 3.1 to 11.1 get 0.32 of room and an axis from 2 to 12. A flat
    // line at 5 with a step of 1 gets 4 to 6. The high end thus stays above the low one, as yOf's
    // division needs.
    const double step = RoundTickInterval(span > 0 ? span : std::max(1.0, std::abs(axis.high)));
    const double room = span > 0 ? span * 0.04 : step;
    axis.low = std::floor((axis.low - room) / step) * step;
    axis.high = std::ceil((axis.high + room) / step) * step;
  }
  m_axes = axes;
}

std::optional<QPointF> TimeChart::pointAt(int trace, std::size_t index) const {
  if (trace < 0 || trace >= m_traces.size()) return std::nullopt;
  const Trace &t = m_traces[trace];
  const Axis *axis = axisOf(t);
  // The index test must come before value(), which reads levelOf unchecked.
  if (!axis || index >= t.size() || !std::isfinite(t.value(index))) return std::nullopt;
  const qint64 ms = (*t.timesMs)[index];
  if (ms < m_fromMs || ms > m_toMs) return std::nullopt;
  return QPointF(xOf(ms), yOf(*axis, t.value(index)));
}

std::optional<std::pair<int, std::size_t>> TimeChart::pointNear(const QPointF &position) const {
  std::optional<std::pair<int, std::size_t>> nearest;
  // Squared, like the distances compared with it. The strict comparison leaves out a point exactly
  // 10 pixels away, and on a tie the earlier trace wins.
  double best = TipReach * TipReach;
  const qint64 fromMs = msOf(position.x() - TipReach), toMs = msOf(position.x() + TipReach);
  for (int t = 0; t < m_traces.size(); ++t) {
    if (m_traces[t].size() == 0) continue;
    const std::vector<qint64> &times = *m_traces[t].timesMs;
    auto i = std::size_t(std::lower_bound(times.begin(), times.end(), fromMs) - times.begin());
    // Where a pixel holds many points, a few hundred of them are enough to find one.
    const std::size_t end = std::min(
        std::size_t(std::upper_bound(times.begin(), times.end(), toMs) - times.begin()), i + 4096);
    for (; i < end; ++i) {
      const std::optional<QPointF> point = pointAt(t, i);
      if (!point) continue;
      const QPointF d = *point - position;
      const double distance = d.x() * d.x() + d.y() * d.y();
      if (distance < best) {
        best = distance;
        nearest = {t, i};
      }
    }
  }
  return nearest;
}

// Scales both sides of the time at x, which keeps its place on screen. In a view of 0 to 100'000,
// a factor of 0.5 about 25'000 gives 12'500 to 62'500, with 25'000 still a quarter of the way
// across.
void TimeChart::zoom(double factor, double x) {
  const qint64 at = msOf(x);
  const double from = double(at) - double(at - m_fromMs) * factor;
  const double to = double(at) + double(m_toMs - at) * factor;
  moveView(qint64(std::llround(from)), qint64(std::llround(to)));
}

void TimeChart::pan(double fraction) {
  const auto shift = qint64(std::llround(double(m_toMs - m_fromMs) * fraction));
  moveView(m_fromMs + shift, m_toMs + shift);
}

void TimeChart::wheelEvent(QWheelEvent *event) {
  const int steps = event->angleDelta().y() / 120;
  if (steps == 0) return;
  // Two notches in (240) zoom by 0.8 squared, 0.64; one notch out (-120) by 1.25.
  zoom(std::pow(WheelZoomStep, steps), event->position().x());
  event->accept();
}

void TimeChart::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  m_dragFrom = event->position();
  m_dragFromMs = m_fromMs;
  m_dragToMs = m_toMs;
  setCursor(Qt::ClosedHandCursor);
}

void TimeChart::mouseMoveEvent(QMouseEvent *event) {
  if (m_dragFrom) {
    const double dx = event->position().x() - m_dragFrom->x();
    const auto shift =
        qint64(std::llround(dx * double(m_dragToMs - m_dragFromMs) / plotArea().width()));
    // Counted from the view at the press, not the current one, so rounding does not add up over
    // many moves. Dragging right goes back in time: 10 pixels on a 500-pixel plot showing 100'000
    // ms move it 2'000 ms earlier.
    moveView(m_dragFromMs - shift, m_dragToMs - shift);
    return;
  }
  const auto near = pointNear(event->position());
  if (near == m_tipShown) return;
  m_tipShown = near;
  if (near && m_tipText) {
    QToolTip::showText(event->globalPosition().toPoint(), m_tipText(near->first, near->second),
                       this);
  } else {
    QToolTip::hideText();
  }
}

void TimeChart::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  m_dragFrom.reset();
  unsetCursor();
}

void TimeChart::keyPressEvent(QKeyEvent *event) {
  const double middle = plotArea().center().x();
  switch (event->key()) {
    case Qt::Key_Left: pan(-PanStep); break;
    case Qt::Key_Right: pan(PanStep); break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Up: zoom(ZoomStep, middle); break;
    case Qt::Key_Minus:
    case Qt::Key_Down: zoom(1 / ZoomStep, middle); break;
    case Qt::Key_Home:
      // A single point gives an empty stretch, which setView widens to ShortestViewMs around it.
      if (const auto all = allPoints()) moveView(all->first, all->second);
      break;
    // Returns before accept(), leaving the fate of other keys to the base class.
    default: QWidget::keyPressEvent(event); return;
  }
  event->accept();
}

}  // namespace varnock
