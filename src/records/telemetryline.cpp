// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/telemetryline.h"

#include "decoding/cutnumbers.h"

namespace varnock {

namespace {
constexpr qsizetype FirstFieldIndex = 9;   // 0-based: positions 10..48
constexpr qsizetype TrailerIndex = 48;     // positions 49..52
}  // namespace

QString NormalizeTelemetryLine(QStringView line) {
  QString result;
  result.reserve(line.size());
  for (QChar c : line) {
    if (c != u' ') result.append(UpperCaseKeepingLength(c));
  }
  return result;
}

bool IsTelemetryLine(QStringView normalized) {
  return normalized.size() == TelemetryLineLength && normalized.startsWith(BeaconCallSign);
}

std::optional<QString> AcceptTelemetryLine(QStringView line) {
  // Count the non-blank characters first and give up past 52, so a megabyte-long piece
  // costs no copy; only a likely line is normalised.
  qsizetype kept = 0;
  for (QChar c : line) {
    if (c == u' ') continue;
    if (kept < BeaconCallSign.size() && UpperCaseKeepingLength(c) != BeaconCallSign[kept]) {
      return std::nullopt;
    }
    if (++kept > TelemetryLineLength) return std::nullopt;
  }
  if (kept != TelemetryLineLength) return std::nullopt;
  return NormalizeTelemetryLine(line);
}

QStringView TelemetryFieldCode(QStringView normalized, ChannelIndex k) {
  return normalized.mid(FirstFieldIndex + 3 * k, 3);
}

QString FormatRecordLine(QStringView normalized) {
  QString display;
  display.reserve(DisplayLineLength);
  display += normalized.mid(0, 5);
  display += u' ';
  display += normalized.mid(5, 2);
  display += u' ';
  display += normalized.mid(7, 2);
  display += u' ';
  for (ChannelIndex k = 0; k < ChannelCount; ++k) {
    display += TelemetryFieldCode(normalized, k);
    display += u' ';
  }
  display += normalized.mid(TrailerIndex, 2);
  display += u' ';
  display += normalized.mid(TrailerIndex + 2, 2);
  return display;
}

QStringView DisplayFieldCode(QStringView displayLine, ChannelIndex k) {
  const qsizetype start = 12 + 4 * k;
  if (start >= displayLine.size()) return {};
  return displayLine.mid(start, 3);
}

}  // namespace varnock
