// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/framescanner.h"

#include "decoding/cutnumbers.h"

namespace varnock {

namespace {

bool isIgnored(QChar c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

/// How much of the call sign matches after `matched` characters matched and `next` follows.
/// "BJ1SA" has no inner repetition, so a mismatch falls back to 0, or 1 on a new "B".
qsizetype advanceMatch(qsizetype matched, QChar next) {
  if (next == BeaconCallSign[matched]) return matched + 1;
  return next == BeaconCallSign[0] ? 1 : 0;
}

}  // namespace

void FrameScanner::feed(QStringView text, qint64 line) {
  for (QChar c : text) {
    if (!isIgnored(c)) take(UpperCaseKeepingLength(c), line);
  }
}

void FrameScanner::take(QChar upper, qint64 line) {
  if (m_frame.size() < BeaconCallSign.size()) {
    const qsizetype matched = advanceMatch(m_frame.size(), upper);
    if (matched == 0) {
      m_frame.clear();
      return;
    }
    if (matched == 1) {
      m_frame.clear();
      m_startLine = line;
    }
    m_frame.append(upper);
    return;
  }

  m_frame.append(upper);
  m_inBody = advanceMatch(m_inBody, upper);
  const qsizetype nextCallSign = m_frame.size() - m_inBody;  // where a call sign may begin
  if (m_inBody == BeaconCallSign.size()) {
    if (m_sink.cutShort) m_sink.cutShort(nextCallSign, m_startLine);
    m_frame = BeaconCallSign.toString();
    m_startLine = line;
    m_inBody = 0;
    return;
  }
  // A frame is complete once its 52 characters are in and no call sign can begin inside
  // them: a frame that ends in "BJ1S" waits for one more character.
  if (m_frame.size() >= TelemetryLineLength && nextCallSign >= TelemetryLineLength) {
    const QString frame = m_frame.left(TelemetryLineLength);
    const QString rest = m_frame.mid(TelemetryLineLength);
    m_frame.clear();
    m_inBody = 0;
    if (IsTelemetryLine(frame) && m_sink.frame) m_sink.frame(frame, m_startLine);
    for (QChar c : rest) take(c, line);
  }
}

}  // namespace varnock
