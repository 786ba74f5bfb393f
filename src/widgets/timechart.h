// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace varnock {

/// Channels against UTC time, over days, months or years: one line a channel, on two value
/// axes at most, one a unit. It draws what a pixel column can show, the lowest and highest
/// value in it, so that a million points draw as fast as a thousand; the line breaks
/// where a value is missing or more than BreakMs pass. The wheel zooms about the pointer
/// and dragging pans; the arrow keys pan, +, - (or Up, Down) zoom and Home shows every
/// point. Hovering a point shows the tip its owner gives.
class TimeChart : public QWidget {
  Q_OBJECT

 public:
  static constexpr qint64 BreakMs = 3'600'000;
  /// The shortest stretch the chart zooms to.
  static constexpr qint64 ShortestViewMs = 10'000;

  struct Trace {
    QString name;
    QString unit;  ///< traces of one unit share an axis
    QColor colour;
    /// Milliseconds since 1970 UTC, in order; shared by traces of the same records.
    std::shared_ptr<const std::vector<qint64>> timesMs;
    /// Each point's value as a place in `levels`, as a picture's pixels name colours in a
    /// palette: a million points take two bytes each. A place past the end of `levels`
    /// is a point without a value, as is a NaN level.
    std::shared_ptr<const std::vector<quint16>> levelOf;
    std::vector<float> levels;

    std::size_t size() const;
    /// Point i's value; NaN where it has none.
    float value(std::size_t i) const {
      const quint16 level = (*levelOf)[i];
      return level < levels.size() ? levels[level] : std::numeric_limits<float>::quiet_NaN();
    }
  };

  /// Numbers on the value axes are written with `decimalSeparator`.
  explicit TimeChart(QChar decimalSeparator, QWidget *parent = nullptr);

  /// The traces to draw; only the first two units get an axis, and traces of others are
  /// not drawn.
  void setTraces(QList<Trace> traces);
  const QList<Trace> &traces() const { return m_traces; }

  /// Shows the stretch from `fromMs` to `toMs`.
  void setView(qint64 fromMs, qint64 toMs);
  qint64 viewFromMs() const { return m_fromMs; }
  qint64 viewToMs() const { return m_toMs; }
  /// From the first point of any trace to its last; none without points.
  std::optional<std::pair<qint64, qint64>> allPoints() const;

  /// What the tip of point `index` of trace `trace` says.
  void setTipText(std::function<QString(int trace, std::size_t index)> tipText) {
    m_tipText = std::move(tipText);
  }
  /// Where point `index` of trace `trace` is drawn; none outside the plot.
  std::optional<QPointF> pointAt(int trace, std::size_t index) const;
  /// The trace and point nearest `position`, within a few pixels.
  std::optional<std::pair<int, std::size_t>> pointNear(const QPointF &position) const;

  QSize sizeHint() const override { return {720, 380}; }

 Q_SIGNALS:
  /// The user zoomed or panned.
  void viewChanged(qint64 fromMs, qint64 toMs);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  struct Axis {
    QString unit;
    double low = 0;
    double high = 1;
  };
  /// The plot's rectangle, inside the axes.
  QRectF plotArea() const;
  double xOf(qint64 ms) const;
  qint64 msOf(double x) const;
  double yOf(const Axis &axis, double value) const;
  /// The axes of the units shown, fitted to the values in view.
  void fitAxes();
  const Axis *axisOf(const Trace &trace) const;
  /// Zooms by `factor` (below 1: in) about the time at `x`.
  void zoom(double factor, double x);
  void pan(double fraction);
  void moveView(qint64 fromMs, qint64 toMs);

  // timechart_paint.cpp
  void drawTrace(QPainter &painter, const Trace &trace, const Axis &axis) const;
  void drawTimeAxis(QPainter &painter) const;
  void drawValueAxis(QPainter &painter, const Axis &axis, bool left) const;
  void drawLegend(QPainter &painter) const;

  QChar m_decimalSeparator;
  QList<Trace> m_traces;
  QList<Axis> m_axes;  // one a unit, two at most
  qint64 m_fromMs = 0;
  qint64 m_toMs = 86'400'000;
  std::function<QString(int, std::size_t)> m_tipText;
  std::optional<QPointF> m_dragFrom;
  qint64 m_dragFromMs = 0;
  qint64 m_dragToMs = 0;
  std::optional<std::pair<int, std::size_t>> m_tipShown;
};

}  // namespace varnock
