// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/passes/passeswindow.h"

#include "app/settings/stationorbitdialog.h"
#include "app/shared/orbitstate.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace varnock {

namespace {

// Predicts the satellite passes of the coming two days and shows them as a table, a notice and a
// sentence that counts down. showPassesFrom() does the full prediction and fills m_passes;
// showNextPass() rewrites just the sentence from the first entry of that list. A timer calls
// tick() each second, which picks the cheap update or, when the list has aged, the full one. A
// change of the shared orbit also leads to a full prediction. m_fixedNow, while set, holds the
// window at a given time.
constexpr double ShownDays = 2;

// Rounded before formatting, because the format drops fractions: 12:00:59.6 shows as 12:01:00, not
// 12:00:59.
QString clock(orbit::UtcSeconds utc) {
  return orbit::DateTimeFrom(std::round(utc)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString time(orbit::UtcSeconds utc) {
  return orbit::DateTimeFrom(std::round(utc)).toString(QStringLiteral("hh:mm:ss"));
}

QString degrees(double value) { return QString::number(value, 'f', 1) + u'\u00b0'; }

}  // namespace

// Rounds once, before splitting, so that the parts carry properly: 59.6 gives "1 min 0 s" and not
// "60 s". 4325 gives 1 hour, 72 % 60 = 12 minutes and 5 seconds. Negative spans show as "0 s", and
// larger units that are zero are left out from the front.
QString SpanText(double seconds) {
  const qint64 whole = qint64(std::max(0.0, std::round(seconds)));
  const qint64 hours = whole / 3600;
  const qint64 minutes = whole / 60 % 60;
  const qint64 rest = whole % 60;
  if (hours > 0) return QStringLiteral("%1 h %2 min %3 s").arg(hours).arg(minutes).arg(rest);
  if (minutes > 0) return QStringLiteral("%1 min %2 s").arg(minutes).arg(rest);
  return QStringLiteral("%1 s").arg(rest);
}

PassesWindow::PassesWindow(OrbitState *orbit, QWidget *parent)
    : QWidget(parent, Qt::Window), m_orbit(orbit) {
  setObjectName(QStringLiteral("PassesWindow"));
  setWindowTitle(QStringLiteral("Passes"));
  // The controls must exist before the first showPassesFrom(), which writes to the labels and the
  // table.
  createControls();
  layOutControls();
  connect(m_orbit, &OrbitState::changed, this, [this] {
    showPassesFrom(m_fixedNow ? *m_fixedNow
                              : orbit::UtcSecondsFrom(QDateTime::currentDateTimeUtc()));
    if (m_fixedNow) m_fixedNow.reset();
  });
  m_clock = new QTimer(this);
  m_clock->setInterval(1000);
  connect(m_clock, &QTimer::timeout, this, &PassesWindow::tick);
  m_clock->start();
  // Fills the window now rather than at the first tick, a second later.
  showPassesFrom(orbit::UtcSecondsFrom(QDateTime::currentDateTimeUtc()));
  // showPassesFrom() has just set m_fixedNow; left set, it would make tick() return early and the
  // countdown would stand still.
  m_fixedNow.reset();
}

void PassesWindow::createControls() {
  m_nextPassLabel = new QLabel(this);
  m_nextPassLabel->setObjectName(QStringLiteral("NextPassLabel"));
  m_nextPassLabel->setAccessibleName(QStringLiteral("Next pass"));
  m_nextPassLabel->setTextFormat(Qt::PlainText);
  QFont larger = m_nextPassLabel->font();
  // pointSizeF() is -1 for a font whose size was given in pixels, so that case scales the pixel
  // size instead. There the multiplication comes first, in whole numbers: 13 * 5 / 4 is 16.
  if (larger.pointSizeF() > 0) {
    larger.setPointSizeF(larger.pointSizeF() * 1.25);
  } else {
    larger.setPixelSize(larger.pixelSize() * 5 / 4);
  }
  m_nextPassLabel->setFont(larger);
  m_nextPassLabel->setWordWrap(true);
  m_nextPassLabel->setFocusPolicy(Qt::TabFocus);  // so that a screen reader's Tab finds it

  m_noticeLabel = new QLabel(this);
  m_noticeLabel->setObjectName(QStringLiteral("OrbitNoticeLabel"));
  m_noticeLabel->setAccessibleName(QStringLiteral("Orbit notice"));
  // Plain text, so that a notice containing angle brackets is shown as it stands.
  m_noticeLabel->setTextFormat(Qt::PlainText);
  m_noticeLabel->setWordWrap(true);

  m_passTable = new QTableWidget(0, 6, this);
  m_passTable->setObjectName(QStringLiteral("PassTable"));
  m_passTable->setAccessibleName(QStringLiteral("Coming passes"));
  m_passTable->setHorizontalHeaderLabels(
      {QStringLiteral("AOS (UTC)"), QStringLiteral("TCA (UTC)"), QStringLiteral("LOS (UTC)"),
       QStringLiteral("Highest"), QStringLiteral("AOS azimuth"), QStringLiteral("LOS azimuth")});
  m_passTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_passTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_passTable->verticalHeader()->hide();
  m_passTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

  m_settingsButton = new QPushButton(QStringLiteral("&Station and orbit…"), this);
  m_settingsButton->setObjectName(QStringLiteral("StationOrbitButton"));
  connect(m_settingsButton, &QPushButton::clicked, this,
          [this] { EditStationAndOrbit(this, *m_orbit); });
  m_closeButton = new QPushButton(QStringLiteral("&Close"), this);
  m_closeButton->setObjectName(QStringLiteral("ClosePassesButton"));
  connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
}

void PassesWindow::layOutControls() {
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(m_settingsButton);
  buttons->addStretch(1);
  buttons->addWidget(m_closeButton);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(m_nextPassLabel);
  layout->addWidget(m_noticeLabel);
  layout->addWidget(m_passTable, 1);
  layout->addLayout(buttons);
  resize(640, 420);
}

// Replaces the whole list and everything shown from it. Without a tracker the list stays empty,
// the table gets no rows, and the orbit's own notice is shown.
void PassesWindow::showPassesFrom(orbit::UtcSeconds utc) {
  // Tells tick() to leave the window alone. The constructor and tick() clear it again right after
  // their calls.
  m_fixedNow = utc;
  m_shownFrom = utc;
  m_passes.clear();
  QString notice = m_orbit->notice();
  if (const auto &tracker = m_orbit->tracker()) {
    const orbit::PassPrediction prediction =
        orbit::PredictPasses(*tracker, utc, utc + ShownDays * orbit::SecondsPerDay);
    m_passes = prediction.passes;
    // A problem with the prediction takes the place of the orbit's notice; passes found in spite
    // of it are still listed.
    if (!prediction.problem.isEmpty()) notice = prediction.problem;
  }
  // Notices are made into sentences here: "no data" becomes "No data.".
  m_noticeLabel->setText(notice.isEmpty() ? QString()
                                          : notice.left(1).toUpper() + notice.mid(1) + u'.');
  // A hidden label takes no room in the layout, so the table moves up when there is nothing to
  // say.
  m_noticeLabel->setVisible(!notice.isEmpty());
  m_passTable->setRowCount(int(m_passes.size()));
  for (int row = 0; row < m_passes.size(); ++row) {
    const orbit::Pass &pass = m_passes.at(row);
    const QStringList cells = {clock(pass.aos),
                               clock(pass.tca),
                               clock(pass.los),
                               degrees(pass.maxElevationDeg),
                               degrees(pass.aosAzimuthDeg),
                               degrees(pass.losAzimuthDeg)};
    for (int column = 0; column < cells.size(); ++column) {
      auto *item = new QTableWidgetItem(cells.at(column));
      // The first three columns are times; the angles from the fourth on are right-aligned so that
      // their decimals line up.
      if (column >= 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // The table takes ownership of the item and deletes the one it replaces.
      m_passTable->setItem(row, column, item);
    }
  }
  showNextPass(utc);
}

void PassesWindow::tick() {
  if (m_fixedNow) return;
  const orbit::UtcSeconds now = orbit::UtcSecondsFrom(QDateTime::currentDateTimeUtc());
  // Once the first pass has set, or after an hour, the list starts again from now.
  if ((!m_passes.isEmpty() && now > m_passes.front().los) || now > m_shownFrom + 3600) {
    // The hourly renewal keeps the table reaching about 47 hours ahead or more, even when the
    // first pass is still far off. showPassesFrom() ends with showNextPass(), so the sentence
    // needs no second update here.
    showPassesFrom(now);
    m_fixedNow.reset();
    return;
  }
  showNextPass(now);
}

// Takes the front of m_passes as the current or next pass; tick() renews the list once that pass
// has set. The missing tracker is tested first, since it also leaves the list empty but needs a
// different message.
void PassesWindow::showNextPass(orbit::UtcSeconds now) {
  if (!m_orbit->tracker()) {
    m_nextPassLabel->setText(
        QStringLiteral("No passes yet: give the station and element sets "
                       "under Station and orbit."));
    return;
  }
  if (m_passes.isEmpty()) {
    m_nextPassLabel->setText(QStringLiteral("No pass in the next %1 days.").arg(ShownDays));
    return;
  }
  const orbit::Pass &pass = m_passes.front();
  const QString path =
      QStringLiteral(
          "rises %1 UTC at %2 azimuth, highest %3 at %4, sets %5 "
          "at %6")
          .arg(time(pass.aos), degrees(pass.aosAzimuthDeg), degrees(pass.maxElevationDeg),
               time(pass.tca), time(pass.los), degrees(pass.losAzimuthDeg));
  // From the moment of rising the countdown runs to the end: for a pass from 100 to 700, a time of
  // 40 gives "1 min 0 s" to the rise, and 100 gives "10 min 0 s" to the set.
  if (now >= pass.aos) {
    m_nextPassLabel->setText(
        QStringLiteral("Up now, sets in %1: %2.").arg(SpanText(pass.los - now), path));
  } else {
    m_nextPassLabel->setText(
        QStringLiteral("Next pass in %1: %2.").arg(SpanText(pass.aos - now), path));
  }
}

}  // namespace varnock
