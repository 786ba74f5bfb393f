// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/iq/sigmf.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace varnock::audio::iq {

namespace {

/// A count in the metadata: a whole number of at least zero; nothing where it is none.
std::optional<qint64> Count(const QJsonValue &value) {
  if (!value.isDouble()) return std::nullopt;
  const double number = value.toDouble();
  // Written as !(number >= 0) so that a NaN fails too. Up to 9e15, just under 2^53, a double holds
  // whole numbers exactly, so the conversion to qint64 loses nothing.
  if (!(number >= 0) || number > 9e15 || number != std::floor(number)) return std::nullopt;
  return qint64(number);
}

struct Capture {
  qint64 sampleStart = 0;
  qint64 headerBytes = 0;
  std::optional<double> centreHz;
  std::optional<QDateTime> startUtc;
};

/// The captures in the order of their samples; `error` says what is wrong with one.
std::vector<Capture> ReadCaptures(const QJsonArray &captures, const QString &name, QString &error) {
  std::vector<Capture> read;
  for (qsizetype c = 0; c < captures.size(); ++c) {
    // An entry that is no object becomes an empty one, and so is refused for its missing
    // core:sample_start.
    const QJsonObject capture = captures[c].toObject();
    Capture entry;
    const auto start = Count(capture.value(u"core:sample_start"));
    if (!start) {
      error = QStringLiteral("%1: capture %2 has no core:sample_start").arg(name).arg(c + 1);
      return {};
    }
    entry.sampleStart = *start;
    if (capture.contains(u"core:header_bytes")) {
      const auto header = Count(capture.value(u"core:header_bytes"));
      if (!header) {
        error = QStringLiteral("%1: capture %2 has a core:header_bytes that is no count")
                    .arg(name)
                    .arg(c + 1);
        return {};
      }
      entry.headerBytes = *header;
    }
    const QJsonValue frequency = capture.value(u"core:frequency");
    // A frequency that is missing, zero, negative or no number only leaves the centre unknown. A
    // bad start time below, by contrast, refuses the whole recording.
    if (frequency.isDouble() && frequency.toDouble() > 0 && std::isfinite(frequency.toDouble()))
      entry.centreHz = frequency.toDouble();
    const QJsonValue datetime = capture.value(u"core:datetime");
    if (datetime.isString()) {
      entry.startUtc = Rfc3339Time(datetime.toString());
      if (!entry.startUtc) {
        error = QStringLiteral("%1: capture %2's core:datetime, '%3', is no RFC 3339 time")
                    .arg(name)
                    .arg(c + 1)
                    .arg(datetime.toString());
        return {};
      }
    }
    // ReadSigmfMeta takes a segment's length from the difference between neighbouring starts, so a
    // step backwards would make it negative. Equal starts pass and give a segment of no frames.
    if (!read.empty() && entry.sampleStart < read.back().sampleStart) {
      error = QStringLiteral("%1: its captures are not in the order of their samples").arg(name);
      return {};
    }
    read.push_back(entry);
  }
  return read;
}

}  // namespace

std::optional<QDateTime> Rfc3339Time(const QString &text) {
  static const QRegularExpression Pattern(
      QStringLiteral("^(\\d{4})-(\\d\\d)-(\\d\\d)[Tt ](\\d\\d):(\\d\\d):(\\d\\d)(?:\\.(\\d+))?"
                     "(?:([Zz])|([+-])(\\d\\d):(\\d\\d))$"));
  const auto m = Pattern.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  // A leap second is taken as the second before it: QDateTime counts none.
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(),
                   std::min(59, m.captured(6).toInt()));
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  // The clock time is first taken as if it were UTC; the fraction and the offset are then added as
  // durations, so carries into the next minute, day or year come out right.
  QDateTime utc(date, time, Qt::UTC);
  if (m.hasCaptured(7)) {
    // Rounded to the nearest millisecond: .5601 gives 560, and .9996 gives 1000, which moves the
    // time on to the next second.
    utc = utc.addMSecs(std::llround((QStringLiteral("0.") + m.captured(7)).toDouble() * 1000));
  }
  if (m.hasCaptured(9)) {
    const int minutes = m.captured(10).toInt() * 60 + m.captured(11).toInt();
    // A positive offset means local time is ahead of UTC, so it is subtracted: 10:21 at +02:00 is
    // 08:21 UTC.
    utc = utc.addSecs((m.captured(9) == u"+" ? -60 : 60) * qint64(minutes));
  }
  return utc;
}

// Reports no errors: broken JSON, a missing 'global' or a name that is no string each fall through
// to an empty result.
QString SigmfDatasetName(const QByteArray &meta) {
  const QJsonObject global = QJsonDocument::fromJson(meta).object().value(u"global").toObject();
  return global.value(u"core:dataset").toString();
}

std::optional<IqLayout> ReadSigmfMeta(const QByteArray &meta, const QString &name,
                                      qint64 dataOffset, qint64 dataBytes, QString &error) {
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(meta, &parseError);
  // A failed parse leaves a null document, which is no object either, so this one test covers both
  // broken JSON and a valid document that is an array. The parse error tells the two apart for the
  // message.
  if (!document.isObject()) {
    error = QStringLiteral("%1 is no SigMF metadata: %2")
                .arg(name, parseError.error == QJsonParseError::NoError
                               ? QStringLiteral("it holds no JSON object")
                               : parseError.errorString());
    return std::nullopt;
  }
  const QJsonObject global = document.object().value(u"global").toObject();
  if (global.isEmpty()) {
    error = QStringLiteral("%1 is no SigMF metadata: it has no 'global' object").arg(name);
    return std::nullopt;
  }
  IqLayout layout;
  layout.formName = QStringLiteral("SigMF");
  const QString datatype = global.value(u"core:datatype").toString();
  if (datatype.isEmpty()) {
    error = QStringLiteral("%1 says no core:datatype, so its samples cannot be read").arg(name);
    return std::nullopt;
  }
  QString why;
  const auto format = SampleFormatNamed(datatype, &why);
  if (!format) {
    error = QStringLiteral("%1: %2").arg(name, why);
    return std::nullopt;
  }
  layout.format = *format;
  const QJsonValue rate = global.value(u"core:sample_rate");
  if (!rate.isDouble() || !(rate.toDouble() > 0) || !std::isfinite(rate.toDouble())) {
    error =
        QStringLiteral("%1 says no core:sample_rate, which reading its samples needs").arg(name);
    return std::nullopt;
  }
  layout.rateHz = rate.toDouble();
  // A missing or malformed channel count is taken as one, and trailing bytes below likewise as
  // none; a stated zero channels is refused.
  const qint64 channels = Count(global.value(u"core:num_channels")).value_or(1);
  if (channels != 1) {
    error = QStringLiteral("%1 holds %2 channels of samples; one is read").arg(name).arg(channels);
    return std::nullopt;
  }
  if (global.value(u"core:metadata_only").toBool()) {
    error = QStringLiteral("%1 describes a recording without its samples (core:metadata_only)")
                .arg(name);
    return std::nullopt;
  }
  layout.trailingBytes = Count(global.value(u"core:trailing_bytes")).value_or(0);

  std::vector<Capture> captures =
      ReadCaptures(document.object().value(u"captures").toArray(), name, error);
  // An empty list alone is no failure, since a recording may have no captures, so the error text
  // is what tells. `error` must therefore come in empty, or an older message would be taken for a
  // failure here.
  if (!error.isEmpty()) return std::nullopt;
  // Without captures the samples start at the first byte, with nothing known of them.
  if (captures.empty()) captures.push_back({});
  // Header bytes add up from capture to capture, because core:sample_start counts samples only and
  // not the headers lying between them. In cf32_le, with 8 bytes a sample, captures at 0 and 100
  // with headers of 16 and 32 bytes start at bytes 16 and 16 + 32 + 800 = 848.
  qint64 headerBytes = 0;
  for (std::size_t c = 0; c < captures.size(); ++c) {
    headerBytes += captures[c].headerBytes;
    IqSegment segment;
    segment.byteOffset =
        dataOffset + headerBytes + captures[c].sampleStart * layout.format.sampleBytes();
    segment.centreHz = captures[c].centreHz;
    segment.startUtc = captures[c].startUtc;
    // Each segment but the last ends where the next begins. The last takes what the data still
    // holds, or keeps the default of `frames` where the length is unknown (-1).
    if (c + 1 < captures.size()) {
      segment.frames = captures[c + 1].sampleStart - captures[c].sampleStart;
    } else if (dataBytes >= 0) {
      const qint64 left = dataOffset + dataBytes - layout.trailingBytes - segment.byteOffset;
      // Data that ends before the last capture starts gives zero frames, not a negative count.
      // With 155 bytes left at 8 bytes a sample there are 19 frames, and the 3 bytes over set
      // `endsInPartialSample`.
      segment.frames = std::max<qint64>(0, left) / layout.format.sampleBytes();
      layout.endsInPartialSample = left > 0 && left % layout.format.sampleBytes() != 0;
    }
    layout.segments.push_back(segment);
  }
  return layout;
}

}  // namespace varnock::audio::iq
