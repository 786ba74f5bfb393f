// SPDX-License-Identifier: GPL-3.0-or-later
// The chart of one channel over the stored records.
#include "app/form1.h"
#include "app/uistyle.h"
#include "chart/channelchart.h"
#include "decoding/colours.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace varnock {

void Form1::Option1_Click(ChannelIndex k) { SelectChartChannel(k); }

void Form1::SelectChartChannel(ChannelIndex k) {
  // The button group already clears the other selectors.
  for (ChannelIndex i = FirstNumericChannel; i < ChannelCount; ++i) {
    ui::setBackground(m_text2[std::size_t(i)], ColorWhite);
  }
  ui::setBackground(m_text2[std::size_t(k)], ColorSelected);
  PlotChannel(k);
}

void Form1::PlotChannel(ChannelIndex k) {
  m_frame3->setTitle(m_label2[std::size_t(k)]->text());
  const int count = m_store.RecordCount();
  if (count <= 0) return;  // the chart keeps what it showed
  QList<std::optional<double>> values;
  values.reserve(count);
  for (int slot = 1; slot <= count; ++slot) values.append(m_store.slot(slot).value(k));
  m_chart->plot(values, m_label3[std::size_t(k)]->text());
}

}  // namespace varnock
