// SPDX-License-Identifier: GPL-3.0-or-later
// Pasted beacon lines into the record store, and the record selector over it.
#include "app/mainwindow/mainwindow.h"
#include "app/shared/accessibleinterfaces.h"
#include "app/shared/quietrefill.h"
#include "app/shared/screenreadernotice.h"
#include "app/shared/uistyle.h"
#include "records/pastetext.h"
#include "records/telemetryline.h"
#include "widgets/entryfield.h"
#include "widgets/recordselector.h"

#include <QLabel>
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

QString recordCountText(int count) {
  if (count == 0) return QStringLiteral("No records.");
  return count == 1 ? QStringLiteral("1 record.") : QStringLiteral("%1 records.").arg(count);
}

}  // namespace

void MainWindow::ParseTelemetry() {
  const int countBefore = m_store.recordCount();
  const QString notKeptBefore = m_positionIndicator->toolTip();
  {
    // Each line passes through the entry row; only the outcome is told, below.
    const QuietRefill quiet;
    parsePasteArea();
  }
  // One notice per change: how many records there are now when that changed by the
  // user's hand, and the lines not kept whenever that changes. A frame from the receiver
  // is told by the receiver, kept or not.
  if (m_receiverSpeaks) return;
  const QString notKept = m_positionIndicator->toolTip();
  QStringList notice;
  if (!m_addingHeardLines && m_store.recordCount() != countBefore) {
    notice << recordCountText(m_store.recordCount());
  }
  if (notKept != notKeptBefore && !notKept.isEmpty()) notice << notKept + u'.';
  if (!notice.isEmpty()) m_notice->announce(notice.join(u' '));
}

QString MainWindow::pasteText() const { return pasteAreaText(*m_pasteArea); }

void MainWindow::parsePasteArea() {
  const PasteScan scan = FindTelemetryLines(pasteText(), RecordStore::SlotCount);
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
  // When the record was heard, where it was: beside the indicator, and in what it says.
  const bool shown = position > 0 && position <= m_store.recordCount();
  const std::optional<FromSound> &sound = shown ? m_store.slot(position).sound : std::nullopt;
  const QString heard =
      sound ? QStringLiteral("Heard at ") + HeardTimeText(*sound, m_decimalSeparator) : QString();
  if (m_heardTime->text() != heard) m_heardTime->setText(heard);
  QString spoken = m_store.recordCount() > 0
                       ? QStringLiteral("Record %1 of %2").arg(position).arg(m_store.recordCount())
                       : QStringLiteral("No records");
  if (!heard.isEmpty())
    spoken += QStringLiteral(", heard at ") + HeardTimeText(*sound, m_decimalSeparator);
  SetSpokenText(m_positionIndicator, spoken);
}

void MainWindow::ShowRecord(int slot) {
  if (slot < 1 || slot > RecordStore::SlotCount) return;
  // The selector says which record this is; the fields are read when visited.
  const QuietRefill quiet;
  const QString &line = m_store.slot(slot).line;
  for (ChannelIndex k = 0; k < ChannelCount; ++k) {
    SetTextIfChanged(m_codeFields[std::size_t(k)], DisplayFieldCode(line, k).toString());
  }
  nameChartSelectors();
}

}  // namespace varnock
