// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/recordformats.h"

#include "archive/geometrytext.h"
#include "archive/historyformat.h"
#include "decoding/decodefield.h"
#include "decoding/numbers.h"
#include "records/telemetryline.h"
#include "report/csv.h"
#include "report/report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVarLengthArray>

#include <cmath>

namespace varnock::cli {

namespace {

constexpr QChar FullStop = u'.';

/// Seconds into a recording as csv and json give them: a millisecond is finer than the
/// decoder can place a frame.
double roundedToMilliseconds(double seconds) { return std::round(seconds * 1000) / 1000; }

/// "2014-10-17T20:16:03.456Z"
QString isoUtc(const QDateTime &utc) { return utc.toUTC().toString(Qt::ISODateWithMs); }

/// Where the satellite was when a record with a UTC was heard, given an orbit.
std::optional<orbit::RecordGeometry> geometryOf(const orbit::StationOrbit *orbit,
                                                const std::optional<FromSound> &sound) {
  if (!orbit || !sound || !sound->utc) return std::nullopt;
  return orbit::GeometryAt(*orbit, orbit::UtcSecondsFrom(*sound->utc));
}

/// As the history writes them: the same names, to the same digits.
QList<double> geometryValues(const orbit::RecordGeometry &geometry) {
  QList<double> values;
  for (const std::optional<double> &value : archive::RoundedGeometry(
           {geometry.azimuthDeg, geometry.elevationDeg, geometry.rangeKm, geometry.dopplerHz})) {
    values << value.value_or(0);
  }
  return values;
}

FieldDecoding decodeChannel(const QString &normalizedLine, ChannelIndex k, QChar separator) {
  return DecodeField(k, TelemetryFieldCode(normalizedLine, k), separator);
}

/// As the window's panel shows a record: number and display line, then name, value, unit.
/// A record from a recording says when it was heard between the two.
class TextFormat : public RecordFormat {
 public:
  TextFormat(QChar separator, bool namesFiles) : m_separator(separator), m_namesFiles(namesFiles) {}
  void record(qint64 number, const QString &file, const QString &normalizedLine,
              const std::optional<FromSound> &sound, QByteArray &out) override {
    const QString display = FormatRecordLine(normalizedLine);
    QString text = QStringLiteral("#%1  ").arg(number);
    if (m_namesFiles) text += file + (sound ? QStringLiteral(" ") : QStringLiteral("  "));
    if (sound) text += heardAt(*sound) + QStringLiteral("  ");
    text += display + u'\n';
    for (const ReportValueLine &line : DecodedValueLines(display, m_separator)) {
      text += QStringLiteral("    ") + FormatValueLine(line) + u'\n';
    }
    text += u'\n';
    AppendUtf8(out, text);
  }

 private:
  QString heardAt(const FromSound &sound) const {
    return QStringLiteral("at ") + HeardTimeText(sound, m_separator);
  }

  QChar m_separator;
  bool m_namesFiles;
};

/// One channel's value text per record, for plotting tools.
class ChannelFormat : public RecordFormat {
 public:
  explicit ChannelFormat(ChannelIndex channel) : m_channel(channel) {}
  void record(qint64, const QString &, const QString &normalizedLine,
              const std::optional<FromSound> &, QByteArray &out) override {
    AppendUtf8(out, decodeChannel(normalizedLine, m_channel, FullStop).text + u'\n');
  }

 private:
  ChannelIndex m_channel;
};

class CsvFormat : public RecordFormat {
 public:
  CsvFormat(std::optional<ChannelIndex> channel, const orbit::StationOrbit *orbit)
      : m_channel(channel), m_orbit(orbit) {}
  QByteArray header() override {
    QStringList cells = {QStringLiteral("record"), QStringLiteral("time (s)"),
                         QStringLiteral("utc")};
    if (m_orbit) cells << archive::GeometryFields();
    if (!m_channel) cells << QStringLiteral("line");
    for (ChannelIndex k = m_channel.value_or(0); k <= m_channel.value_or(ChannelCount - 1); ++k) {
      const QString unit = ChannelUnit(k);
      const QString name = ChannelName(k).trimmed();
      cells << CsvField(unit.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, unit));
    }
    cells << QStringLiteral("file");
    return (cells.join(u',') + QStringLiteral("\r\n")).toUtf8();
  }
  void record(qint64 number, const QString &file, const QString &normalizedLine,
              const std::optional<FromSound> &sound, QByteArray &out) override {
    // Built on the stack, value by value: a log has a million of these rows.
    QVarLengthArray<QChar, 512> row;
    auto add = [&row](QStringView text) { row.append(text.data(), text.size()); };
    ShortText recordNumber;
    AppendNumberText(recordNumber, double(number), FullStop);
    add(recordNumber.view());
    row.append(u',');
    // A record from a log has no time: empty cells, as for a value that does not decode.
    if (sound) add(QString::number(sound->seconds, 'f', 3));
    row.append(u',');
    if (sound && sound->utc) add(isoUtc(*sound->utc));
    row.append(u',');
    if (m_orbit) {
      const std::optional<orbit::RecordGeometry> geometry = geometryOf(m_orbit, sound);
      const QList<double> values = geometry ? geometryValues(*geometry) : QList<double>();
      for (qsizetype i = 0; i < archive::GeometryFields().size(); ++i) {
        if (geometry) add(QString::number(values.at(i)));
        row.append(u',');
      }
    }
    if (!m_channel) {
      const qsizetype displayStart = row.size();
      row.resize(displayStart + DisplayLineLength);
      WriteRecordLine(normalizedLine, row.data() + displayStart);
      const QStringView display(row.data() + displayStart, DisplayLineLength);
      if (CsvNeedsQuotes(display)) {
        const QString quoted = CsvField(display.toString());
        row.resize(displayStart);
        add(quoted);
      }
      row.append(u',');
    }
    for (ChannelIndex k = m_channel.value_or(0); k <= m_channel.value_or(ChannelCount - 1); ++k) {
      ShortText value;
      AppendDecodedField(k, TelemetryFieldCode(normalizedLine, k), FullStop, value);
      // A spreadsheet reads an empty cell as no value; "?" would be text in a number column.
      if (value.view() != UndecodedText) {
        add(CsvNeedsQuotes(value.view()) ? CsvField(value.toString()) : value.view());
      }
      row.append(u',');
    }
    add(CsvNeedsQuotes(file) ? CsvField(file) : QStringView(file));
    row.append(u'\r');
    row.append(u'\n');
    AppendUtf8(out, QStringView(row.data(), row.size()));
  }

 private:
  std::optional<ChannelIndex> m_channel;  // only this channel's column, without the line
  const orbit::StationOrbit *m_orbit;
};

/// JSON Lines: one object per record; one from a recording also says when it was heard and
/// how sure the decoder is of it.
class JsonFormat : public RecordFormat {
 public:
  explicit JsonFormat(const orbit::StationOrbit *orbit) : m_orbit(orbit) {}
  void record(qint64 number, const QString &file, const QString &normalizedLine,
              const std::optional<FromSound> &sound, QByteArray &out) override {
    const QJsonArray channels = archive::DecodedChannelsJson(normalizedLine);
    QJsonObject object{{QStringLiteral("record"), number},
                       {QStringLiteral("file"), file},
                       {QStringLiteral("line"), FormatRecordLine(normalizedLine)},
                       {QStringLiteral("channels"), channels}};
    if (sound) {
      object.insert(QStringLiteral("time"), roundedToMilliseconds(sound->seconds));
      if (sound->utc) object.insert(QStringLiteral("utc"), isoUtc(*sound->utc));
      // Four decimals tell a sure frame from a doubtful one without a tail of digits.
      object.insert(QStringLiteral("confidence"), std::round(sound->confidence * 1e4) / 1e4);
      // To the hertz: the tone is measured to a few.
      if (sound->pitchHz) object.insert(QStringLiteral("pitch"), std::round(*sound->pitchHz));
    }
    if (const std::optional<orbit::RecordGeometry> geometry = geometryOf(m_orbit, sound)) {
      const QList<double> values = geometryValues(*geometry);
      for (qsizetype i = 0; i < values.size(); ++i) {
        object.insert(archive::GeometryFields().at(i), values.at(i));
      }
    }
    out += QJsonDocument(object).toJson(QJsonDocument::Compact);
    out += '\n';
  }

 private:
  const orbit::StationOrbit *m_orbit;
};

/// The report file Save writes. It needs every display line before the values, so it
/// keeps the display lines until the end.
class ReportFormat : public RecordFormat {
 public:
  ReportFormat(QChar separator, qint64 valuesOf) : m_separator(separator), m_valuesOf(valuesOf) {}
  void record(qint64, const QString &, const QString &normalizedLine,
              const std::optional<FromSound> &, QByteArray &) override {
    m_lines << FormatRecordLine(normalizedLine);
  }
  std::optional<QByteArray> footer(QString &problem) override {
    if (m_valuesOf > m_lines.size()) {
      const qsizetype count = m_lines.size();
      problem = QStringLiteral("--record %1 asks for a record past the last: %2")
                    .arg(m_valuesOf)
                    .arg(count == 0   ? QStringLiteral("there are none")
                         : count == 1 ? QStringLiteral("there is only 1")
                                      : QStringLiteral("there are only %1").arg(count));
      return std::nullopt;
    }
    const QString valuesLine = m_lines.value(m_valuesOf - 1);
    return EncodeReport(FormatReport(m_lines, DecodedValueLines(valuesLine, m_separator)));
  }

 private:
  QChar m_separator;
  qint64 m_valuesOf;
  QStringList m_lines;
};

}  // namespace

std::unique_ptr<RecordFormat> MakeRecordFormat(FormatKind kind, QChar localeSeparator,
                                               std::optional<ChannelIndex> channel,
                                               qint64 reportRecord, bool namesFiles,
                                               const orbit::StationOrbit *orbit) {
  if (kind == FormatKind::Csv) return std::make_unique<CsvFormat>(channel, orbit);
  if (channel) return std::make_unique<ChannelFormat>(*channel);
  switch (kind) {
    case FormatKind::Text: return std::make_unique<TextFormat>(localeSeparator, namesFiles);
    case FormatKind::Csv: return std::make_unique<CsvFormat>(channel, orbit);
    case FormatKind::Json: return std::make_unique<JsonFormat>(orbit);
    case FormatKind::Report: return std::make_unique<ReportFormat>(localeSeparator, reportRecord);
  }
  return nullptr;
}

}  // namespace varnock::cli
