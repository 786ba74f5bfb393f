// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/channelchart.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QHelpEvent>
#include <QLineSeries>
#include <QScreen>
#include <QToolTip>
#include <QValueAxis>
#include <QtTest>

using varnock::ChannelChart;

class ChannelChartTest : public QObject {
  Q_OBJECT

  static QList<QLineSeries *> segments(ChannelChart &chart) {
    // The list holds borrowed pointers, valid only until a later plot drops the series. The cast
    // is unchecked, so it relies on the chart holding nothing but line series.
    QList<QLineSeries *> result;
    for (QAbstractSeries *series : chart.chart()->series()) {
      result << static_cast<QLineSeries *>(series);
    }
    return result;
  }

 private Q_SLOTS:
  void gapsSplitTheLineAndSegmentsAreReused() {
    ChannelChart chart(u'.');
    // The x value is the list index plus one, and a missing value still uses up its x: 3.0 at
    // index 2 lands at x = 3, not 2.
    chart.plot({1.0, std::nullopt, 3.0, 4.0, std::nullopt}, QStringLiteral("V"));
    QList<QLineSeries *> parts = segments(chart);
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts[0]->points(), QList<QPointF>({{1, 1}}));
    QCOMPARE(parts[1]->points(), QList<QPointF>({{3, 3}, {4, 4}}));
    // A segment of a single point, such as (1, 1) here, has no line to draw and would be invisible
    // without its marker.
    for (QLineSeries *part : parts) QVERIFY(part->pointsVisible());

    chart.plot({5.0, 6.0}, QStringLiteral("V"));
    QCOMPARE(segments(chart).size(), 1);
    // Compares addresses only. The second pointer in parts may dangle by now, so don't dereference
    // it.
    QCOMPARE(segments(chart).first(), parts.first());  // refilled, not made anew
    chart.plot({std::nullopt, std::nullopt}, QStringLiteral("V"));
    QVERIFY(segments(chart).isEmpty());
  }

  void axesFitTheValuesWithRoundTicks_data() {
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("tickInterval");
    QTest::newRow("temperatures") << QList<double>{-13, 4, 25} << 10.0;
    QTest::newRow("one value") << QList<double>{5.55} << 0.5;
    QTest::newRow("powers") << QList<double>{900, 1245} << 100.0;
    QTest::newRow("volts") << QList<double>{0.4, 0.43, 0.41} << 0.01;
  }
  void axesFitTheValuesWithRoundTicks() {
    QFETCH(QList<double>, values);
    QFETCH(double, tickInterval);
    ChannelChart chart(u'.');
    QList<std::optional<double>> plotted(values.begin(), values.end());
    chart.plot(plotted, QStringLiteral("C"));
    const auto *axis = static_cast<QValueAxis *>(chart.chart()->axes(Qt::Vertical).first());
    // The iterators point into values, so that list must stay unchanged while low and high are in
    // use.
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    // Every value inside, with a little room, and not much more.
    QVERIFY(axis->min() < *low && axis->max() > *high);
    // Equal values have no span of their own, so the bool multiplies 2.0 by 1 and the limit
    // becomes 2.4. For -13 to 25 the span is 38 and the axis must stay under 45.6.
    const double span = std::max(*high - *low, 2.0 * (*high == *low));
    QVERIFY(axis->max() - axis->min() < span * 1.2);
    QCOMPARE(axis->tickInterval(), tickInterval);
    // Anchoring at 0 puts ticks on multiples of the interval, such as -10, 0, 10 and 20, instead
    // of counting from the axis minimum.
    QCOMPARE(axis->tickAnchor(), 0.0);
    QCOMPARE(axis->titleText(), QStringLiteral("C"));
    const auto *records = static_cast<QValueAxis *>(chart.chart()->axes(Qt::Horizontal).first());
    QCOMPARE(records->min(), 0.5);
    // Half a record of room on each side: three values give 0.5 to 3.5.
    QCOMPARE(records->max(), values.size() + 0.5);
  }

  // The labels stand on the round tick values and use the separator the panel uses.
  void valueLabelsUseTheDecimalSeparator_data() {
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("comma") << QChar(u',') << QStringList{"5,4", "5,5", "5,6", "5,7", "5,8"};
    QTest::newRow("full stop") << QChar(u'.') << QStringList{"5.4", "5.5", "5.6", "5.7", "5.8"};
  }
  void valueLabelsUseTheDecimalSeparator() {
    QFETCH(QChar, separator);
    QFETCH(QStringList, labels);
    ChannelChart chart(separator);
    chart.plot({5.55, 5.4, 5.8}, QStringLiteral("V"));
    auto *axis = qobject_cast<QCategoryAxis *>(chart.chart()->axes(Qt::Vertical).first());
    // Ends the test on a null cast result, before the axis is dereferenced.
    QVERIFY(axis);
    QCOMPARE(axis->labelsPosition(), QCategoryAxis::AxisLabelsPositionOnValue);
    QCOMPARE(axis->categoriesLabels(), labels);
    for (qsizetype i = 0; i < labels.size(); ++i) {
      // Looks up the tick position by its label. QCOMPARE is fuzzy for doubles, so rounding in 5.4
      // + 0.1 * i does no harm.
      QCOMPARE(axis->endValue(labels[i]), 5.4 + 0.1 * double(i));
    }
  }

  // Where record `record`'s point stands in the view's viewport, moved by `offset` pixels.
  static QPoint pointInViewport(ChannelChart &chart, int record, double value,
                                QPointF offset = {}) {
    const QPointF inChart =
        chart.chart()->mapToPosition(QPointF(record, value), segments(chart).first());
    return chart.mapFromScene(chart.chart()->mapToScene(inChart + offset));
  }

  // The tip tells the record nearest the pointer, with that record's own value: never a
  // value read off the line between two points, and also for a point standing alone.
  void theTipTellsTheNearestRecordsOwnValue_data() {
    QTest::addColumn<int>("record");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<QString>("tip");
    QTest::newRow("a point standing alone") << 1 << QPointF() << "Record 1: -1,5 V";
    QTest::newRow("beside a point, toward the next") << 3 << QPointF(5, -3) << "Record 3: 2 V";
    QTest::newRow("the last point, a little below") << 4 << QPointF(0, 4) << "Record 4: 3,25 V";
  }
  void theTipTellsTheNearestRecordsOwnValue() {
    QFETCH(int, record);
    QFETCH(QPointF, offset);
    QFETCH(QString, tip);
    ChannelChart chart(u',');
    chart.resize(529, 257);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    const QList<std::optional<double>> values = {-1.5, std::nullopt, 2.0, 3.25};
    chart.plot(values, QStringLiteral("V"));
    const QPoint at = pointInViewport(chart, record, *values[record - 1], offset);
    QHelpEvent help(QEvent::ToolTip, at, chart.viewport()->mapToGlobal(at));
    QApplication::sendEvent(chart.viewport(), &help);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), tip);
    QToolTip::hideText();
  }

  void betweenPointsNoRecordIsTold() {
    ChannelChart chart(u'.');
    chart.resize(529, 257);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    chart.plot({1.0, 9.0, 5.0}, QStringLiteral("V"));
    // Half way along the line from record 1 to record 2, where it reads 5.
    const QPoint first = pointInViewport(chart, 1, 1.0);
    const QPoint second = pointInViewport(chart, 2, 9.0);
    QVERIFY(!chart.tipAt((first + second) / 2));
    QCOMPARE(chart.tipAt(first)->first, 1);
    QCOMPARE(chart.tipAt(second)->first, 2);
  }

  void theTipsGivenAreShownAsGiven() {
    ChannelChart chart(u'.');
    chart.resize(529, 257);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    const QStringList tips = {QStringLiteral("Record 1: 50 C, heard at 1096.4 s"),
                              QStringLiteral("Record 2: -15 C")};
    chart.plot({50.0, -15.0}, QStringLiteral("C"), tips);
    QCOMPARE(chart.tipAt(pointInViewport(chart, 1, 50.0))->second, tips[0]);
    QCOMPARE(chart.tipAt(pointInViewport(chart, 2, -15.0))->second, tips[1]);
  }

  // What the screen shows after a new plot is what a fresh drawing of the chart shows:
  // no sliver of an old point marker is left, and no new one is cut. The first point
  // moves from the bottom to the top while the axes stay as they were.
  void aNewPlotLeavesNothingOfTheOldOneOnScreen() {
    ChannelChart chart(u'.');
    chart.resize(529, 257);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    chart.plot({10.0, 20.0, 30.0, 40.0, 50.0, 60.0}, QStringLiteral("C"));
    // Lets the first plot reach the screen. Without this wait both plots could merge into one
    // paint, leaving no old markers to clear.
    QTest::qWait(100);
    chart.plot({60.0, 20.0, 30.0, 40.0, 50.0, 10.0}, QStringLiteral("C"));
    QTest::qWait(100);
    // grabWindow() reads the pixels already on screen, while grab() renders the widget again.
    const QImage onScreen = chart.screen()->grabWindow(chart.winId()).toImage();
    const QImage drawnAfresh = chart.grab().toImage();
    // One common format keeps differences in alpha or pixel layout from failing the comparison.
    QCOMPARE(onScreen.convertToFormat(QImage::Format_RGB32),
             drawnAfresh.convertToFormat(QImage::Format_RGB32));
  }

  void theImageIsTheChart() {
    ChannelChart chart(u'.');
    chart.resize(300, 200);
    // The widget is never shown, so image() has to work from the size set by resize() alone.
    QCOMPARE(chart.image().size(), QSize(300, 200));
  }
};

QTEST_MAIN(ChannelChartTest)
#include "channelchart_test.moc"
