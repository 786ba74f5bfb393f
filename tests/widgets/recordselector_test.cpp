// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/recordselector.h"

#include <QSignalSpy>
#include <QtTest>

using varnock::RecordSelector;

// Drives a RecordSelector through its slider interface and checks its range, its value and the
// positionChanged signals caught by a QSignalSpy. Each spy is attached after the setup calls, so
// only the moves under test are counted. The range test takes its rows from the matching _data
// function.
class RecordSelectorTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void startsAtOneOfOne() {
    RecordSelector selector;
    QCOMPARE(selector.value(), 1);
    QCOMPARE(selector.minimum(), 1);
    QCOMPARE(selector.maximum(), 1);
  }

  void newMaximumKeepsTheRangeRule_data() {
    QTest::addColumn<int>("firstMaximum");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("newMaximum");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");
    QTest::addColumn<int>("positionAfter");
    QTest::addColumn<bool>("reported");
    QTest::newRow("grows") << 5 << 3 << 10 << 1 << 10 << 3 << false;
    QTest::newRow("shrinks below the position") << 5 << 5 << 3 << 1 << 3 << 3 << true;
    QTest::newRow("shrinks above the position") << 5 << 2 << 3 << 1 << 3 << 2 << false;
    // A maximum below 1 becomes the lower end and 1 the upper, so position 1 still fits and
    // nothing is reported.
    QTest::newRow("zero spans 0..1, position kept") << 5 << 1 << 0 << 0 << 1 << 1 << false;
    QTest::newRow("zero spans 0..1, position moves") << 5 << 4 << 0 << 0 << 1 << 1 << true;
    // Position 0 falls below the new minimum of 1, so growing the range can also move the position
    // and report it.
    QTest::newRow("back up from 0") << 0 << 0 << 5 << 1 << 5 << 1 << true;
    QTest::newRow("negative spans down to it") << 5 << 3 << -2 << -2 << 1 << 1 << true;
    // 32767 is the largest signed 16-bit value. Position 3 lies inside the clamped range and
    // stays.
    QTest::newRow("beyond 16 bits is clamped") << 5 << 3 << 100000 << 1 << 32767 << 3 << false;
  }
  void newMaximumKeepsTheRangeRule() {
    QFETCH(int, firstMaximum);
    QFETCH(int, position);
    QFETCH(int, newMaximum);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    QFETCH(int, positionAfter);
    QFETCH(bool, reported);
    RecordSelector selector;
    selector.setSelectorMaximum(firstMaximum);
    selector.setValue(position);
    // Stops a row whose start position lies outside its first range, since setValue() would
    // silently clamp it.
    QCOMPARE(selector.value(), position);
    QSignalSpy moves(&selector, &RecordSelector::positionChanged);
    selector.setSelectorMaximum(newMaximum);
    QCOMPARE(selector.minimum(), lowest);
    QCOMPARE(selector.maximum(), highest);
    QCOMPARE(selector.value(), positionAfter);
    QCOMPARE(moves.size(), reported ? 1 : 0);
    // Reading the first signal is possible only because the count check above returns from the
    // test on a mismatch.
    if (reported) QCOMPARE(moves.first().first().toInt(), positionAfter);
  }

  void stepsReportEachMoveAndADragOnlyOnRelease() {
    RecordSelector selector;
    selector.setSelectorMaximum(10);
    QSignalSpy moves(&selector, &RecordSelector::positionChanged);
    selector.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    selector.triggerAction(QAbstractSlider::SliderPageStepAdd);
    // From 1, two reported moves end at 3, so a page step is one record, not QAbstractSlider's
    // default of 10, which would run to the maximum.
    QCOMPARE(selector.value(), 3);
    QCOMPARE(moves.size(), 2);

    // Simulates a drag from 3 through 6 to 8. Moving the held handle reports nothing; letting go
    // commits the last position, so 8 is reported and 6 never is.
    selector.setSliderDown(true);
    selector.setSliderPosition(6);
    selector.setSliderPosition(8);
    QCOMPARE(moves.size(), 2);
    selector.setSliderDown(false);
    QCOMPARE(moves.size(), 3);
    QCOMPARE(moves.last().first().toInt(), 8);
  }
};

QTEST_MAIN(RecordSelectorTest)
#include "recordselector_test.moc"
