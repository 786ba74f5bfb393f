// SPDX-License-Identifier: GPL-3.0-or-later
#include "chart/channelchart.h"

#include "decoding/numbers.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLineSeries>
#include <QMenu>
#include <QMessageBox>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace varnock {

namespace {

// Draws a list of optional numbers as a line graph over record numbers, with a gap wherever a
// value is missing or not finite. plot() replaces what was drawn before: it cuts the list into
// unbroken runs, passes each to addSegment() to become a series of its own, then fits the two axes
// that the constructor made and all series share. The unit plot() keeps is read again later, when
// a hovered point shows its tip.
const QColor LineColour(0x1F, 0x4E, 0x9C);

/// A round step between ticks that gives at most about ten of them.
double recordTickInterval(int count) {
  // For 60 records, 60 / 5 = 12 is too many, so the step becomes 10 and gives 6.
  for (double step : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0}) {
    if (count / step <= 10) return step;
  }
  return 100.0;
}

}  // namespace

ChannelChart::ChannelChart(QChar decimalSeparator, QWidget *parent)
    : QChartView(parent), m_decimalSeparator(decimalSeparator) {
  setRenderHint(QPainter::Antialiasing);
  QChart *chart = this->chart();
  chart->legend()->hide();
  chart->setBackgroundRoundness(0);
  chart->setMargins(QMargins(4, 4, 4, 4));

  m_recordAxis = new QValueAxis(chart);
  m_recordAxis->setLabelFormat(QStringLiteral("%d"));
  m_recordAxis->setTickType(QValueAxis::TicksDynamic);
  // Ticks fall on multiples of the interval (10, 20, ...) although plot() starts the range at 0.5.
  m_recordAxis->setTickAnchor(0);
  m_recordAxis->setTickInterval(1);
  m_recordAxis->setRange(0, 1);
  m_valueAxis = new QValueAxis(chart);
  m_valueAxis->setLabelFormat(QStringLiteral("%g"));
  m_valueAxis->setRange(0, 1);
  chart->addAxis(m_recordAxis, Qt::AlignBottom);
  chart->addAxis(m_valueAxis, Qt::AlignLeft);
}

void ChannelChart::plot(const QList<std::optional<double>> &values, const QString &unit) {
  QChart *chart = this->chart();
  // This deletes the old series, and their hover connections with them; the axes stay.
  chart->removeAllSeries();
  m_unit = unit;

  QList<QPointF> run;
  double low = 0;
  double high = 0;
  bool any = false;
  for (qsizetype i = 0; i < values.size(); ++i) {
    const std::optional<double> value = values[i];
    if (!value || !std::isfinite(*value)) {
      // A gap at the start, or right after another, passes an empty run, which addSegment()
      // ignores.
      addSegment(run);
      run.clear();
      continue;
    }
    low = any ? std::min(low, *value) : *value;
    high = any ? std::max(high, *value) : *value;
    any = true;
    run.append(QPointF(double(i + 1), *value));
  }
  addSegment(run);

  const auto count = int(values.size());
  // Half a record of room at each side: 3 values span 0.5 to 3.5.
  m_recordAxis->setRange(0.5, count + 0.5);
  m_recordAxis->setTickInterval(recordTickInterval(count));
  if (!any) {
    low = 0;
    high = 1;
  } else if (low == high) {
    // Equal values would leave a range of no height: all 5 becomes 4 to 6.
    low -= 1;
    high += 1;
  }
  m_valueAxis->setRange(low, high);
  m_valueAxis->applyNiceNumbers();
  m_valueAxis->setTitleText(unit);
}

void ChannelChart::addSegment(const QList<QPointF> &points) {
  if (points.isEmpty()) return;
  auto *series = new QLineSeries(chart());
  series->append(points);
  // A lone value between two gaps has no line to draw, so only its marker shows it.
  series->setPointsVisible(true);
  series->setMarkerSize(5);
  series->setPen(QPen(LineColour, 1.5));
  series->setColor(LineColour);
  chart()->addSeries(series);
  // An axis can be attached only once the series belongs to the chart.
  series->attachAxis(m_recordAxis);
  series->attachAxis(m_valueAxis);
  connect(series, &QLineSeries::hovered, this,
          [this](const QPointF &point, bool state) { showPointTip(point, state); });
}

void ChannelChart::showPointTip(const QPointF &point, bool hovering) {
  if (!hovering) {
    QToolTip::hideText();
    return;
  }
  // The hovered x can lie between two records, hence the rounding; trimming drops the space left
  // by an empty unit.
  const QString text = QStringLiteral("Record %1: %2 %3")
                           .arg(qRound(point.x()))
                           .arg(NumberText(point.y(), m_decimalSeparator), m_unit)
                           .trimmed();
  QToolTip::showText(QCursor::pos(), text, this);
}

void ChannelChart::contextMenuEvent(QContextMenuEvent *event) {
  QMenu menu(this);
  menu.addAction(QStringLiteral("Copy Image"), this,
                 [this] { QApplication::clipboard()->setPixmap(image()); });
  menu.addAction(QStringLiteral("Save Image…"), this, [this] { saveImage(); });
  menu.exec(event->globalPos());
}

void ChannelChart::saveImage() {
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("Save Image"), QStringLiteral("varnock-chart.png"),
      QStringLiteral("PNG images (*.png)"));
  // The path is empty when the dialog was cancelled.
  if (path.isEmpty()) return;
  if (!image().save(path, "PNG")) {
    QMessageBox::warning(this, QStringLiteral("Save Image"),
                         QStringLiteral("The chart could not be saved to %1.").arg(path));
  }
}

}  // namespace varnock
