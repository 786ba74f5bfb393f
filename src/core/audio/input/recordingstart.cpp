// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/input/recordingstart.h"

#include <QRegularExpression>

namespace varnock::audio::input {

namespace {

/// A date with a time of day from an ISO 8601 string. Sets `zoneStated` when it names
/// its zone.
std::optional<QDateTime> ParseIsoDate(QString value, bool &zoneStated) {
  zoneStated = false;
  value = value.trimmed();
  // A bare date ("2014-10-17") says nothing about when in the day the pass was.
  static const QRegularExpression DateAndTime(
      QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}:\\d{2}"));
  if (!DateAndTime.match(value).hasMatch()) return std::nullopt;
  value[10] = u'T';
  const QDateTime parsed = QDateTime::fromString(value, Qt::ISODateWithMs);
  if (!parsed.isValid()) return std::nullopt;
  if (parsed.timeSpec() == Qt::LocalTime) {
    // The zone of the computer reading the file says nothing about where it was recorded.
    return QDateTime(parsed.date(), parsed.time(), Qt::UTC);
  }
  zoneStated = true;
  return parsed.toUTC();
}

/// The Broadcast WAV origination date "yyyy-mm-dd" and time "hh:mm:ss", with any
/// separators. The chunk names no zone; taken as UTC, as above.
std::optional<QDateTime> ParseBroadcastDate(const QString &date, const QString &time) {
  const auto number = [](const QString &text, int at, int count) {
    if (text.size() < at + count) return -1;
    int value = 0;
    for (int i = at; i < at + count; ++i) {
      if (!text[i].isDigit() || text[i].unicode() > '9') return -1;
      value = value * 10 + (text[i].unicode() - '0');
    }
    return value;
  };
  const QDate day(number(date, 0, 4), number(date, 5, 2), number(date, 8, 2));
  const QTime clock(number(time, 0, 2), number(time, 3, 2), number(time, 6, 2));
  if (!day.isValid() || !clock.isValid()) return std::nullopt;
  return QDateTime(day, clock, Qt::UTC);
}

}  // namespace

std::optional<QDateTime> RecordingStart(const TagLookup &tag) {
  std::optional<QDateTime> zoneless;
  for (const char *name : {"date", "creation_time"}) {
    bool zoneStated = false;
    const std::optional<QDateTime> start = ParseIsoDate(tag(name), zoneStated);
    if (start && zoneStated) return start;
    if (start && !zoneless) zoneless = start;
  }
  // FFmpeg hands a Broadcast WAV's origination date and time over as "date" and
  // "creation_time"; other readers keep their own names.
  if (const auto broadcast = ParseBroadcastDate(tag("date"), tag("creation_time")))
    return broadcast;
  if (const auto broadcast = ParseBroadcastDate(tag("origination_date"), tag("origination_time")))
    return broadcast;
  return zoneless;
}

}  // namespace varnock::audio::input
