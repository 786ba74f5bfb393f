// SPDX-License-Identifier: GPL-3.0-or-later
// The History window on a real archive: the passes as a table, the chart over the range
// picked, zoomed with the keys, several channels on two units, the tips, the exports, and
// what a screen reader hears of the chart.
#include "app/history/historywindow.h"
#include "app/shared/archivekeeper.h"
#include "archive/archivesettings.h"
#include "archive/geometrytext.h"
#include "archive/historyformat.h"
#include "archive/readings.h"
#include "archivemaker.h"
#include "decoding/decodefield.h"
#include "records/telemetryline.h"
#include "widgets/timechart.h"
#include "xw1sets.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QListWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

using namespace varnock;

namespace {

// Times in these tests are milliseconds since the epoch, in UTC, unless a call divides by 1000.
constexpr qint64 Minute = 60'000, Day = 86'400'000;

/// XW-1 seen from Munich.
const orbit::StationOrbit &munich() {
  // Built once, at the first call, and alive until the program ends. That matters because
  // threeDays() hands out its address, so a local here would leave each layout with a dangling
  // pointer.
  static const orbit::StationOrbit Orbit = [] {
    QString problem;
    const orbit::ElementSet set = testing::Xw1Set();
    return orbit::StationOrbit{
        set, orbit::Tracker(*orbit::Sgp4::FromElements(set, problem), {48.137, 11.575, 520}),
        orbit::Xw1BeaconHz};
  }();
  return Orbit;
}

/// Three days of four passes each, ten frames a pass, a frame every 40 s; each record
/// with where the satellite was.
bench::ArchiveLayout threeDays() {
  bench::ArchiveLayout layout;
  layout.days = 3;
  layout.passesADay = 4;
  layout.framesAPass = 10;
  layout.frameSpacingMs = 40'000;
  layout.orbit = &munich();
  return layout;
}

/// Where the satellite was at `utcMs`.
archive::Geometry geometryAt(qint64 utcMs) {
  // Only the time is set; AddGeometry works out the rest from it and the orbit. Expectations built
  // on this check that a position reaches the tip or the CSV intact, not that the orbit model
  // itself is right.
  archive::Reading reading;
  reading.utcMs = utcMs;
  archive::AddGeometry(reading, munich());
  return reading.geometry;
}

QString cell(QTableView *table, int row, int column) {
  return table->model()->index(row, column).data().toString();
}

}  // namespace

// One archive is written before the first test and shared by them all, while init() and cleanup()
// give each test its own keeper and window on it. Qt Test runs the slots in the order they are
// declared, and a record added by one test stays for the later ones, so tests that count 12 passes
// or 120 records must stand before the one that stores another.
class HistoryWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  QString m_path;
  // Declared before the window, which holds a plain pointer to it: members are destroyed in
  // reverse order, so the window goes first.
  std::unique_ptr<ArchiveKeeper> m_keeper;
  std::unique_ptr<HistoryWindow> m_window;

  template <typename T>
  T *find(const QString &name) const {
    T *widget = m_window->findChild<T *>(name);
    // QVERIFY returns nothing from its function, so it can't be used where a pointer is due.
    // Ending the run here lets callers use the result without a null check.
    if (!widget) qFatal("no control %s", qPrintable(name));
    return widget;
  }
  TimeChart *chart() const { return find<TimeChart>(QStringLiteral("HistoryChart")); }
  QTableView *passes() const { return find<QTableView>(QStringLiteral("PassList")); }

  void open() {
    // The old window must go before its keeper is replaced on the next line, or it would be left
    // pointing at a deleted one.
    m_window.reset();
    m_keeper = std::make_unique<ArchiveKeeper>();
    m_window = std::make_unique<HistoryWindow>(m_keeper.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
  }

 private Q_SLOTS:
  void initTestCase() {
    // Fixes the decimal point and the date forms, so the texts compared below don't depend on the
    // machine's language.
    QLocale::setDefault(QLocale::c());
    m_path = m_dir.filePath(QStringLiteral("archive.sqlite"));
    QCOMPARE(bench::MakeArchive(m_path, threeDays()), std::nullopt);
    archive::SaveArchiveSettings({false, m_path});
  }
  void init() { open(); }
  void cleanup() {
    m_window.reset();
    m_keeper.reset();
  }

  void thePassesAreATableTheLatestFirst() {
    QTableView *table = passes();
    QCOMPARE(table->model()->rowCount(), 12);
    QCOMPARE(table->model()->columnCount(), 5);
    QCOMPARE(table->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Date"));
    // Day 2, pass 3, both counted from 0. Passes start 6 hours apart, and each day shifts its
    // passes by a further 97 s, wrapped at 90 minutes: 18:00:00 + 194 s gives 18:03:14 on 3
    // January. The tenth frame comes 9 × 40 s later, so the cell reads 18:03:14–18:09:14.
    const qint64 lastPass =
        threeDays().startMs + 2 * Day + 3 * 6 * 60 * Minute + (2 * 97'000) % (6 * 60 * Minute / 4);
    const QDateTime first = QDateTime::fromMSecsSinceEpoch(lastPass, Qt::UTC);
    QCOMPARE(cell(table, 0, 0), first.toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(cell(table, 0, 1), first.toString(QStringLiteral("HH:mm:ss")) + u'–' +
                                    first.addSecs(9 * 40).toString(QStringLiteral("HH:mm:ss")));
    QCOMPARE(cell(table, 0, 2), QStringLiteral("10"));
    // The highest elevation any of its records was heard at.
    double highest = -90;
    // Starting from -90°, the lowest elevation there is, the first frame always replaces it.
    // look() takes seconds, hence the division.
    for (int frame = 0; frame < 10; ++frame) {
      highest = std::max(highest,
                         munich().tracker.look((lastPass + frame * 40'000) / 1000.0)->elevationDeg);
    }
    QCOMPARE(table->model()->headerData(3, Qt::Horizontal).toString(),
             QStringLiteral("Highest heard"));
    QCOMPARE(cell(table, 0, 3), QString::number(highest, 'f', 1) + u'°');
    QCOMPARE(cell(table, 0, 4), QStringLiteral("live on USB Audio CODEC Analog Stereo"));
    QCOMPARE(find<QLabel>(QStringLiteral("HistoryStatus"))->text(),
             QStringLiteral("120 records from 2026-01-01 to 2026-01-03 in 12 passes, in %1.")
                 .arg(m_path));
  }

  void theRangeFollowsThePassPicked() {
    auto *box = find<QComboBox>(QStringLiteral("RangeBox"));
    QCOMPARE(box->currentText(), QStringLiteral("Everything"));
    const qint64 start = threeDays().startMs;
    QVERIFY(chart()->viewFromMs() < start && chart()->viewToMs() > start + 2 * Day);

    // Latest first, rows 0 to 3 are the third day's passes, so row 4 is the last of the second
    // day.
    passes()->selectRow(4);  // a pass of the second day
    QCOMPARE(box->currentText(), QStringLiteral("This pass"));
    const qint64 passStart = start + Day + 3 * 6 * 60 * Minute + 97'000;
    // A minute of margin at either end: a pass from 18:01:37 to 18:07:37 is shown from 18:00:37 to
    // 18:08:37.
    QCOMPARE(chart()->viewFromMs(), passStart - Minute);
    QCOMPARE(chart()->viewToMs(), passStart + 9 * 40'000 + Minute);
    m_window->showRange(HistoryWindow::Range::Day);
    // The pass picked still decides which day: 2 January, midnight to midnight UTC.
    QCOMPARE(chart()->viewFromMs(), start + Day);
    QCOMPARE(chart()->viewToMs(), start + 2 * Day);
    m_window->showRange(HistoryWindow::Range::Week);
    // The week ends where that day ends and reaches seven days back, to 27 December, although the
    // first record is of 1 January: the range isn't cut to the records.
    QCOMPARE(chart()->viewToMs(), start + 2 * Day);
    QCOMPARE(chart()->viewFromMs(), start - 5 * Day);
    // The From and To boxes say the range, and set it.
    auto *from = find<QDateTimeEdit>(QStringLiteral("FromTime"));
    auto *to = find<QDateTimeEdit>(QStringLiteral("ToTime"));
    QCOMPARE(from->dateTime().toMSecsSinceEpoch(), start - 5 * Day);
    // Changing To alone is enough to leave the week; From keeps its value.
    to->setDateTime(QDateTime::fromMSecsSinceEpoch(start + Day / 2, Qt::UTC));
    QCOMPARE(box->currentText(), QStringLiteral("From and to"));
    QCOMPARE(chart()->viewToMs(), start + Day / 2);
  }

  void theKeysZoomTheChartAndAScreenReaderHearsItsSummary() {
    const QString before = chart()->accessibleDescription();
    QVERIFY2(before.startsWith(QStringLiteral("Transponder Temperature over 120 records from ")),
             qPrintable(before));
    QCOMPARE(chart()->accessibleName(), QStringLiteral("History chart"));
    chart()->setFocus();
    QTest::keyClick(chart(), Qt::Key_Plus);
    QTest::keyClick(chart(), Qt::Key_Plus);
    QCOMPARE(find<QComboBox>(QStringLiteral("RangeBox"))->currentText(),
             QStringLiteral("From and to"));
    // Compared in whole seconds, as zooming may put the edge of the view between two.
    QCOMPARE(find<QDateTimeEdit>(QStringLiteral("FromTime"))->dateTime().toMSecsSinceEpoch() / 1000,
             chart()->viewFromMs() / 1000);
    // Once the view rests, the summary is of what it shows.
    QTRY_VERIFY(chart()->accessibleDescription() != before);
    const QString after = chart()->accessibleDescription();
    QVERIFY2(after.startsWith(QStringLiteral("Transponder Temperature over ")) &&
                 !after.contains(QStringLiteral(" 120 records")),
             qPrintable(after));
  }

  void severalChannelsOnTwoUnitsAtMost() {
    auto *list = find<QListWidget>(QStringLiteral("ChannelList"));
    // The list starts at channel 2, so channel 4 is row 2.
    auto check = [list](int channel) { list->item(channel - 2)->setCheckState(Qt::Checked); };
    check(4);  // V beside C
    QCOMPARE(m_window->chartedChannels(), (QList<int>{2, 4}));
    QCOMPARE(chart()->traces().size(), 2);
    // A third unit has no axis: refused, and said so.
    check(5);  // mA
    QCOMPARE(m_window->chartedChannels(), (QList<int>{2, 4}));
    QCOMPARE(list->item(5 - 2)->checkState(), Qt::Unchecked);
    QVERIFY(find<QLabel>(QStringLiteral("HistoryStatus"))
                ->text()
                .startsWith(QStringLiteral("Two units at most")));
    // The limit is on units, not channels: a third channel is taken because V already has its
    // axis.
    check(6);  // V again
    QCOMPARE(m_window->chartedChannels(), (QList<int>{2, 4, 6}));
    QCOMPARE(chart()->traces().size(), 3);
  }

  void hoveringAPointSaysItsValueTimeAndSource() {
    passes()->selectRow(11);  // the first pass
    const qint64 at = threeDays().startMs + 2 * 40'000;
    // Trace 0, point 2: the third frame, 80 s into the pass.
    const auto point = chart()->pointAt(0, 2);
    QVERIFY(point);
    QTest::mouseMove(chart(), point->toPoint());
    const QString value = QString::fromUtf16(u"%1 C").arg(
        DecodeField(2, TelemetryFieldCode(bench::FrameAt(at, 0, 2, false), 2), u'.').text);
    QTRY_COMPARE(QToolTip::text(),
                 QStringLiteral("Transponder Temperature: %1\n%2\nsatellite at %3\nheard: live "
                                "on USB Audio CODEC Analog Stereo")
                     .arg(value,
                          QDateTime::fromMSecsSinceEpoch(at, Qt::UTC)
                                  .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                              QStringLiteral(" UTC"),
                          archive::GeometryText(geometryAt(at), u'.')));
    // Makes sure the tip was compared with a real position and not with an empty one on both
    // sides.
    QVERIFY(geometryAt(at).elevationDeg);
  }

  void theExportsWriteTheRecordsShownAndThePicture() {
    passes()->selectRow(11);
    const QString csv = m_dir.filePath(QStringLiteral("pass.csv"));
    QCOMPARE(m_window->exportCsv(csv), std::nullopt);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = file.readAll().split('\n');
    // The header, ten records, and the empty piece split() leaves after the last newline.
    QCOMPARE(rows.size(), 1 + 10 + 1);
    QCOMPARE(rows[0] + '\n', archive::HistoryCsvHeader());
    // Each record with where the satellite was, in the history's columns.
    const archive::Geometry geometry = geometryAt(threeDays().startMs);
    QVERIFY(geometry.elevationDeg);
    QVERIFY2(
        rows[1].startsWith("1,2026-01-01T00:00:00.000Z," +
                           archive::GeometryCells(geometry).join(u',').toUtf8() + ",BJ1SA XW XW "),
        rows[1].constData());
    const QString png = m_dir.filePath(QStringLiteral("pass.png"));
    QCOMPARE(m_window->savePng(png), std::nullopt);
    QFile picture(png);
    QVERIFY(picture.open(QIODevice::ReadOnly));
    QVERIFY(picture.read(8).startsWith("\x89PNG"));
    QCOMPARE(m_window->exportCsv(m_dir.path()).has_value(), true);  // a folder is no file
  }

  void recordsStoredWhileItIsOpenAppear() {
    // Ten days after the first record, so it forms a pass of its own and comes out as row 0.
    const qint64 later = threeDays().startMs + 10 * Day;
    archive::Reading reading =
        archive::TextReading(bench::FrameAt(later, 10, 0, false),
                             {archive::SourceKind::Paste, "pasted", {}}, "a key", later);
    // This goes through the keeper the open window was given, and nothing reloads the window by
    // hand: the thirteenth row has to appear by itself.
    QVERIFY(!m_keeper->add({reading}).problem);
    QTRY_COMPARE_WITH_TIMEOUT(passes()->model()->rowCount(), 13, 5000);
    QCOMPARE(cell(passes(), 0, 4), QStringLiteral("pasted"));
    QCOMPARE(cell(passes(), 0, 3), QString());  // stored without an orbit
  }

  void aMissingArchiveSaysWhereRecordsWillGo() {
    const QString nowhere = m_dir.filePath(QStringLiteral("none/archive.sqlite"));
    archive::SaveArchiveSettings({false, nowhere});
    open();
    QCOMPARE(find<QLabel>(QStringLiteral("HistoryStatus"))->text(),
             QStringLiteral("No records yet. They will be kept in %1.").arg(nowhere));
    QCOMPARE(passes()->model()->rowCount(), 0);
    // Looking at the history must not create the archive file.
    QVERIFY(!QFile::exists(nowhere));
    // init() opens on whatever path is saved and never sets it, so a test added after this one
    // would otherwise find no records.
    archive::SaveArchiveSettings({false, m_path});
  }
};

QTEST_MAIN(HistoryWindowTest)
#include "historywindow_test.moc"
