// SPDX-License-Identifier: GPL-3.0-or-later
// The chart selectors and the chart, through the real window.
#include "app/shared/colours.h"
#include "beaconlines.h"
#include "heardat.h"
#include "mainwindow_fixture.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QChartView>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLineSeries>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolTip>
#include <QValueAxis>

using namespace varnock;
using varnock::testing::BeaconLine;
using varnock::testing::FiveGoodLines;
using varnock::testing::HeardAt;

namespace {
/// The chart's points as record → value, over all its line segments.
using Points = QMap<double, double>;

/// The normalised line of `codes`, as the decoder gives a frame heard in sound.
QString normalized(const QStringList &codes) { return BeaconLine(codes).remove(u' '); }

// Only the third of the thirteen codes varies, so records built from this differ in channel 2, the
// temperature, and in nothing else.
QStringList codesWithTemperature(const QString &temperature) {
  return {"TTT", "TTA", temperature, "AUV", "EEE", "AUE", "TAT",
          "NNN", "AAA", "TTE",       "AUV", "ETT", "T4T"};
}
}  // namespace

// The tests share one pattern: text goes in through the paste area or as heard lines, a selector
// or button is worked as a user would, and the chart, caption and value boxes are read back.
class MainWindowChartTest : public MainWindowFixture {
  Q_OBJECT

  QChartView *chartView() const { return find<QChartView>(QStringLiteral("MSChart1")); }
  QString frameCaption() const { return find<QGroupBox>(QStringLiteral("Frame3"))->title(); }
  QRadioButton *selector(int k) const {
    return find<QRadioButton>(QStringLiteral("Option1_%1").arg(k));
  }
  // Merges every series into one map keyed by record number, so a gap shows as a missing key
  // however many segments the line is split into. The cast holds only while all the chart's series
  // are line series.
  Points points() const {
    Points result;
    for (QAbstractSeries *series : chartView()->chart()->series()) {
      for (const QPointF &p : static_cast<QLineSeries *>(series)->points()) result[p.x()] = p.y();
    }
    return result;
  }
  // Replaces the whole text, so lines of an earlier paste do not carry over into the next.
  void paste(const QStringList &lines) {
    pasteArea()->setPlainText(lines.join(QStringLiteral("\r\n")));
  }

 private Q_SLOTS:
  void aPasteChartsTheTemperature() {
    QCOMPARE(chartView()->toolTip(), QStringLiteral("graphical value"));
    QVERIFY(points().isEmpty());
    paste(FiveGoodLines());
    QCOMPARE(frameCaption(), QStringLiteral("Transponder Temperature"));
    QCOMPARE(points(), Points({{1, 21}, {2, 22}, {3, 23}, {4, 24}, {5, 25}}));
    QVERIFY(!chartView()->chart()->legend()->isVisible());
    QVERIFY(chartView()->chart()->title().isEmpty());
  }

  void eachSelectorChartsItsChannelAndHighlightsItsValue_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<double>("value");
    // The channel number picks both the option button and the value box; the value is what record
    // 1 must chart.
    QTest::newRow("beacon power") << 3 << "Beacon RF Output Power" << 123.0;
    QTest::newRow("volts") << 4 << "Beacon Power Supply Volts" << 5.55;
    QTest::newRow("transponder power") << 7 << "Transponder RF Output Power" << 2997.0;
    QTest::newRow("up converter") << 9 << "Linear Transponder Up Conv " << 5.0;
    QTest::newRow("temperature") << 2 << "Transponder Temperature" << 21.0;
  }
  void eachSelectorChartsItsChannelAndHighlightsItsValue() {
    QFETCH(int, channel);
    QFETCH(QString, caption);
    QFETCH(double, value);
    paste(FiveGoodLines());
    QTest::mouseClick(selector(channel), Qt::LeftButton);
    QVERIFY(selector(channel)->isChecked());
    QCOMPARE(frameCaption(), caption);
    QCOMPARE(points().size(), 5);
    // A missing record would read as 0 here, which no row expects, so an absent point fails too.
    QCOMPARE(points().value(1), value);
    // Runs over channels 2 to 12, so it also proves that the other boxes are white and the other
    // buttons unchecked.
    for (int i = 2; i < 13; ++i) {
      QCOMPARE(base(valueBox(i)), rgb(i == channel ? ColorSelected : ColorWhite));
      QCOMPARE(selector(i)->isChecked(), i == channel);
    }
  }

  void aParseAlwaysChartsTheTemperature() {
    paste(FiveGoodLines());
    QTest::mouseClick(selector(7), Qt::LeftButton);
    // Dropping the first line moves 22 from record 2 to record 1, which tells a fresh chart from
    // one left over.
    paste(FiveGoodLines().mid(1));
    QCOMPARE(frameCaption(), QStringLiteral("Transponder Temperature"));
    QCOMPARE(points(), Points({{1, 22}, {2, 23}, {3, 24}, {4, 25}}));
    // The chart is back on temperature, yet button 7 stays checked and its box highlighted: a
    // parse resets the chart, not the selection.
    QVERIFY(selector(7)->isChecked());
    QCOMPARE(base(valueBox(7)), rgb(ColorSelected));
  }

  void missingValuesAreGapsAndNegativeValuesStayNegative() {
    // The codes read as -13, no value and 25. The second record draws no point but keeps its
    // number, so 25 stays at record 3.
    paste({BeaconLine(codesWithTemperature("TAV")), BeaconLine(codesWithTemperature("UTT")),
           BeaconLine(codesWithTemperature("AUE"))});
    QCOMPARE(points(), Points({{1, -13}, {3, 25}}));
    const auto *axis = static_cast<QValueAxis *>(chartView()->chart()->axes(Qt::Vertical).first());
    QVERIFY(axis->min() <= -13);
    QCOMPARE(axis->titleText(), QStringLiteral("C"));
  }

  void withoutRecordsASelectorOnlyRecaptions() {
    paste(FiveGoodLines());
    QTest::mouseClick(find<QWidget>(QStringLiteral("Command1")), Qt::LeftButton);
    QTest::mouseClick(selector(5), Qt::LeftButton);
    QCOMPARE(frameCaption(), QStringLiteral("Receiver Power Supply Curr"));
    QCOMPARE(base(valueBox(5)), rgb(ColorSelected));
    QCOMPARE(points().value(5), 25.0);  // still the temperature of the earlier paste
  }

  void theValueAxisReadsLikeThePanel() {
    // The locale is set before the window is opened, so that the window is built under it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    openWindow();
    paste(FiveGoodLines());
    QTest::mouseClick(selector(4), Qt::LeftButton);
    QCOMPARE(valueBox(4)->text(), QStringLiteral("5,55"));
    auto *axis = qobject_cast<QCategoryAxis *>(chartView()->chart()->axes(Qt::Vertical).first());
    QVERIFY(axis);
    // This matches a whole label, so 5,55 would not pass for 5,5; the comma is what ties the axis
    // to the box.
    QVERIFY2(axis->categoriesLabels().contains(QStringLiteral("5,5")),
             qPrintable(axis->categoriesLabels().join(u' ')));
  }

  void steppingLeavesTheChartAlone() {
    paste(FiveGoodLines());
    QTest::mouseClick(selector(3), Qt::LeftButton);
    find<QScrollBar>(QStringLiteral("HScroll1"))
        ->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(frameCaption(), QStringLiteral("Beacon RF Output Power"));
  }

  // Hovering near a point tells that record's value as its value box shows it, and when
  // it was heard: not the line's value under the pointer.
  void theTipTellsTheRecordsValueAsItsBoxShowsIt() {
    // Only the second line has a UTC time, so a tip that shows one can only come from record 2.
    m_window->appendHeardLines(
        {{normalized(codesWithTemperature("TAE")), HeardAt(1040.0)},
         {normalized(codesWithTemperature("AET")),
          HeardAt(1096.4, QDateTime(QDate(2024, 5, 1), QTime(12, 18, 16), Qt::UTC))},
         {normalized(codesWithTemperature("AUE")), HeardAt(1152.0)}});
    QCOMPARE(m_window->records().recordCount(), 3);
    QScrollBar *selector = find<QScrollBar>(QStringLiteral("HScroll1"));
    selector->setValue(2);
    QCOMPARE(valueBox(2)->text(), QStringLiteral("50"));

    auto *series = static_cast<QLineSeries *>(chartView()->chart()->series().first());
    const QPointF second = chartView()->chart()->mapToPosition(QPointF(2, 50), series);
    const QPointF third = chartView()->chart()->mapToPosition(QPointF(3, 25), series);
    // A few pixels along the line toward record 3, where the line reads near 47.
    const QPointF along = second + (third - second) * (5 / QLineF(second, third).length());
    // The point goes from chart to scene to viewport coordinates, because the help event is sent
    // to the viewport and its position is relative to that.
    const QPoint at = chartView()->mapFromScene(chartView()->chart()->mapToScene(along));
    QHelpEvent help(QEvent::ToolTip, at, chartView()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(chartView()->viewport(), &help);
    QCOMPARE(QToolTip::text(),
             QStringLiteral("Record 2: 50 C, heard at 1096.4 s (2024-05-01 12:18:16 UTC)"));
    // The tip belongs to the application, not to this window, so it is hidden before another test
    // runs.
    QToolTip::hideText();
  }
};

QTEST_MAIN(MainWindowChartTest)
#include "mainwindow_chart_test.moc"
