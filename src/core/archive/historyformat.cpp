// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/historyformat.h"

#include "archive/geometrytext.h"
#include "decoding/channels.h"
#include "decoding/decodefield.h"
#include "records/telemetryline.h"
#include "report/csv.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>

namespace varnock::archive {

namespace {

// Writes archived records as CSV rows or compact JSON objects and turns such lines back into
// readings. Both writers repeat or nest the readings under the values of their record. On the way
// back, readingsOf learns the column positions from the CSV header and keeps them in the object
// for fromCsv, while JSON lines go to fromJson, so one HistoryImport serves one export, read from
// its first line. The record's number, its own line, the channel values and the unreadable count
// are written for whoever reads the export and are not taken back.
constexpr QChar FullStop = u'.';

// The columns of a row, in order.
enum Column {
  Record,
  Utc,
  Azimuth,
  Elevation,
  RangeKm,
  DopplerHz,
  Line,
  FirstChannel,
  // With thirteen channels FirstChannel is 7, Kind 20 and ColumnCount 32. The order has to match
  // headerCells and the cells AppendHistoryCsv pushes; nothing checks them against each other.
  Kind = FirstChannel + ChannelCount,
  SourceName,
  Sha256,
  Offset,
  TextKey,
  Read,
  Unreadable,
  HeardAs,
  Pitch,
  Snr,
  Wpm,
  Confidence,
  ColumnCount
};

// The names from Kind on, in the enum's order. Renaming one makes readingsOf miss that column in
// exports written under the former name.
const std::array<QString, ColumnCount - Kind> ReadingColumns = {
    QStringLiteral("source kind"),
    QStringLiteral("source"),
    QStringLiteral("sha256"),
    QStringLiteral("time (s)"),
    QStringLiteral("text key"),
    QStringLiteral("read"),
    QStringLiteral("unreadable groups"),
    QStringLiteral("heard as"),
    QStringLiteral("pitch (Hz)"),
    QStringLiteral("snr (dB)"),
    QStringLiteral("speed (WPM)"),
    QStringLiteral("confidence"),
};

QString channelColumn(ChannelIndex k) {
  const QString unit = ChannelUnit(k);
  const QString name = ChannelName(k).trimmed();
  return unit.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, unit);
}

// Serves both directions: HistoryCsvHeader writes these names and readingsOf searches a header for
// them, so the name at index i must be that of Column i.
QStringList headerCells() {
  QStringList cells = QStringList{QStringLiteral("record"), QStringLiteral("utc")} +
                      GeometryFields() + QStringList{QStringLiteral("line")};
  for (ChannelIndex k = 0; k < ChannelCount; ++k) cells << channelColumn(k);
  for (const QString &column : ReadingColumns) cells << column;
  return cells;
}

/// Figures to the digits the decoder measures them to; written the same way every time,
/// so that an export read in and written out again reads the same.
QString figure(std::optional<double> value, int decimals) {
  // An unknown value becomes an empty cell, not a 0, and numberIn turns that back into no value.
  // With three decimals 12.34567 gives "12.346" and 7 gives "7.000".
  return value ? QString::number(*value, 'f', decimals) : QString();
}

std::optional<double> roundedTo(std::optional<double> value, int decimals) {
  if (!value) return std::nullopt;
  const double scale = std::pow(10.0, decimals);
  return std::round(*value * scale) / scale;
}

constexpr int OffsetDecimals = 3, PitchDecimals = 1, SnrDecimals = 1, WpmDecimals = 1,
              ConfidenceDecimals = 4;

// The cell stays empty where the decoder gives UndecodedText. The decimal separator is fixed, so
// the cells do not depend on the user's locale.
QString channelValue(const QString &line, ChannelIndex k) {
  const FieldDecoding decoded = DecodeField(k, TelemetryFieldCode(line, k), FullStop);
  return decoded.text == UndecodedText ? QString() : decoded.text;
}

QJsonValue optionalNumber(std::optional<double> value, int decimals) {
  const std::optional<double> rounded = roundedTo(value, decimals);
  return rounded ? QJsonValue(*rounded) : QJsonValue();
}

std::optional<double> numberIn(const QString &text, QString &problem, const QString &what) {
  if (text.isEmpty()) return std::nullopt;
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value)) problem = QStringLiteral("%1 is not a number").arg(what);
  return value;
}

std::optional<double> numberIn(const QJsonValue &value) {
  return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

QByteArray bytesFromHex(const QString &hex) { return QByteArray::fromHex(hex.toLatin1()); }

/// The record's geometry from its cells or fields, in GeometryFields' order; a reading
/// gets it only where it is of the record's own UTC.
Geometry geometryFrom(const QList<std::optional<double>> &values) {
  return {values.value(0), values.value(1), values.value(2), values.value(3)};
}

}  // namespace

QString IsoUtc(qint64 utcMs) {
  // Asking for UTC is what puts the "Z" at the end, without which UtcFromIso would not take the
  // text back; 0 gives "1970-01-01T00:00:00.000Z".
  return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC).toString(Qt::ISODateWithMs);
}

std::optional<qint64> UtcFromIso(QStringView text) {
  // Qt reads a time without a zone as local time, which would shift it by the machine's offset, so
  // the pattern insists on "Z" or an offset. It checks the shape only: "2026-13-01T00:00Z" matches
  // and is refused by isValid below.
  static const QRegularExpression WithZone(QStringLiteral(
      "^\\d{4}-\\d\\d-\\d\\d[T ]\\d\\d:\\d\\d(:\\d\\d([.,]\\d+)?)?(Z|[+-]\\d\\d(:?\\d\\d)?)$"));
  const QString trimmed = text.trimmed().toString();
  if (!WithZone.match(trimmed).hasMatch()) return std::nullopt;
  const QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
  if (!parsed.isValid()) return std::nullopt;
  return parsed.toMSecsSinceEpoch();
}

QByteArray HistoryCsvHeader() {
  QStringList cells = headerCells();
  for (QString &cell : cells) cell = CsvField(cell);
  return (cells.join(u',') + QStringLiteral("\r\n")).toUtf8();
}

// The first twenty cells belong to the record and are built once, then copied for each reading,
// which adds its own twelve. A record without readings adds no row.
void AppendHistoryCsv(qint64 number, const ArchivedRecord &record, QByteArray &out) {
  QStringList recordCells = {QString::number(number),
                             record.utcMs ? IsoUtc(*record.utcMs) : QString()};
  recordCells << GeometryCells(record.geometry);
  recordCells << FormatRecordLine(record.line);
  for (ChannelIndex k = 0; k < ChannelCount; ++k) recordCells << channelValue(record.line, k);
  for (const ArchivedReading &reading : record.readings) {
    QStringList cells = recordCells;
    cells << SourceKindName(reading.source.kind) << reading.source.name
          << QString::fromLatin1(reading.source.sha256.toHex())
          << figure(reading.offsetSeconds, OffsetDecimals)
          << QString::fromLatin1(reading.textKey.toHex()) << FormatRecordLine(reading.line)
          << QString::number(reading.unreadableGroups)
          << reading.measured.heardAs.value_or(QString())
          << figure(reading.measured.pitchHz, PitchDecimals)
          << figure(reading.measured.snrDb, SnrDecimals)
          << figure(reading.measured.wpm, WpmDecimals)
          << figure(reading.measured.confidence, ConfidenceDecimals);
    // Escaping comes last and on the copy, so recordCells stays plain for the next reading.
    for (QString &cell : cells) cell = CsvField(cell);
    AppendUtf8(out, cells.join(u','));
    out += "\r\n";
  }
}

QJsonArray DecodedChannelsJson(const QString &normalizedLine) {
  QJsonArray channels;
  for (ChannelIndex k = 0; k < ChannelCount; ++k) {
    // Unlike the CSV cells, "value" keeps the decoder's text even when nothing decoded; "number"
    // and "unit" are null where there is none, so each object has the same six keys.
    const FieldDecoding decoded = DecodeField(k, TelemetryFieldCode(normalizedLine, k), FullStop);
    const QString unit = ChannelUnit(k);
    channels.append(QJsonObject{
        {QStringLiteral("channel"), k},
        {QStringLiteral("name"), ChannelName(k)},
        {QStringLiteral("value"), decoded.text},
        {QStringLiteral("number"), decoded.number ? QJsonValue(*decoded.number) : QJsonValue()},
        {QStringLiteral("unit"), unit.isEmpty() ? QJsonValue() : QJsonValue(unit)},
        {QStringLiteral("decodes"), decoded.decodes},
    });
  }
  return channels;
}

QByteArray HistoryJson(qint64 number, const ArchivedRecord &record) {
  const QJsonArray channels = DecodedChannelsJson(record.line);
  QJsonArray heard;
  for (const ArchivedReading &reading : record.readings) {
    QJsonObject object{
        {QStringLiteral("kind"), SourceKindName(reading.source.kind)},
        {QStringLiteral("source"), reading.source.name},
        {QStringLiteral("line"), FormatRecordLine(reading.line)},
        {QStringLiteral("unreadable"), reading.unreadableGroups},
        {QStringLiteral("time"), optionalNumber(reading.offsetSeconds, OffsetDecimals)},
        {QStringLiteral("pitch"), optionalNumber(reading.measured.pitchHz, PitchDecimals)},
        {QStringLiteral("snr"), optionalNumber(reading.measured.snrDb, SnrDecimals)},
        {QStringLiteral("wpm"), optionalNumber(reading.measured.wpm, WpmDecimals)},
        {QStringLiteral("confidence"),
         optionalNumber(reading.measured.confidence, ConfidenceDecimals)},
    };
    // The keys from here on are left out when unknown, while the numbers above are written as
    // null. A reading written without "utc" gets the record's on import.
    if (!reading.source.sha256.isEmpty()) {
      object.insert(QStringLiteral("sha256"), QString::fromLatin1(reading.source.sha256.toHex()));
    }
    if (reading.utcMs) object.insert(QStringLiteral("utc"), IsoUtc(*reading.utcMs));
    if (!reading.textKey.isEmpty()) {
      object.insert(QStringLiteral("key"), QString::fromLatin1(reading.textKey.toHex()));
    }
    if (reading.measured.heardAs)
      object.insert(QStringLiteral("heardAs"), *reading.measured.heardAs);
    heard.append(object);
  }
  QJsonObject object{
      {QStringLiteral("record"), number},
      {QStringLiteral("utc"), record.utcMs ? QJsonValue(IsoUtc(*record.utcMs)) : QJsonValue()},
      {QStringLiteral("line"), FormatRecordLine(record.line)},
      {QStringLiteral("channels"), channels},
      {QStringLiteral("heard"), heard}};
  const QList<std::optional<double>> geometry = RoundedGeometry(record.geometry);
  for (qsizetype i = 0; i < geometry.size(); ++i) {
    if (geometry[i]) object.insert(GeometryFields()[i], *geometry[i]);
  }
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// --- reading an export back -------------------------------------------------------------

bool HistoryImport::IsExport(QStringView firstLine) {
  const QStringView line = firstLine.trimmed();
  if (line.startsWith(u'{')) return true;
  const std::optional<QList<QString>> cells = SplitCsvRow(line);
  return cells && !cells->isEmpty() && cells->front() == u"record" && cells->contains(u"utc") &&
         cells->contains(u"source kind");
}

// The first line that is not blank settles the format: one opening with "{" leaves m_columns empty
// and goes to fromJson, anything else is taken as the header. An empty list means nothing to add,
// nullopt a refusal. `problem` has to come in empty, for both parsers treat text already in it as
// a failure of this line.
std::optional<QList<Reading>> HistoryImport::readingsOf(QStringView line, QString &problem) {
  const QStringView trimmed = line.trimmed();
  if (trimmed.isEmpty()) return QList<Reading>();
  if (m_columns.isEmpty() && !trimmed.startsWith(u'{')) {
    // The header says where each column is; columns this program does not know are
    // passed over.
    const std::optional<QList<QString>> cells = SplitCsvRow(trimmed);
    const QStringList known = headerCells();
    if (!cells) {
      problem = QStringLiteral("not the header of an export");
      return std::nullopt;
    }
    m_columns.fill(-1, ColumnCount);
    // indexOf gives -1 for a column the header lacks, so columns may stand in another order or be
    // absent. If "utc" is the fourth cell, m_columns[Utc] is 3.
    for (int column = 0; column < ColumnCount; ++column) {
      m_columns[column] = int(cells->indexOf(known[column]));
    }
    m_csv = true;
    // A header lacking one of these four is refused; another known column may be missing and is
    // then read as empty cells.
    for (int needed : {int(Line), int(Kind), int(SourceName), int(Read)}) {
      if (m_columns[needed] < 0) {
        problem = QStringLiteral("the header has no column \"%1\"").arg(known[needed]);
        return std::nullopt;
      }
    }
    return QList<Reading>();
  }
  return m_csv ? fromCsv(trimmed, problem) : fromJson(trimmed, problem);
}

namespace {

/// A reading whose line is a beacon line; what is not one is refused by the archive.
std::optional<QString> lineOf(const QString &display, QString &problem) {
  const std::optional<QString> line = AcceptTelemetryLine(display);
  if (!line) problem = QStringLiteral("\"%1\" is not a beacon line").arg(display);
  return line;
}

std::optional<SourceKind> kindOf(const QString &name, QString &problem) {
  const std::optional<SourceKind> kind = SourceKindNamed(name);
  if (!kind) problem = QStringLiteral("\"%1\" is no kind of source").arg(name);
  return kind;
}

}  // namespace

std::optional<QList<Reading>> HistoryImport::fromCsv(QStringView line, QString &problem) {
  const std::optional<QList<QString>> cells = SplitCsvRow(line);
  if (!cells) {
    problem = QStringLiteral("a quote does not close");
    return std::nullopt;
  }
  auto cell = [&](Column column) {
    // A column the header lacks and a row that ends too early both give an empty text, which for
    // the optional columns means not known.
    const int at = m_columns.value(column, -1);
    return at >= 0 ? cells->value(at) : QString();
  };
  Reading reading;
  const std::optional<QString> read = lineOf(cell(Read), problem);
  const std::optional<SourceKind> kind = kindOf(cell(Kind), problem);
  if (!read || !kind) return std::nullopt;
  reading.line = *read;
  if (!cell(Utc).isEmpty()) {
    reading.utcMs = UtcFromIso(cell(Utc));
    if (!reading.utcMs) {
      problem = QStringLiteral("\"%1\" is not a time in UTC").arg(cell(Utc));
      return std::nullopt;
    }
  }
  reading.source = {*kind, cell(SourceName), bytesFromHex(cell(Sha256))};
  // A row's UTC is its record's, so the record's geometry is of it.
  QList<std::optional<double>> geometry;
  for (int i = 0; i < int(GeometryFields().size()); ++i) {
    // Azimuth + i relies on the four geometry columns standing together in Column, in the order of
    // GeometryFields: i = 2 is RangeKm.
    geometry << numberIn(cell(Column(Azimuth + i)), problem,
                         QStringLiteral("the %1").arg(GeometryFields()[i]));
  }
  reading.geometry = geometryFrom(geometry);
  reading.offsetSeconds = numberIn(cell(Offset), problem, QStringLiteral("the time"));
  reading.textKey = bytesFromHex(cell(TextKey));
  reading.measured.pitchHz = numberIn(cell(Pitch), problem, QStringLiteral("the pitch"));
  reading.measured.snrDb = numberIn(cell(Snr), problem, QStringLiteral("the SNR"));
  reading.measured.wpm = numberIn(cell(Wpm), problem, QStringLiteral("the speed"));
  reading.measured.confidence =
      numberIn(cell(Confidence), problem, QStringLiteral("the confidence"));
  if (!cell(HeardAs).isEmpty()) reading.measured.heardAs = cell(HeardAs);
  // The numbers above only note a problem and go on; here a bad one refuses the whole row. If
  // several are bad, the last message is the one kept.
  if (!problem.isEmpty()) return std::nullopt;
  return QList<Reading>{reading};
}

std::optional<QList<Reading>> HistoryImport::fromJson(QStringView line, QString &problem) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
  if (!document.isObject()) {
    problem = QStringLiteral("not a JSON object: %1").arg(error.errorString());
    return std::nullopt;
  }
  const QJsonObject record = document.object();
  std::optional<qint64> recordUtc;
  // A null or missing "utc" means a record without a time; a text that does not parse refuses the
  // record.
  if (record.value(QStringLiteral("utc")).isString()) {
    recordUtc = UtcFromIso(record.value(QStringLiteral("utc")).toString());
    if (!recordUtc) {
      problem = QStringLiteral("\"utc\" is not a time in UTC");
      return std::nullopt;
    }
  }
  QList<std::optional<double>> values;
  for (const QString &field : GeometryFields()) values << numberIn(record.value(field));
  const Geometry geometry = geometryFrom(values);
  QList<Reading> readings;
  for (const QJsonValue &value : record.value(QStringLiteral("heard")).toArray()) {
    const QJsonObject heard = value.toObject();
    auto text = [&heard](const char *key) {
      return heard.value(QLatin1StringView(key)).toString();
    };
    const std::optional<QString> read = lineOf(text("line"), problem);
    const std::optional<SourceKind> kind = kindOf(text("kind"), problem);
    if (!read || !kind) return std::nullopt;
    Reading reading;
    reading.line = *read;
    reading.utcMs = heard.contains(QStringLiteral("utc")) ? UtcFromIso(text("utc")) : recordUtc;
    reading.source = {*kind, text("source"), bytesFromHex(text("sha256"))};
    reading.offsetSeconds = numberIn(heard.value(QStringLiteral("time")));
    reading.textKey = bytesFromHex(text("key"));
    reading.measured.pitchHz = numberIn(heard.value(QStringLiteral("pitch")));
    reading.measured.snrDb = numberIn(heard.value(QStringLiteral("snr")));
    reading.measured.wpm = numberIn(heard.value(QStringLiteral("wpm")));
    reading.measured.confidence = numberIn(heard.value(QStringLiteral("confidence")));
    if (heard.contains(QStringLiteral("heardAs"))) reading.measured.heardAs = text("heardAs");
    // Geometry holds for one instant: with the record at 10:21:33, a reading at 10:21:35 gets
    // none. The first test keeps two absent times from counting as equal.
    if (reading.utcMs && reading.utcMs == recordUtc) reading.geometry = geometry;
    readings.append(reading);
  }
  // This also catches a "heard" that is missing or not an array, since toArray then gives an empty
  // one.
  if (readings.isEmpty()) problem = QStringLiteral("a record without a reading");
  if (!problem.isEmpty()) return std::nullopt;
  // A record's time is that of the reading stored first: that one goes in first again.
  const auto first = std::find_if(readings.begin(), readings.end(),
                                  [&](const Reading &r) { return r.utcMs == recordUtc; });
  // Moves that one reading to the front and keeps the others in order: B, C, A with A at the
  // record's time becomes A, B, C.
  if (first != readings.end()) std::rotate(readings.begin(), first, first + 1);
  return readings;
}

}  // namespace varnock::archive
