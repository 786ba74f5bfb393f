// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/waterfall.h"

#include <QtTest>

#include <vector>

using varnock::Waterfall;

class WaterfallTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The band has its scales: the time down the left, the colours' levels down the right,
  // which follow the noise floor.
  void theTimeAndTheLevelsHaveTheirScales() {
    Waterfall waterfall(301, 10, 300, 0.03);
    waterfall.resize(700, 280);
    QCOMPARE(waterfall.secondsShown(), 9.0);
    const std::vector<float> noise(301, -100.0F);
    for (int row = 0; row < 10; ++row) waterfall.addRow(noise);
    QCOMPARE(waterfall.levelRangeDb(), std::make_pair(-103.0, -58.0));

    const QImage drawn = waterfall.grab().toImage();
    const QColor background = waterfall.palette().window().color();
    // The plot starts right of the time scale and ends left of the level scale.
    const int plotLeft = waterfall.xOf(0);
    const int plotRight = waterfall.xOf(waterfall.topFrequency());
    QVERIFY(plotLeft > 20);
    QVERIFY(plotRight < waterfall.width() - 30);
    // Labels are drawn in the time scale's strip...
    bool labelled = false;
    for (int x = 0; x < plotLeft - 8 && !labelled; ++x) {
      for (int y = 20; y < drawn.height() && !labelled; ++y) {
        labelled = drawn.pixelColor(x, y) != background;
      }
    }
    QVERIFY(labelled);
    // ...and the level bar runs from white at the top to the darkest at the bottom.
    const QColor top = drawn.pixelColor(plotRight + 8, 20);
    const QColor bottom = drawn.pixelColor(plotRight + 8, drawn.height() - 2);
    QVERIFY2(top.lightness() > 200, qPrintable(top.name()));
    QVERIFY2(bottom.lightness() < 40, qPrintable(bottom.name()));
  }

  void clicksStillChooseThePitchUnderThePointer() {
    Waterfall waterfall(301, 10, 300, 0.03);
    waterfall.resize(700, 280);
    QVERIFY(qAbs(waterfall.frequencyAt(waterfall.xOf(1250)) - 1250) < 5);
    QCOMPARE(waterfall.frequencyAt(0), 0.0);
  }
};

QTEST_MAIN(WaterfallTest)
#include "waterfall_test.moc"
