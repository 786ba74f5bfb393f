// SPDX-License-Identifier: GPL-3.0-or-later
// The time chart: a pixel column shows the range of its values, the line breaks where a
// value is missing or an hour passes, two units get an axis each, and the mouse and the
// keys zoom and pan.
#include "widgets/timechart.h"
#include "widgets/charticks.h"

#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

#include <cmath>
#include <limits>

using varnock::TimeChart;

namespace {

// In milliseconds and 64 bits wide: a year of them, 365 * 24 * Hour, is 31,536,000,000 and would
// overflow an int.
constexpr qint64 Hour = 3'600'000;
const qint64 T0 = QDateTime(QDate(2026, 1, 4), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
const QColor Blue(0x00, 0x40, 0xC0);
constexpr float None = std::numeric_limits<float>::quiet_NaN();

// Builds a trace from parallel times and values. The values are stored as indices into a list of
// distinct levels: {5, 5, 5, None, 5} gives the levels {5} and the indices 0, 0, 0, 0xFFFF, 0.
TimeChart::Trace trace(std::vector<qint64> times, std::vector<float> values,
                       const QString &unit = QStringLiteral("V"), QColor colour = Blue) {
  TimeChart::Trace t;
  t.name = QStringLiteral("Beacon Power Supply Volts");
  t.unit = unit;
  t.colour = colour;
  t.timesMs = std::make_shared<const std::vector<qint64>>(std::move(times));
  // Each value a level of its own, a missing one past the levels' end.
  auto levelOf = std::make_shared<std::vector<quint16>>();
  for (float value : values) {
    // Tested before the search because NaN equals nothing, itself included: it would never be
    // found and would add a new level each time.
    if (std::isnan(value)) {
      levelOf->push_back(0xFFFF);
      continue;
    }
    const auto found = std::find(t.levels.begin(), t.levels.end(), value);
    // For a new value `found` is the end, so the index is the size of the list, which is the place
    // the push below gives it. The index has to be taken first, since that push may invalidate
    // `found`.
    levelOf->push_back(quint16(found - t.levels.begin()));
    if (found == t.levels.end()) t.levels.push_back(value);
  }
  t.levelOf = std::move(levelOf);
  return t;
}

// Looks at three pixels in a column, so a line one pixel off through rounding still counts. The
// limits admit Blue somewhat blended with its background, while white fails by its red and black
// by its blue.
bool blueNear(const QImage &image, QPointF at) {
  for (int dy = -1; dy <= 1; ++dy) {
    const QColor c = image.pixelColor(int(at.x()), int(at.y()) + dy);
    if (c.blue() > 150 && c.red() < 120) return true;
  }
  return false;
}

}  // namespace

// The drawing tests grab the chart without showing it and use pointAt() to learn where a value
// should lie in the image. Those that send mouse or key input show the window first and wait until
// it is exposed.
class TimeChartTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void aPixelColumnShowsTheRangeOfItsValues() {
    // A hundred thousand points in a day, swinging between 1 and 9 V.
    std::vector<qint64> times;
    std::vector<float> values;
    for (int i = 0; i < 100'000; ++i) {
      // 100,000 steps of 864 ms make exactly 24 hours, so at 800 pixels at least 125 points fall
      // on each pixel column.
      times.push_back(T0 + i * 864);
      values.push_back(i % 2 ? 9.0f : 1.0f);
    }
    TimeChart chart(u'.');
    chart.resize(800, 400);
    chart.setTraces({trace(times, values)});
    chart.setView(T0, T0 + 24 * Hour);
    const QImage image = chart.grab().toImage();
    for (std::size_t i : {std::size_t(25'000), std::size_t(50'001), std::size_t(75'000)}) {
      // Even points hold 1 V and odd ones 9 V, so each index is paired with a neighbour of the
      // other kind: 50,001 gives 50,000 as low and itself as high. The two are about a hundredth
      // of a pixel apart across.
      const QPointF low = *chart.pointAt(0, i % 2 ? i - 1 : i);
      const QPointF high = *chart.pointAt(0, i % 2 ? i : i + 1);
      // Pixel rows count downwards, so the higher voltage has the smaller y.
      QVERIFY(high.y() < low.y() - 100);
      QVERIFY(blueNear(image, low));
      QVERIFY(blueNear(image, high));
      QVERIFY(blueNear(image, (low + high) / 2));
    }
  }

  void theLineBreaksWhereAValueIsMissingOrAnHourPasses() {
    TimeChart chart(u'.');
    chart.resize(800, 400);
    // All values present are equal, so an unbroken line would be level and pass through the
    // midpoint of any two points. That is where the checks below look for blue or its absence.
    chart.setTraces({trace({T0, T0 + Hour / 2, T0 + 2 * Hour, T0 + 5 * Hour / 2, T0 + 3 * Hour},
                           {5, 5, 5, None, 5})});
    chart.setView(T0 - Hour / 4, T0 + 13 * Hour / 4);
    const QImage image = chart.grab().toImage();
    const auto at = [&](std::size_t i) { return *chart.pointAt(0, i); };
    QVERIFY2(blueNear(image, (at(0) + at(1)) / 2), "half an hour apart: one line");
    QVERIFY2(!blueNear(image, (at(1) + at(2)) / 2), "an hour and a half: broken");
    QVERIFY2(!blueNear(image, (at(2) + at(4)) / 2), "a value missing between: broken");
    QVERIFY(!chart.pointAt(0, 3));  // no value, no point
  }

  void twoUnitsGetAnAxisEachAndAThirdNone() {
    TimeChart chart(u'.');
    chart.resize(800, 400);
    chart.setTraces({trace({T0, T0 + Hour}, {7.5f, 7.6f}, QStringLiteral("V")),
                     trace({T0, T0 + Hour}, {180, 250}, QStringLiteral("mA"), Qt::red),
                     trace({T0, T0 + Hour}, {25, 26}, QStringLiteral("C"), Qt::green)});
    chart.setView(T0 - Hour, T0 + 2 * Hour);
    // Each unit fills its own axis: the volts' line and the currents' span the same height.
    const double volts = chart.pointAt(0, 0)->y() - chart.pointAt(0, 1)->y();
    const double currents = chart.pointAt(1, 0)->y() - chart.pointAt(1, 1)->y();
    // On one common scale the volts' step of 0.1 beside the currents' 70 would be less than a
    // pixel high, so both can pass only if each is scaled by itself.
    QVERIFY(volts > 100 && currents > 100);
    // The third unit has no axis to be placed by, so its points have no position.
    QVERIFY(!chart.pointAt(2, 0));
  }

  void theMouseAndTheKeysZoomAndPan() {
    TimeChart chart(u'.');
    chart.resize(800, 400);
    chart.setTraces({trace({T0, T0 + 5 * Hour, T0 + 10 * Hour}, {1, 2, 1})});
    chart.setView(T0, T0 + 10 * Hour);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    // Made after setView(), so only the changes from here on are counted. Each step below starts
    // from the view the one before it left.
    QSignalSpy moved(&chart, &TimeChart::viewChanged);

    QTest::keyClick(&chart, Qt::Key_Right);
    QCOMPARE(chart.viewFromMs(), T0 + Hour);
    QCOMPARE(chart.viewToMs(), T0 + 11 * Hour);
    // The view is 1 h to 11 h after T0 here, with its middle at 6 h. Halved about that, it runs
    // from 3.5 h to 8.5 h.
    QTest::keyClick(&chart, Qt::Key_Plus);  // about the middle
    QCOMPARE(chart.viewToMs() - chart.viewFromMs(), 5 * Hour);
    QCOMPARE(chart.viewFromMs() + 5 * Hour / 2, T0 + 6 * Hour);
    // Returns to the whole span of the data, 0 h to 10 h, undoing both the pan and the zoom.
    QTest::keyClick(&chart, Qt::Key_Home);
    QCOMPARE(chart.viewFromMs(), T0);
    QCOMPARE(chart.viewToMs(), T0 + 10 * Hour);

    // The wheel zooms in and keeps the time under the pointer where it is: a point 100
    // pixels away is then 125 away.
    const QPointF under = *chart.pointAt(0, 1) + QPointF(100, 0);
    // An angle of 120 is one notch of a usual wheel. It takes the view from 10 h to 8 h, so
    // distances on screen grow by 10/8 and 100 pixels become 125.
    QWheelEvent wheel(under, chart.mapToGlobal(under), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&chart, &wheel);
    QCOMPARE(chart.viewToMs() - chart.viewFromMs(), 8 * Hour);
    QVERIFY(std::abs(under.x() - chart.pointAt(0, 1)->x() - 125) < 1.5);

    // Dragging a hundred pixels to the right shows what lay before.
    const qint64 from = chart.viewFromMs();
    QTest::mousePress(&chart, Qt::LeftButton, {}, QPoint(400, 200));
    // A move event names no button as its cause and lists the left one as held, which is how Qt
    // reports a drag.
    QMouseEvent drag(QEvent::MouseMove, QPointF(500, 200), chart.mapToGlobal(QPointF(500, 200)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&chart, &drag);
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, QPoint(500, 200));
    QVERIFY(chart.viewFromMs() < from);
    // Right, Plus, Home, the wheel and the one drag move make five; the press and the release must
    // add none.
    QCOMPARE(moved.count(), 5);  // each key, the wheel and the drag
  }

  void hoveringAPointShowsItsTip() {
    TimeChart chart(u'.');
    chart.resize(800, 400);
    chart.setTraces({trace({T0, T0 + Hour / 2}, {7.5f, 7.6f})});
    chart.setView(T0 - Hour, T0 + Hour);
    chart.setTipText([](int trace, std::size_t index) {
      return QStringLiteral("trace %1, point %2").arg(trace).arg(index);
    });
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    const QPoint near = (*chart.pointAt(0, 1) + QPointF(3, 2)).toPoint();
    QTest::mouseMove(&chart, near);
    // Retried while events are processed, since the tip need not be up as soon as the move is
    // sent.
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("trace 0, point 1"));
    QCOMPARE(chart.pointNear(QPointF(near)), (std::pair<int, std::size_t>(0, 1)));
    // The pointer must be close in height too: 60 pixels straight below, at the same time, no
    // point is found.
    QVERIFY(!chart.pointNear(QPointF(near) + QPointF(0, 60)));
  }

  void timeTicksFallOnRoundTimes_data() {
    QTest::addColumn<qint64>("span");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // The LL makes the number a qint64, as the column was declared; QTest refuses data of another
    // type.
    QTest::newRow("ten minutes") << 10 * 60'000LL << "10:22\n2026-01-04"
                                 << "10:24";
    QTest::newRow("two days") << 48 * Hour << "12:00\n2026-01-04"
                              << "18:00";
    QTest::newRow("a month") << 31 * 24 * Hour << "2026-01-05"
                             << "2026-01-12";  // Mondays
    // January 1 lies before the start, so the first tick in a two-month step is March.
    QTest::newRow("a year") << 365 * 24 * Hour << "2026-03"
                            << "2026-05";
    QTest::newRow("ten years") << 3653 * 24 * Hour << "2028"
                               << "2030";
  }
  void timeTicksFallOnRoundTimes() {
    QFETCH(qint64, span);
    QFETCH(QString, first);
    QFETCH(QString, second);
    const qint64 from = T0 + 10 * Hour + 21 * 60'000;  // 2026-01-04 10:21, a Sunday
    const QList<varnock::TimeTick> ticks = varnock::TimeTicks(from, from + span, 8);
    // Also guards the two lookups below, as QVERIFY leaves the function when it fails. Nine is one
    // more than the 8 passed above. The two days, for example, give eight ticks, from 12:00 on the
    // first day to 06:00 on the last.
    QVERIFY(ticks.size() >= 2 && ticks.size() <= 9);
    QCOMPARE(ticks[0].label, first);
    QCOMPARE(ticks[1].label, second);
    for (const varnock::TimeTick &tick : ticks) QVERIFY(tick.ms >= from && tick.ms <= from + span);
  }
};

QTEST_MAIN(TimeChartTest)
#include "timechart_test.moc"
