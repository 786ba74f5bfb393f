// SPDX-License-Identifier: GPL-3.0-or-later
// Pasted beacon lines into the record store, and the record selector over it.
#include "app/mainwindow/mainwindow.h"
#include "app/shared/uistyle.h"
#include "records/pastetext.h"
#include "records/telemetryline.h"
#include "widgets/entryfield.h"
#include "widgets/recordselector.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace varnock {

namespace {

// The paste area keeps lines as paragraphs, whatever line ends the clipboard brought
// (LF from a Linux or macOS clipboard, CR LF from Windows). The parser wants the lines
// joined by CR LF pairs, as the original text box held them.
QString pasteAreaText(const QPlainTextEdit &pasteArea) {
  const QString raw = pasteArea.document()->toRawText();
  QString text;
  text.reserve(raw.size() + raw.size() / 32);  // beacon lines are 60 to 70 characters
  qsizetype start = 0;
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i] != QChar::ParagraphSeparator && raw[i] != QChar::LineSeparator) continue;
    text.append(QStringView(raw).sliced(start, i - start));
    text.append(u"\r\n");
    start = i + 1;
  }
  text.append(QStringView(raw).sliced(start));
  return text;
}

QString notKeptNotice(qsizetype notKept) {
  if (notKept == 0) return QString();
  return QStringLiteral("%1 more telemetry lines were pasted; only the first %2 are kept")
      .arg(notKept)
      .arg(RecordStore::SlotCount);
}

}  // namespace

void MainWindow::ParseTelemetry() {
  const PasteScan scan = FindTelemetryLines(pasteAreaText(*m_pasteArea), RecordStore::SlotCount);
  m_store.resetCount();
  m_heardTimes.restart();
  for (const QString &line : scan.telemetryLines) {
    // The record's numbers are the ones its value boxes show, from the core; the fields
    // are still filled line by line, as each accepted line passes through the entry row.
    TelemetryRecord *record = m_store.addRecord();
    *record = MakeTelemetryRecord(line, m_decimalSeparator);
    record->sound = m_heardTimes.next(line);
    for (ChannelIndex k = 0; k < ChannelCount; ++k) {
      SetTextIfChanged(m_codeFields[std::size_t(k)], TelemetryFieldCode(line, k).toString());
    }
  }
  m_positionIndicator->setToolTip(notKeptNotice(scan.notKept));
  endOfParseUpdate();
}

void MainWindow::endOfParseUpdate() {
  // The indicator gets the old position first; a new maximum below it then moves the
  // selector, whose own change handling rewrites the indicator and shows that record.
  writePositionIndicator(m_recordSelector->value());
  m_recordSelector->setSelectorMaximum(m_store.recordCount());
  const int position = m_recordSelector->value();
  if (position > 0) {
    ShowRecord(position);
    PlotChannel(TemperatureChannel);  // whichever selector is set
  }
}

void MainWindow::recordSelectorMoved(int position) {
  writePositionIndicator(position);
  if (position > 0) ShowRecord(position);
}

void MainWindow::writePositionIndicator(int position) {
  m_positionIndicator->setText(QStringLiteral("#%1 / %2").arg(position).arg(m_store.recordCount()));
}

void MainWindow::ShowRecord(int slot) {
  if (slot < 1 || slot > RecordStore::SlotCount) return;
  const QString &line = m_store.slot(slot).line;
  for (ChannelIndex k = 0; k < ChannelCount; ++k) {
    SetTextIfChanged(m_codeFields[std::size_t(k)], DisplayFieldCode(line, k).toString());
  }
}

}  // namespace varnock
