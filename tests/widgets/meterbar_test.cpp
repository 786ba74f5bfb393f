// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/meterbar.h"

#include <QApplication>
#include <QProgressBar>
#include <QStyleFactory>
#include <QtTest>

using varnock::MeterBar;

// Checks the meter by drawing it and a stock QProgressBar from the same range, value and text and
// comparing the two images, so the expected look comes from Qt's style at run time and not from
// stored pictures.
class MeterBarTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Runs once before the tests. Both widgets draw through the application's style, so the pictures
  // don't depend on the desktop's own.
  void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

  // The meter looks as Qt's own horizontal progress bar does with the same reading: its
  // length from the left and its figure on it.
  void aReadingIsDrawnAsAHorizontalBarWithItsFigure_data() {
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("a level") << -100 << 0 << -23 << "-23 dBFS";
    QTest::newRow("a weak SNR") << -10 << 40 << -4 << "-4 dB";
    QTest::newRow("a strong SNR") << -10 << 40 << 31 << "31 dB";
    // The figure is passed apart from the value, so a reading at the bottom of the range can show
    // a dash instead of -100.
    QTest::newRow("no signal") << -100 << 0 << -100 << QString::fromUtf8("–");
  }
  void aReadingIsDrawnAsAHorizontalBarWithItsFigure() {
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(int, value);
    QFETCH(QString, text);
    MeterBar meter(low, high);
    meter.setReading(value, text);
    meter.resize(240, meter.sizeHint().height());

    QProgressBar bar;
    bar.setRange(low, high);
    bar.setValue(value);
    bar.setFormat(text);
    bar.setTextVisible(true);
    bar.setAlignment(Qt::AlignCenter);
    // Images of different sizes never compare equal, so the bar takes the meter's size.
    bar.resize(meter.size());

    QCOMPARE(meter.grab().toImage(), bar.grab().toImage());
  }
};

QTEST_MAIN(MeterBarTest)
#include "meterbar_test.moc"
