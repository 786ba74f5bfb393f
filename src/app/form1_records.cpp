// SPDX-License-Identifier: GPL-3.0-or-later
// Pasted beacon lines into the record store, and the record selector over it.
#include "app/entryfield.h"
#include "app/form1.h"
#include "app/recordselector.h"
#include "app/uistyle.h"
#include "decoding/numbers.h"
#include "records/pastetext.h"
#include "records/telemetryline.h"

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

void Form1::Text3_Change() { ParseTelemetry(); }

void Form1::ParseTelemetry() {
  const PasteScan scan = FindTelemetryLines(pasteAreaText(*m_text3), RecordStore::SlotCount);
  m_store.resetCount();
  for (const QString &line : scan.telemetryLines) {
    TelemetryRecord *record = m_store.addRecord();
    record->line = FormatRecordLine(line);
    for (ChannelIndex k = 0; k < ChannelCount; ++k) {
      const auto slot = std::size_t(k);
      setTextIfChanged(m_text1[slot], TelemetryFieldCode(line, k).toString());
      if (k >= FirstNumericChannel) {
        record->setValue(k, NumberFromText(m_text2[slot]->text(), m_decimalSeparator));
      }
    }
  }
  m_text4->setToolTip(notKeptNotice(scan.notKept));
  EndOfParseUpdate();
}

void Form1::EndOfParseUpdate() {
  // The indicator gets the old position first; a new maximum below it then moves the
  // selector, whose own change handling rewrites the indicator and shows that record.
  writePositionIndicator(m_hscroll1->value());
  m_hscroll1->setSelectorMaximum(m_store.RecordCount());
  const int position = m_hscroll1->value();
  if (position > 0) {
    ShowRecord(position);
    PlotChannel(TemperatureChannel);  // whichever selector is set
  }
}

void Form1::HScroll1_Change(int position) {
  writePositionIndicator(position);
  if (position > 0) ShowRecord(position);
}

void Form1::writePositionIndicator(int position) {
  m_text4->setText(QStringLiteral("#%1 / %2").arg(position).arg(m_store.RecordCount()));
}

void Form1::ShowRecord(int slot) {
  if (slot < 1 || slot > RecordStore::SlotCount) return;
  const QString &line = m_store.slot(slot).line;
  for (ChannelIndex k = 0; k < ChannelCount; ++k) {
    setTextIfChanged(m_text1[std::size_t(k)], DisplayFieldCode(line, k).toString());
  }
}

}  // namespace varnock
