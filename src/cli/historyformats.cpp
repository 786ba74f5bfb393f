// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/historyformats.h"

#include "archive/geometrytext.h"
#include "archive/historyformat.h"
#include "decoding/decodefield.h"
#include "records/telemetryline.h"
#include "report/csv.h"
#include "report/report.h"

#include <QDateTime>
#include <QStringList>

namespace varnock::cli {

namespace {

// QString::number ignores the locale and writes no grouping, so the only dot replaced here is the
// decimal point: number(43.25, 3, u',') makes "43.250" and returns "43,250".
QString number(double value, int decimals, QChar separator) {
  QString text = QString::number(value, 'f', decimals);
  text.replace(u'.', separator);
  return text;
}

// A missing time is said in words, since a zero would read as 1970. 1413576840000 becomes
// "2014-10-17 20:14:00.000 UTC".
QString utcText(const std::optional<qint64> &utcMs) {
  if (!utcMs) return QStringLiteral("time unknown");
  return QDateTime::fromMSecsSinceEpoch(*utcMs, Qt::UTC)
             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
         QStringLiteral(" UTC");
}

/// As the window's panel shows a record, with its UTC and each source that heard it.
class HistoryText : public HistoryFormat {
 public:
  explicit HistoryText(QChar separator) : m_separator(separator) {}
  void record(qint64 number, const archive::ArchivedRecord &record, QByteArray &out) override {
    // The formatted line serves twice: it heads the record, and the value lines below are decoded
    // from it, so the two agree.
    const QString display = FormatRecordLine(record.line);
    QString text = QStringLiteral("#%1  %2  %3\n").arg(number).arg(utcText(record.utcMs), display);
    if (record.geometry.known()) {
      text +=
          QStringLiteral("    satellite at ") + GeometryText(record.geometry, m_separator) + u'\n';
    }
    // One line for each reading: a record with three readings shows three "heard" lines.
    for (const archive::ArchivedReading &reading : record.readings) {
      text += QStringLiteral("    heard ") + ReadingText(reading, m_separator) + u'\n';
    }
    for (const ReportValueLine &line : DecodedValueLines(display, m_separator)) {
      text += QStringLiteral("    ") + FormatValueLine(line) + u'\n';
    }
    text += u'\n';
    AppendUtf8(out, text);
  }

 private:
  QChar m_separator;
};

/// One channel over time, for plotting tools: "2026-01-04T10:21:33.560Z 7.56". A record
/// without a time cannot be placed on a time axis and is left out.
class HistoryChannel : public HistoryFormat {
 public:
  explicit HistoryChannel(ChannelIndex channel) : m_channel(channel) {}
  void record(qint64, const archive::ArchivedRecord &record, QByteArray &out) override {
    if (!record.utcMs) return;
    // The dot is fixed whatever the locale, and the class takes no separator, so a plotting tool
    // meets one number format everywhere.
    const FieldDecoding decoded =
        DecodeField(m_channel, TelemetryFieldCode(record.line, m_channel), u'.');
    AppendUtf8(out, archive::IsoUtc(*record.utcMs) + u' ' + decoded.text + u'\n');
  }

 private:
  ChannelIndex m_channel;
};

// Leaves the header and the rows to the archive's own CSV functions; the base class's empty footer
// stands.
class HistoryCsv : public HistoryFormat {
 public:
  QByteArray header() override { return archive::HistoryCsvHeader(); }
  void record(qint64 number, const archive::ArchivedRecord &record, QByteArray &out) override {
    archive::AppendHistoryCsv(number, record, out);
  }
};

// Ends each record's JSON with a newline and puts nothing before the first or after the last: the
// base class's empty header and footer stand.
class HistoryJson : public HistoryFormat {
 public:
  void record(qint64 number, const archive::ArchivedRecord &record, QByteArray &out) override {
    out += archive::HistoryJson(number, record);
    out += '\n';
  }
};

/// The Save button's report, over the history's records.
class HistoryReport : public HistoryFormat {
 public:
  // `valuesOf` is the number of the record whose values end the report, counted from 1 as
  // RunHistory counts.
  HistoryReport(QChar separator, qint64 valuesOf)
      : m_report(MakeRecordFormat(FormatKind::Report, separator, std::nullopt, valuesOf, false)) {}
  void record(qint64 number, const archive::ArchivedRecord &record, QByteArray &out) override {
    // Only the number and the line go on to the report; the record's UTC, geometry and readings
    // are not passed.
    m_report->record(number, QString(), record.line, std::nullopt, out);
  }
  // A missing footer passes through with its reason in `problem`; RunHistory then stops before it
  // writes a file.
  std::optional<QByteArray> footer(QString &problem) override { return m_report->footer(problem); }

 private:
  std::unique_ptr<RecordFormat> m_report;
};

}  // namespace

// Builds the text in a fixed order: source, offset, measurements, unreadable groups. Each part
// after the source brings its own leading punctuation, so a part the reading lacks leaves no stray
// comma.
QString ReadingText(const archive::ArchivedReading &reading, QChar separator) {
  QString text;
  switch (reading.source.kind) {
    case archive::SourceKind::Recording:
      text = QStringLiteral("in %1").arg(reading.source.name);
      break;
    case archive::SourceKind::SoundInput:
      text = QStringLiteral("live on %1").arg(reading.source.name);
      break;
    case archive::SourceKind::Paste: text = QStringLiteral("pasted in the window"); break;
    case archive::SourceKind::Log:
      text = QStringLiteral("in log %1").arg(reading.source.name);
      break;
  }
  if (reading.offsetSeconds) {
    text += QStringLiteral(" at %1 s").arg(number(*reading.offsetSeconds, 3, separator));
  }
  QStringList measured;
  const archive::Measurements &m = reading.measured;
  // The values present are gathered first, so that the join puts commas only between them: 812.4
  // Hz and 19.8 WPM without an SNR give ", 812.4 Hz, 19.8 WPM".
  if (m.pitchHz) measured << QStringLiteral("%1 Hz").arg(number(*m.pitchHz, 1, separator));
  if (m.snrDb) measured << QStringLiteral("SNR %1 dB").arg(number(*m.snrDb, 1, separator));
  if (m.wpm) measured << QStringLiteral("%1 WPM").arg(number(*m.wpm, 1, separator));
  if (m.confidence) {
    measured << QStringLiteral("confidence %1").arg(number(*m.confidence, 4, separator));
  }
  if (!measured.isEmpty()) text += QStringLiteral(", ") + measured.join(QStringLiteral(", "));
  if (reading.unreadableGroups > 0) {
    text += QStringLiteral("; %1 unreadable")
                .arg(reading.unreadableGroups == 1
                         ? QStringLiteral("1 group")
                         : QStringLiteral("%1 groups").arg(reading.unreadableGroups));
    // What was heard is told only beside unreadable groups; a reading without any ends before
    // this.
    if (m.heardAs) text += QStringLiteral(", heard as %1").arg(*m.heardAs);
  }
  return text;
}

std::unique_ptr<HistoryFormat> MakeHistoryFormat(FormatKind kind, QChar localeSeparator,
                                                 std::optional<ChannelIndex> channel,
                                                 qint64 reportRecord) {
  // A channel is looked at before the kind, so once one is given the kind has no effect here.
  if (channel) return std::make_unique<HistoryChannel>(*channel);
  switch (kind) {
    case FormatKind::Text: return std::make_unique<HistoryText>(localeSeparator);
    case FormatKind::Csv: return std::make_unique<HistoryCsv>();
    case FormatKind::Json: return std::make_unique<HistoryJson>();
    case FormatKind::Report: return std::make_unique<HistoryReport>(localeSeparator, reportRecord);
  }
  return nullptr;
}

}  // namespace varnock::cli
