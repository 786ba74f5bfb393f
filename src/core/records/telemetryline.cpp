// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/telemetryline.h"

#include "decoding/cutnumbers.h"

#include <algorithm>

namespace varnock {

bool IsTelemetryLine(QStringView normalized) {
  return normalized.size() == TelemetryLineLength && normalized.startsWith(BeaconCallSign);
}

NormalizedLine::NormalizedLine(bool keepText) : m_keepText(keepText) {}

void NormalizedLine::append(QStringView piece) {
  // Past a wrong start the line can never be telemetry; a megabyte of it costs nothing.
  if (!m_callSignSoFar) return;
  const QChar *c = piece.begin();
  const QChar *end = piece.end();
  // Counted in locals, so the compiler keeps them in registers across the stores.
  qsizetype length = m_length;
  qsizetype kept = m_keptSize;
  for (; c != end && length <= TelemetryLineLength; ++c) {
    if (*c == u' ') continue;
    const QChar upper = UpperCaseKeepingLength(*c);
    if (length < BeaconCallSign.size() && upper != BeaconCallSign[length]) {
      m_callSignSoFar = false;
      return;
    }
    if (m_keepText) m_kept[std::size_t(kept++)] = upper.unicode();
    ++length;
  }
  // Past 53 characters the line is too long; only its length is still told.
  m_length = length + std::count_if(c, end, [](QChar rest) { return rest != u' '; });
  m_keptSize = kept;
}

void NormalizedLine::clear() {
  m_keptSize = 0;
  m_length = 0;
  m_callSignSoFar = true;
}

bool IsTelemetryLineReceived(QStringView line) {
  NormalizedLine judged(false);
  judged.append(line);
  return judged.isTelemetry();
}

std::optional<QString> AcceptTelemetryLine(QStringView line) {
  NormalizedLine normalized;
  normalized.append(line);
  if (!normalized.isTelemetry()) return std::nullopt;
  return normalized.text();
}

QStringView TelemetryFieldCode(QStringView normalized, ChannelIndex k) {
  return normalized.mid(beacon::GroupOffset(k), beacon::GroupLength);
}

void WriteRecordLine(QStringView normalized, QChar *out) {
  // Groups of the normalised line in order, each followed by a blank but the last.
  std::fill(out, out + DisplayLineLength, QChar(u' '));
  qsizetype position = 0;
  auto copy = [&](qsizetype from, qsizetype count) {
    const QStringView group = normalized.mid(from, count);
    std::copy(group.begin(), group.end(), out + position);
    position += count + 1;
  };
  const qsizetype marker = beacon::Marker.size();
  copy(0, beacon::CallSign.size());
  for (int m = 0; m < beacon::HeaderMarkers; ++m)
    copy(beacon::CallSign.size() + m * marker, marker);
  for (ChannelIndex k = 0; k < ChannelCount; ++k) copy(beacon::GroupOffset(k), beacon::GroupLength);
  for (int m = 0; m < beacon::TrailerMarkers; ++m) copy(beacon::TrailerOffset + m * marker, marker);
}

QString FormatRecordLine(QStringView normalized) {
  QString display(DisplayLineLength, Qt::Uninitialized);
  WriteRecordLine(normalized, display.data());
  return display;
}

QStringView DisplayFieldCode(QStringView displayLine, ChannelIndex k) {
  const qsizetype start = beacon::DisplayGroupOffset(k);
  if (start >= displayLine.size()) return {};
  return displayLine.mid(start, beacon::GroupLength);
}

}  // namespace varnock
