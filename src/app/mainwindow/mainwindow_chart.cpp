// SPDX-License-Identifier: GPL-3.0-or-later
// The chart of one channel over the stored records.
#include "app/mainwindow/mainwindow.h"
#include "app/shared/colours.h"
#include "app/shared/uistyle.h"
#include "widgets/channelchart.h"

#include <QGroupBox>
#include <QLineEdit>

namespace varnock {

void MainWindow::SelectChartChannel(ChannelIndex k) {
  // The button group already clears the other selectors.
  for (ChannelIndex i = FirstNumericChannel; i < ChannelCount; ++i) {
    ui::SetBackground(m_valueBoxes[std::size_t(i)], ColorWhite);
  }
  ui::SetBackground(m_valueBoxes[std::size_t(k)], ColorSelected);
  PlotChannel(k);
}

void MainWindow::PlotChannel(ChannelIndex k) {
  m_chartFrame->setTitle(ChannelName(k));
  const int count = m_store.recordCount();
  if (count <= 0) return;  // the chart keeps what it showed
  QList<std::optional<double>> values;
  QStringList heardAt;  // empty for records typed or pasted by hand
  values.reserve(count);
  heardAt.reserve(count);
  for (int slot = 1; slot <= count; ++slot) {
    const TelemetryRecord &record = m_store.slot(slot);
    values.append(record.value(k));
    heardAt.append(record.sound ? HeardTimeText(*record.sound, m_decimalSeparator) : QString());
  }
  m_chart->plot(values, ChannelUnit(k), heardAt);
  describeChart(k, values);
}

}  // namespace varnock
