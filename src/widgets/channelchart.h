// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChartView>
#include <QList>
#include <QStringList>

#include <optional>
#include <utility>

class QCategoryAxis;
class QContextMenuEvent;
class QLineSeries;
class QValueAxis;

namespace varnock {

/// One channel over the stored records: record i at x = i, a line with a marker on every
/// point. A record whose value is missing leaves a gap in the line. Hovering near a point
/// tells that record's own value, never one read off the line between two points;
/// elsewhere the view's own tooltip shows. The context menu copies or saves the chart as
/// an image.
class ChannelChart : public QChartView {
  Q_OBJECT

 public:
  /// Numbers in tips and on the value axis are written with `decimalSeparator`.
  explicit ChannelChart(QChar decimalSeparator, QWidget *parent = nullptr);

  /// Shows `values[i - 1]` for records 1..values.size(), with `unit` as the value axis title.
  /// `tips[i - 1]`, where given, is what hovering record i's point shows; without it the
  /// tip reads "Record i: value unit".
  void plot(const QList<std::optional<double>> &values, const QString &unit,
            const QStringList &tips = {});

  /// The tip of the point nearest `viewportPos`, if one lies within reach of it: the
  /// record's number (1..) and its tip.
  std::optional<std::pair<int, QString>> tipAt(const QPoint &viewportPos) const;

  /// The chart as a picture, as Copy Image and Save Image give it.
  QPixmap image() { return grab(); }

 protected:
  void contextMenuEvent(QContextMenuEvent *event) override;
  bool viewportEvent(QEvent *event) override;

 private:
  template <typename Axis>
  Axis *addAxis(Axis *axis, Qt::Alignment side, double tickInterval);
  void labelValueTicks(double low, double high, double interval);
  void showSegments(const QList<QList<QPointF>> &segments);
  QLineSeries *newSegment();
  void saveImage();

  QChar m_decimalSeparator;
  QString m_unit;
  QList<std::optional<double>> m_values;
  QStringList m_tips;
  QValueAxis *m_recordAxis = nullptr;
  QCategoryAxis *m_valueAxis = nullptr;  // labels written with the user's separator
  QList<QLineSeries *> m_segments;       // shown: the runs of present values
  QList<QLineSeries *> m_spareSegments;  // out of the chart, for reuse; this view's children
};

}  // namespace varnock
