// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/telemetryline.h"

#include "decoding/cutnumbers.h"

namespace varnock {

namespace {
// Judges and normalises received lines, and cuts codes out of the normalised and display forms.
// IsTelemetryLineReceived and AcceptTelemetryLine both run a whole line through NormalizedLine,
// the first without keeping its text. The functions that slice a line check no call sign, so they
// rely on being given the right form.
constexpr qsizetype FirstFieldIndex = 9;   // 0-based: positions 10..48
constexpr qsizetype TrailerIndex = 48;     // positions 49..52
}  // namespace

bool IsTelemetryLine(QStringView normalized) {
  return normalized.size() == TelemetryLineLength && normalized.startsWith(BeaconCallSign);
}

NormalizedLine::NormalizedLine(bool keepText) : m_keepText(keepText) {
  if (m_keepText) m_kept.reserve(TelemetryLineLength + 1);
}

void NormalizedLine::append(QStringView piece) {
  // Past a wrong start the line can never be telemetry; a megabyte of it costs nothing.
  if (!m_callSignSoFar) return;
  for (QChar c : piece) {
    if (c == u' ') continue;
    // m_length carries over between calls, so a call sign split across two pieces still matches.
    if (m_length < BeaconCallSign.size() &&
        UpperCaseKeepingLength(c) != BeaconCallSign[m_length]) {
      m_callSignSoFar = false;
      return;
    }
    // Tested before the increment, so 53 characters are kept: an overlong line's text then fails
    // the length test in IsTelemetryLine too.
    if (m_keepText && m_length <= TelemetryLineLength) m_kept.append(UpperCaseKeepingLength(c));
    ++m_length;
  }
}

void NormalizedLine::clear() {
  m_kept.clear();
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
  // Channel 0 starts at 9 and channel 12 at 45, ending just before the trailer at 48.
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
  // The call sign and two markers with their blanks take 12 characters, each code with its blank
  // 4: channel 12 starts at 60.
  const qsizetype start = 12 + 4 * k;
  if (start >= displayLine.size()) return {};
  return displayLine.mid(start, 3);
}

}  // namespace varnock
