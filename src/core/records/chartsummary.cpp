// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/chartsummary.h"

#include "decoding/numbers.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>

namespace varnock {

namespace {

/// Records named one by one in a list; the rest are counted. A screen reader reads every
/// word, and a hundred records with a gap between each would take a minute.
constexpr qsizetype MostRunsNamed = 4;

/// Records first..last, numbered from 1.
struct Run {
  int first;
  int last;
  int size() const { return last - first + 1; }
};

// Tests records 1 to `count` in order and folds neighbours that pass into one run, so hits at 1,
// 3, 4 and 5 give {1, 1} and {3, 5}. The runs ascend, and at least one failing record lies between
// two of them. The predicate gets record numbers from 1, not list indexes.
template <typename Predicate>
QList<Run> runsWhere(qsizetype count, Predicate holds) {
  QList<Run> runs;
  for (int record = 1; record <= count; ++record) {
    if (!holds(record)) continue;
    if (!runs.isEmpty() && runs.last().last == record - 1) {
      runs.last().last = record;
    } else {
      runs.append({record, record});
    }
  }
  return runs;
}

/// "record 4", "records 1 and 3 to 5", "records 1, 3, 5, 7 and 12 more".
QString recordsText(const QList<Run> &runs) {
  // Needs at least one run, since takeLast() below must find a part. ChartSummary keeps to this:
  // each extreme is held by some record, and an empty list of gaps is never passed.
  QStringList parts;
  int total = 0;
  int named = 0;
  for (qsizetype i = 0; i < runs.size(); ++i) {
    // Counts records, not runs, and over the runs left unnamed too.
    total += runs[i].size();
    // One run past the limit is named rather than counted: "and 1 more" says no less.
    if (i < MostRunsNamed || runs.size() == MostRunsNamed + 1) {
      const Run &run = runs[i];
      parts << (run.first == run.last ? QString::number(run.first)
                                      : QStringLiteral("%1 to %2").arg(run.first).arg(run.last));
      named += run.size();
    }
  }
  // With runs 1, 3, 5, 7, 9 to 12 and 14, four records are named out of nine, so the list ends in
  // "and 5 more".
  if (named < total) parts << QStringLiteral("%1 more").arg(total - named);
  QString text = total == 1 ? QStringLiteral("record ") : QStringLiteral("records ");
  // The last part is split off to follow "and" while the others are joined by commas. A single
  // part leaves the list empty and stands alone.
  const QString last = parts.takeLast();
  text += parts.isEmpty() ? last : QStringLiteral("%1 and %2").arg(parts.join(u", "), last);
  return text;
}

}  // namespace

// A first pass finds the lowest and highest value; runsWhere() then goes over the records again
// for the holders of each and for the gaps. With 2, none, 5, 2 the lowest is in records 1 and 4,
// the highest in record 3 and the gap at record 2.
QString ChartSummary(ChannelIndex channel, const QList<std::optional<double>> &values,
                     QChar decimalSeparator) {
  const QString name = ChannelName(channel).trimmed();
  const qsizetype count = values.size();
  if (count == 0) return QStringLiteral("%1: no records.").arg(name);

  // The one test of a gap, shared by the extremes, their holders and the list of gaps, so that
  // these agree. A NaN must not become an extreme: it equals nothing, and holding() would then
  // have no run to name.
  auto present = [&values](int record) {
    const std::optional<double> &value = values[record - 1];
    return value && std::isfinite(*value);
  };
  std::optional<double> low;
  std::optional<double> high;
  for (int record = 1; record <= count; ++record) {
    if (!present(record)) continue;
    const double value = *values[record - 1];
    // The first present value sets both `low` and `high`, so testing `low` alone later answers for
    // both.
    low = low ? std::min(*low, value) : value;
    high = high ? std::max(*high, value) : value;
  }

  QString text = QStringLiteral("%1 over %2 %3: ")
                     .arg(name)
                     .arg(count)
                     .arg(count == 1 ? QStringLiteral("record") : QStringLiteral("records"));
  if (!low) return text + QStringLiteral("no record has a value.");

  const QString unit = ChannelUnit(channel);
  auto valueText = [&](double value) {
    const QString number = NumberText(value, decimalSeparator);
    return unit.isEmpty() ? number : QStringLiteral("%1 %2").arg(number, unit);
  };
  auto holding = [&](double wanted) {
    // Exact comparison is enough because `wanted` is a copy of one of these values. present()
    // comes first, so an empty optional is never dereferenced.
    return recordsText(runsWhere(
        count, [&](int record) { return present(record) && *values[record - 1] == wanted; }));
  };
  if (*low == *high) {
    text += QStringLiteral("%1 in %2").arg(valueText(*low), holding(*low));
  } else {
    // One arg() call fills all four places in a single pass, so a percent sign in an inserted text
    // is not taken for a place marker.
    text += QStringLiteral("lowest %1 in %2, highest %3 in %4")
                .arg(valueText(*low), holding(*low), valueText(*high), holding(*high));
  }
  const QList<Run> gaps = runsWhere(count, [&](int record) { return !present(record); });
  text += gaps.isEmpty() ? QStringLiteral("; every record has a value.")
                         : QStringLiteral("; no value in %1.").arg(recordsText(gaps));
  return text;
}

namespace {

/// "2026-01-04 10:21 UTC": to the minute, as a person says when a pass was.
QString minuteText(qint64 utcMs) {
  // The format drops the seconds without rounding: 10:21:59 reads 10:21.
  return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC)
             .toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
         QStringLiteral(" UTC");
}

// `first` is an index from 0 into the times, and `times` includes that first record, so it is at
// least 1 once a value has been taken.
struct Extreme {
  double value = 0;
  std::size_t first = 0;  // where it was first heard
  std::size_t times = 0;  // how often
};

QString extremeText(const Extreme &extreme, const QString &valueText,
                    std::span<const qint64> timesMs) {
  QString text = QStringLiteral("%1 at %2").arg(valueText, minuteText(timesMs[extreme.first]));
  // The first occurrence is already told by its time, so 2 gives "once more" and 5 gives "4 more
  // times".
  if (extreme.times == 2) text += QStringLiteral(" and once more");
  if (extreme.times > 2) text += QStringLiteral(" and %1 more times").arg(extreme.times - 1);
  return text;
}

}  // namespace

// Calls `valueAt` once for each index, in ascending order, and keeps only a first place and a
// count for each extreme, unlike ChartSummary, which lists the holders.
QString TimeChartSummary(ChannelIndex channel, std::span<const qint64> timesMs,
                         const std::function<std::optional<double>(std::size_t)> &valueAt,
                         QChar decimalSeparator) {
  const QString name = ChannelName(channel).trimmed();
  const std::size_t count = timesMs.size();
  if (count == 0) return QStringLiteral("%1: no records in this range.").arg(name);

  std::optional<Extreme> low, high;
  std::size_t missing = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<double> value = valueAt(i);
    if (!value || !std::isfinite(*value)) {
      ++missing;
      continue;
    }
    // A strictly better value starts a new extreme with a count of 1; an equal one only adds to
    // the count, so `first` stays the earliest. For 3, 1, 1, 4 the low ends as value 1, first 1,
    // times 2, and the high as value 4, first 3, times 1.
    auto take = [&](std::optional<Extreme> &extreme, bool better) {
      if (!extreme || better) {
        extreme = Extreme{*value, i, 1};
      } else if (*value == extreme->value) {
        ++extreme->times;
      }
    };
    // The check of `low` guards the dereference at the first value, which take() accepts because
    // the extreme is still empty.
    take(low, low && *value < low->value);
    take(high, high && *value > high->value);
  }
  // The range runs from the first to the last time, even where those records have no value. It
  // relies on the times being in order.
  QString text = QStringLiteral("%1 over %2 %3 from %4 to %5: ")
                     .arg(name)
                     .arg(count)
                     .arg(count == 1 ? QStringLiteral("record") : QStringLiteral("records"),
                          minuteText(timesMs.front()), minuteText(timesMs.back()));
  if (!low) return text + QStringLiteral("no record has a value.");
  const QString unit = ChannelUnit(channel);
  auto valueText = [&](double value) {
    const QString number = NumberText(value, decimalSeparator);
    return unit.isEmpty() ? number : QStringLiteral("%1 %2").arg(number, unit);
  };
  if (low->value == high->value) {
    text += QStringLiteral("always %1").arg(valueText(low->value));
  } else {
    text += QStringLiteral("lowest %1, highest %2")
                .arg(extremeText(*low, valueText(low->value), timesMs),
                     extremeText(*high, valueText(high->value), timesMs));
  }
  if (missing == 0) return text + QStringLiteral("; every record has a value.");
  return text + QStringLiteral("; no value in %1 %2.")
                    .arg(missing)
                    .arg(missing == 1 ? QStringLiteral("record") : QStringLiteral("records"));
}

}  // namespace varnock
