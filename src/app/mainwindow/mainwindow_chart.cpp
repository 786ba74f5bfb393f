// SPDX-License-Identifier: GPL-3.0-or-later
// The chart of one channel over the stored records.
#include "app/mainwindow/mainwindow.h"
#include "app/shared/colours.h"
#include "app/shared/uistyle.h"
#include "decoding/decodefield.h"
#include "records/telemetryline.h"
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
  QStringList tips;
  values.reserve(count);
  tips.reserve(count);
  const QString unit = ChannelUnit(k);
  for (int slot = 1; slot <= count; ++slot) {
    const TelemetryRecord &record = m_store.slot(slot);
    values.append(record.value(k));
    // The value as its box shows the record, and when it was heard where it was.
    const FieldDecoding shown =
        DecodeField(k, DisplayFieldCode(record.line, k), m_decimalSeparator);
    QString tip = QStringLiteral("Record %1: %2 %3").arg(slot).arg(shown.text, unit).trimmed();
    if (record.sound)
      tip += QStringLiteral(", heard at ") + HeardTimeText(*record.sound, m_decimalSeparator);
    tips.append(tip);
  }
  m_chart->plot(values, unit, tips);
  describeChart(k, values);
}

}  // namespace varnock
