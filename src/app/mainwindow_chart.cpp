// SPDX-License-Identifier: GPL-3.0-or-later
// The chart of one channel over the stored records.
#include "app/colours.h"
#include "app/mainwindow.h"
#include "app/uistyle.h"
#include "chart/channelchart.h"

#include <QGroupBox>
#include <QLineEdit>

namespace varnock {

void MainWindow::SelectChartChannel(ChannelIndex k) {
  // The button group already clears the other selectors.
  for (ChannelIndex i = FirstNumericChannel; i < ChannelCount; ++i) {
    ui::setBackground(m_valueBoxes[std::size_t(i)], ColorWhite);
  }
  ui::setBackground(m_valueBoxes[std::size_t(k)], ColorSelected);
  PlotChannel(k);
}

void MainWindow::PlotChannel(ChannelIndex k) {
  m_chartFrame->setTitle(ChannelName(k));
  const int count = m_store.RecordCount();
  if (count <= 0) return;  // the chart keeps what it showed
  QList<std::optional<double>> values;
  values.reserve(count);
  for (int slot = 1; slot <= count; ++slot) values.append(m_store.slot(slot).value(k));
  m_chart->plot(values, ChannelUnit(k));
}

}  // namespace varnock
