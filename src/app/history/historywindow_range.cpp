// SPDX-License-Identifier: GPL-3.0-or-later
// What the History window's chart shows: the range chosen, the dates, the passes, the tips
// and what a screen reader hears of it.
#include "app/history/historywindow.h"
#include "app/history/passlistmodel.h"
#include "archive/geometrytext.h"
#include "decoding/channels.h"
#include "records/chartsummary.h"
#include "widgets/timechart.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace varnock {

namespace {

constexpr qint64 Minute = 60'000, Day = 86'400'000;

// Days in epoch milliseconds are all equally long in UTC, so the remainder is the time since
// midnight: 3 days and 5,000,000 ms go back to 259,200,000. This holds for times from 1970 on.
qint64 dayStart(qint64 ms) { return ms - ms % Day; }

QString secondText(qint64 ms) {
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
         QStringLiteral(" UTC");
}

}  // namespace

std::optional<archive::Pass> HistoryWindow::referencePass() const {
  if (m_passes.isEmpty()) return std::nullopt;
  // With no row chosen, row 0 stands for the latest pass. The row counts in the model's order,
  // while m_passes runs from the oldest to the newest, so the pass must come from the model.
  const int row = m_passList->currentIndex().isValid() ? m_passList->currentIndex().row() : 0;
  return m_passModel->pass(row);
}

void HistoryWindow::rangeChosen(int index) { showRange(Range(index)); }

// Works out the view from the reference pass, or from the two boxes for Chosen. With no pass to go
// by, the other ranges leave the view as it is.
void HistoryWindow::showRange(Range range) {
  m_range = range;
  if (m_rangeBox->currentIndex() != int(range)) m_rangeBox->setCurrentIndex(int(range));
  const std::optional<archive::Pass> pass = referencePass();
  qint64 fromMs = m_chart->viewFromMs(), toMs = m_chart->viewToMs();
  if (range == Range::Chosen) {
    fromMs = m_from->dateTime().toMSecsSinceEpoch();
    toMs = m_to->dateTime().toMSecsSinceEpoch();
  } else if (pass) {
    // The midnight that ends the pass's last day. For a pass ending on a Friday morning, the week
    // runs from the Saturday before at 00:00 to the end of that Friday.
    const qint64 dayEnd = dayStart(pass->lastMs) + Day;
    switch (range) {
      case Range::Pass:
        // The minute on either side gives even a pass of a single record a view two minutes wide.
        fromMs = pass->firstMs - Minute;
        toMs = pass->lastMs + Minute;
        break;
      case Range::Day:
        fromMs = dayStart(pass->firstMs);
        toMs = fromMs + Day;
        break;
      case Range::Week: fromMs = dayEnd - 7 * Day, toMs = dayEnd; break;
      case Range::Month: fromMs = dayEnd - 30 * Day, toMs = dayEnd; break;
      case Range::Everything: {
        const qint64 first = m_passes.front().firstMs, last = m_passes.back().lastMs;
        // One percent of the span on each side, but at least a minute: 100 days get a day, while
        // an hour would get 36 seconds and so gets 60.
        const qint64 margin = std::max<qint64>(Minute, (last - first) / 100);
        fromMs = first - margin;
        toMs = last + margin;
        break;
      }
      case Range::Chosen: break;
    }
  }
  m_chart->setView(fromMs, toMs);
  // Read back from the chart, so the boxes show the view it holds and not merely the one asked
  // for.
  showDates(m_chart->viewFromMs(), m_chart->viewToMs());
  describeChart();
}

// Runs for each change in either box. It does not call showDates(), so the box being edited is not
// rewritten under the user's hands.
void HistoryWindow::datesEdited() {
  if (m_showingDates) return;
  const qint64 fromMs = m_from->dateTime().toMSecsSinceEpoch();
  const qint64 toMs = m_to->dateTime().toMSecsSinceEpoch();
  if (toMs <= fromMs) return;  // until the other end is set too
  m_range = Range::Chosen;
  m_rangeBox->setCurrentIndex(int(Range::Chosen));
  m_chart->setView(fromMs, toMs);
  m_describeTimer->start();
}

// The view no longer matches a named range. Marking it Chosen also makes load() keep it when new
// records come in.
void HistoryWindow::viewMoved(qint64 fromMs, qint64 toMs) {
  m_range = Range::Chosen;
  m_rangeBox->setCurrentIndex(int(Range::Chosen));
  showDates(fromMs, toMs);
  m_describeTimer->start();
}

void HistoryWindow::showDates(qint64 fromMs, qint64 toMs) {
  // Without the flag, setting the first box would run datesEdited() with the new From and the old
  // To, and move the chart there.
  m_showingDates = true;
  m_from->setDateTime(QDateTime::fromMSecsSinceEpoch(fromMs, Qt::UTC));
  m_to->setDateTime(QDateTime::fromMSecsSinceEpoch(toMs, Qt::UTC));
  m_showingDates = false;
}

void HistoryWindow::passChosen() {
  // A pass picked is shown; a day, a week or a month stays one, around it.
  const bool aroundIt = m_range == Range::Day || m_range == Range::Week || m_range == Range::Month;
  showRange(aroundIt ? m_range : Range::Pass);
}

QString HistoryWindow::tipText(int trace, std::size_t index) {
  // The chart's numbers may not fit what is loaded, and before the first load there are no times
  // at all; the tip is then empty.
  if (trace < 0 || trace >= m_channels.size() || !m_times || index >= m_times->size()) return {};
  const int channel = m_channels[trace];
  const FieldDecoding decoded =
      archive::DecodeCodeAt(channel, codesOf(channel), index, m_decimalSeparator);
  const qint64 utcMs = (*m_times)[index];
  QString text = QStringLiteral("%1: %2 %3\n%4")
                     .arg(ChannelName(channel).trimmed(), decoded.text, ChannelUnit(channel),
                          secondText(utcMs));
  // Where the satellite was and who heard it, from the record itself.
  if (m_archive) {
    // Asks by the exact time, which several records may share. The first known position is used
    // and each source is named once, in the order met. If the query fails, the tip keeps its value
    // and time.
    const auto records = m_archive->recordsAt(utcMs);
    if (!archive::ProblemIn(records)) {
      QStringList heardBy;
      QString where;
      for (const archive::ArchivedRecord &record :
           std::get<QList<archive::ArchivedRecord>>(records)) {
        if (where.isEmpty() && record.geometry.known()) {
          where = archive::GeometryText(record.geometry, m_decimalSeparator);
        }
        for (const archive::ArchivedReading &reading : record.readings) {
          const QString source = SourceText(reading.source);
          if (!heardBy.contains(source)) heardBy << source;
        }
      }
      if (!where.isEmpty()) text += QStringLiteral("\nsatellite at ") + where;
      if (!heardBy.isEmpty())
        text += QStringLiteral("\nheard: ") + heardBy.join(QStringLiteral(", "));
    }
  }
  return text;
}

void HistoryWindow::describeChart() {
  QStringList summaries;
  if (m_times) {
    const std::vector<qint64> &times = *m_times;
    // The times must be ascending. With times 10, 20, 30, 40 and a view from 20 to 30, first is 1
    // and last is 3: both ends of the view count, and a view between two records gives an empty
    // span.
    const auto first = std::size_t(
        std::lower_bound(times.begin(), times.end(), m_chart->viewFromMs()) - times.begin());
    const auto last = std::size_t(
        std::upper_bound(times.begin(), times.end(), m_chart->viewToMs()) - times.begin());
    const std::span<const qint64> shown(times.data() + first, last - first);
    for (int channel : std::as_const(m_channels)) {
      const archive::ChannelCodes &codes = codesOf(channel);
      const archive::CodeNumbers numbers(channel, codes);
      // The summary counts from the start of the span, so first is added to get back to the
      // record's own index: above, its 0 is code 1.
      summaries << TimeChartSummary(
          channel, shown, [&](std::size_t i) { return numbers.at(codes.codes[first + i]); },
          m_decimalSeparator);
    }
  }
  m_chart->setAccessibleDescription(summaries.isEmpty() ? QStringLiteral("No channel charted")
                                                        : summaries.join(u' '));
}

// Collects the checked channels afresh, in row order, and lets chartChannels() decide about the
// whole set.
void HistoryWindow::channelToggled(int row) {
  QList<int> channels;
  for (int r = 0; r < m_channelList->count(); ++r) {
    const QListWidgetItem *item = m_channelList->item(r);
    if (item->checkState() == Qt::Checked) channels << item->data(Qt::UserRole).toInt();
  }
  if (chartChannels(channels)) return;
  // A third unit has no axis to go on.
  QListWidgetItem *item = m_channelList->item(row);
  // Unchecking would emit itemChanged and run this method again. The refusal left m_channels
  // alone, so taking back this one check makes the list agree with the chart.
  const QSignalBlocker quiet(m_channelList);
  item->setCheckState(Qt::Unchecked);
  say(QStringLiteral("Two units at most: uncheck the channels of one of them to chart %1.")
          .arg(ChannelName(item->data(Qt::UserRole).toInt()).trimmed()));
}

}  // namespace varnock
