// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shared/placebeside.h"

#include <QtTest>

using varnock::PlaceBeside;

class PlaceBesideTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The receiver beside the main window: to its right where it fits, else to its left,
  // else narrowed to the wider room, else over as little of it as the screen allows;
  // always on the screen.
  void aWindowGoesBesideItsOwner_data() {
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QRect>("placed");
    QTest::newRow("room on the right") << QRect(100, 100, 571, 790) << QRect(679, 100, 770, 650);
    QTest::newRow("room on the left only")
        << QRect(1200, 100, 571, 790) << QRect(422, 100, 770, 650);
    QTest::newRow("centred: narrowed to the right")
        << QRect(674, 100, 571, 790) << QRect(1253, 100, 667, 650);
    QTest::newRow("centred a little right: narrowed to the left")
        << QRect(700, 100, 571, 790) << QRect(0, 100, 692, 650);
    QTest::newRow("too little room either side: over the owner, at the screen's edge")
        << QRect(500, 100, 1000, 790) << QRect(0, 100, 500, 650);
    QTest::newRow("kept on the screen below")
        << QRect(100, 600, 571, 790) << QRect(679, 430, 770, 650);
  }
  void aWindowGoesBesideItsOwner() {
    QFETCH(QRect, owner);
    QFETCH(QRect, placed);
    QCOMPARE(PlaceBeside(owner, QSize(770, 650), QSize(500, 400), QRect(0, 0, 1920, 1080)), placed);
  }
};

QTEST_MAIN(PlaceBesideTest)
#include "placebeside_test.moc"
