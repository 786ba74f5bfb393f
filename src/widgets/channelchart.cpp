// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/channelchart.h"

#include "decoding/numbers.h"
#include "widgets/charticks.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLineSeries>
#include <QMenu>
#include <QMessageBox>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace varnock {

namespace {

const QColor LineColour(0x1F, 0x4E, 0x9C);
/// How near a point the pointer must be for its tip, in pixels: a little more than the
/// marker, so a point is easy to hit, and well under the room between neighbours.
constexpr double TipReachPixels = 8;

/// A round step between ticks that gives at most about ten of them.
double recordTickInterval(int count) {
  for (double step : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0}) {
    if (count / step <= 10) return step;
  }
  return 100.0;
}

}  // namespace

ChannelChart::ChannelChart(QChar decimalSeparator, QWidget *parent)
    : QChartView(parent), m_decimalSeparator(decimalSeparator) {
  setRenderHint(QPainter::Antialiasing);
  // Qt Charts draws the point markers beyond the line's bounding rectangle, so a repaint
  // of just that rectangle left slivers of old markers behind (a short stroke left of the
  // first point) and cut new ones. The chart is small: repaint all of it.
  setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
  QChart *chart = this->chart();
  chart->legend()->hide();
  chart->setBackgroundRoundness(0);
  chart->setMargins(QMargins(4, 4, 4, 4));
  // Record numbers are whole, so Qt's own labels serve. The values are labelled by us:
  // Qt Charts writes "%g" labels with a full stop, and its localised labels come out
  // empty on Qt 6.4, while the panel writes the user's decimal separator.
  m_recordAxis = addAxis(new QValueAxis(chart), Qt::AlignBottom, 1);
  m_recordAxis->setLabelFormat(QStringLiteral("%d"));
  m_valueAxis = addAxis(new QCategoryAxis(chart), Qt::AlignLeft, 0.2);
  m_valueAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  labelValueTicks(0, 1, 0.2);
}

template <typename Axis>
Axis *ChannelChart::addAxis(Axis *axis, Qt::Alignment side, double tickInterval) {
  // Ticks at whole multiples of the interval, whatever the range: round labels.
  axis->setTickType(QValueAxis::TicksDynamic);
  axis->setTickAnchor(0);
  axis->setTickInterval(tickInterval);
  axis->setRange(0, 1);
  // The theme set its own fonts; the axes use the window's, so no other face is loaded.
  axis->setLabelsFont(QApplication::font());
  axis->setTitleFont(QApplication::font());
  chart()->addAxis(axis, side);
  return axis;
}

void ChannelChart::labelValueTicks(double low, double high, double interval) {
  // Each label stands on its tick value, and the grid lines with them.
  for (const QString &label : m_valueAxis->categoriesLabels()) m_valueAxis->remove(label);
  const double first = std::ceil(low / interval);
  const double last = std::floor(high / interval);
  m_valueAxis->setStartValue(first * interval);
  for (double k = first; k <= last; ++k) {
    m_valueAxis->append(NumberText(k * interval, m_decimalSeparator), k * interval);
  }
}

void ChannelChart::plot(const QList<std::optional<double>> &values, const QString &unit,
                        const QStringList &tips) {
  m_unit = unit;
  m_values = values;
  m_tips = tips;

  // Runs of present values become line segments; a missing value ends a run.
  QList<QList<QPointF>> segments(1);
  double low = 0;
  double high = 0;
  bool any = false;
  for (qsizetype i = 0; i < values.size(); ++i) {
    const std::optional<double> value = values[i];
    if (!value || !std::isfinite(*value)) {
      if (!segments.last().isEmpty()) segments.append(QList<QPointF>());
      continue;
    }
    low = any ? std::min(low, *value) : *value;
    high = any ? std::max(high, *value) : *value;
    any = true;
    segments.last().append(QPointF(double(i + 1), *value));
  }
  if (segments.last().isEmpty()) segments.removeLast();
  showSegments(segments);

  // The interval first: a wide range at the old interval of 1 would lay out a label for
  // every record only to throw them away.
  const auto count = int(values.size());
  m_recordAxis->setTickInterval(recordTickInterval(count));
  m_recordAxis->setRange(0.5, count + 0.5);
  if (!any) {
    low = 0;
    high = 1;
  } else if (low == high) {
    low -= 1;
    high += 1;
  }
  // The data fill the plot, with a little room so no marker sits half outside it; the
  // ticks stand at round values inside. Each change of an axis lays its labels out
  // again, and equal values change nothing.
  const double margin = (high - low) / 20;
  const double interval = RoundTickInterval(high - low);
  m_valueAxis->setTickInterval(interval);
  m_valueAxis->setRange(low - margin, high + margin);
  labelValueTicks(low - margin, high + margin, interval);
  if (m_valueAxis->titleText() != unit) m_valueAxis->setTitleText(unit);
}

void ChannelChart::showSegments(const QList<QList<QPointF>> &segments) {
  // Series are kept and refilled: making new ones each time lays the whole chart out
  // anew. Those not needed now leave the chart, which hands them back parentless, and
  // wait as this view's children for a later plot with more gaps.
  while (m_segments.size() > segments.size()) {
    QLineSeries *spare = m_segments.takeLast();
    chart()->removeSeries(spare);
    spare->setParent(this);
    m_spareSegments.append(spare);
  }
  while (m_segments.size() < segments.size()) {
    m_segments.append(m_spareSegments.isEmpty() ? newSegment() : m_spareSegments.takeLast());
    chart()->addSeries(m_segments.last());
    m_segments.last()->attachAxis(m_recordAxis);
    m_segments.last()->attachAxis(m_valueAxis);
  }
  for (qsizetype i = 0; i < segments.size(); ++i) m_segments[i]->replace(segments[i]);
}

QLineSeries *ChannelChart::newSegment() {
  auto *series = new QLineSeries(chart());
  series->setPointsVisible(true);
  series->setMarkerSize(5);
  series->setPen(QPen(LineColour, 1.5));
  series->setColor(LineColour);
  return series;
}

std::optional<std::pair<int, QString>> ChannelChart::tipAt(const QPoint &viewportPos) const {
  // The line between two points is drawn, not sent: only a record's own point has a
  // value to tell, so the tip goes by the nearest point, not by the line under the
  // pointer. A point standing alone, with no line to hover, has its tip too.
  if (m_segments.isEmpty()) return std::nullopt;
  const QPointF scenePos = mapToScene(viewportPos);
  const QPointF chartPos = chart()->mapFromScene(scenePos);
  int nearest = 0;
  double nearestDistance = TipReachPixels;
  for (qsizetype i = 0; i < m_values.size(); ++i) {
    const std::optional<double> value = m_values[i];
    if (!value || !std::isfinite(*value)) continue;
    const QPointF at = chart()->mapToPosition(QPointF(double(i + 1), *value), m_segments.first());
    const double distance = std::hypot(at.x() - chartPos.x(), at.y() - chartPos.y());
    if (distance <= nearestDistance) {
      nearestDistance = distance;
      nearest = int(i + 1);
    }
  }
  if (nearest == 0) return std::nullopt;
  QString tip = m_tips.value(nearest - 1);
  if (tip.isEmpty()) {
    tip = QStringLiteral("Record %1: %2 %3")
              .arg(nearest)
              .arg(NumberText(*m_values[nearest - 1], m_decimalSeparator), m_unit)
              .trimmed();
  }
  return std::pair(nearest, tip);
}

bool ChannelChart::viewportEvent(QEvent *event) {
  if (event->type() != QEvent::ToolTip) return QChartView::viewportEvent(event);
  const auto *help = static_cast<QHelpEvent *>(event);
  if (const auto tip = tipAt(help->pos())) {
    // The tip stays while the pointer stays near its point, and goes when it leaves.
    const auto reach = int(TipReachPixels);
    const QPoint at = help->pos();
    QToolTip::showText(help->globalPos(), tip->second, viewport(),
                       QRect(at - QPoint(reach, reach), QSize(2 * reach, 2 * reach)));
    return true;
  }
  // Away from the points the view's own tooltip shows, as for any other control.
  return QChartView::viewportEvent(event);
}

void ChannelChart::contextMenuEvent(QContextMenuEvent *event) {
  QMenu menu(this);
  menu.addAction(QStringLiteral("Copy Image"), this,
                 [this] { QApplication::clipboard()->setPixmap(image()); });
  menu.addAction(QStringLiteral("Save Image…"), this, [this] { saveImage(); });
  menu.exec(event->globalPos());
}

void ChannelChart::saveImage() {
  const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Image"),
                                                    QStringLiteral("varnock-chart.png"),
                                                    QStringLiteral("PNG images (*.png)"));
  if (path.isEmpty()) return;
  if (!image().save(path, "PNG")) {
    QMessageBox::warning(this, QStringLiteral("Save Image"),
                         QStringLiteral("The chart could not be saved to %1.").arg(path));
  }
}

}  // namespace varnock
