// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/charticks.h"

#include <QDateTime>

#include <cmath>

namespace varnock {

namespace {

constexpr qint64 Second = 1000, Minute = 60 * Second, Hour = 60 * Minute, Day = 24 * Hour;

/// A step in milliseconds, or in calendar months where months is set.
struct Step {
  qint64 ms;
  int months;
  qint64 roughMs() const { return months > 0 ? months * 30 * Day : ms; }
};

constexpr Step Steps[] = {
    {Second, 0},      {2 * Second, 0},  {5 * Second, 0}, {10 * Second, 0}, {15 * Second, 0},
    {30 * Second, 0}, {Minute, 0},      {2 * Minute, 0}, {5 * Minute, 0},  {10 * Minute, 0},
    {15 * Minute, 0}, {30 * Minute, 0}, {Hour, 0},       {2 * Hour, 0},    {3 * Hour, 0},
    {6 * Hour, 0},    {12 * Hour, 0},   {Day, 0},        {2 * Day, 0},     {7 * Day, 0},
    {0, 1},           {0, 2},           {0, 3},          {0, 6},           {0, 12},
    {0, 24},          {0, 60},          {0, 120},
};

QDateTime utc(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }

QString labelOf(const QDateTime &at, const Step &step, bool newDate) {
  if (step.months >= 12) return at.toString(QStringLiteral("yyyy"));
  if (step.months > 0) return at.toString(QStringLiteral("yyyy-MM"));
  if (step.ms >= Day) return at.toString(QStringLiteral("yyyy-MM-dd"));
  const QString time =
      at.toString(step.ms < Minute ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
  return newDate ? time + u'\n' + at.toString(QStringLiteral("yyyy-MM-dd")) : time;
}

}  // namespace

double RoundTickInterval(double span, int ticks) {
  const double rough = span / ticks;
  const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
  for (double factor : {1.0, 2.0, 5.0}) {
    if (factor * magnitude >= rough) return factor * magnitude;
  }
  return 10 * magnitude;
}

QList<TimeTick> TimeTicks(qint64 fromMs, qint64 toMs, int most) {
  QList<TimeTick> ticks;
  if (toMs <= fromMs || most < 1) return ticks;
  const Step *step = &Steps[std::size(Steps) - 1];
  for (const Step &each : Steps) {
    if ((toMs - fromMs) / each.roughMs() <= most) {
      step = &each;
      break;
    }
  }
  QDate lastDate;
  auto add = [&](const QDateTime &at) {
    const bool newDate = at.date() != lastDate;
    ticks.append({at.toMSecsSinceEpoch(), labelOf(at, *step, newDate)});
    lastDate = at.date();
  };
  if (step->months > 0) {
    // From the first whole step at or before the start: January of a round year, or a
    // month that is a whole number of steps into its year.
    const QDate start = utc(fromMs).date();
    QDate month;
    if (step->months >= 12) {
      const int years = step->months / 12;
      month = QDate(start.year() - start.year() % years, 1, 1);
    } else {
      month = QDate(start.year(), (start.month() - 1) / step->months * step->months + 1, 1);
    }
    for (QDateTime at(month, QTime(0, 0), Qt::UTC); at.toMSecsSinceEpoch() <= toMs;
         at = at.addMonths(step->months)) {
      if (at.toMSecsSinceEpoch() >= fromMs) add(at);
    }
    return ticks;
  }
  // Steps of a week start on Mondays; the others at round times of the UTC day.
  const qint64 monday = 4 * Day;  // 1970-01-01 was a Thursday
  const qint64 anchor = step->ms == 7 * Day ? monday : 0;
  // The first whole step at or after the start (times before 1970 count down).
  const qint64 since = fromMs - anchor;
  const qint64 whole = since >= 0 ? (since + step->ms - 1) / step->ms : -(-since / step->ms);
  for (qint64 at = anchor + whole * step->ms; at <= toMs; at += step->ms) add(utc(at));
  return ticks;
}

}  // namespace varnock
