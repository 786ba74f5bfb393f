// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/beaconsilence.h"

#include <algorithm>
#include <cmath>

namespace varnock {

BeaconSilence::BeaconSilence(std::function<void(double, double)> span) : m_span(std::move(span)) {}

void BeaconSilence::heard(double fromSeconds, double toSeconds) {
  // Several ears tell their frames as each ends, so a frame may begin before the end of
  // one told earlier: only a start past everything heard opens a span.
  if (fromSeconds - m_lastHeard > FrameSeconds) m_span(m_lastHeard, fromSeconds);
  m_lastHeard = std::max(m_lastHeard, toSeconds);
}

void BeaconSilence::finish(double endSeconds) {
  if (endSeconds - m_lastHeard > FrameSeconds) m_span(m_lastHeard, endSeconds);
  m_lastHeard = std::max(m_lastHeard, endSeconds);
}

QString BeaconSilenceText(double fromSeconds, double toSeconds,
                          const std::optional<QDateTime> &startUtc) {
  // Whole seconds: the span is known to the length of an element, and it is long.
  const auto from = qint64(std::floor(fromSeconds));
  const auto to = qint64(std::ceil(toSeconds));
  QString text = QStringLiteral("no beacon heard from %1 s to %2 s").arg(from).arg(to);
  if (startUtc && startUtc->isValid()) {
    const QDateTime first = startUtc->toUTC().addSecs(from);
    const QDateTime last = startUtc->toUTC().addSecs(to);
    // The date once, and again where the span runs past midnight.
    const QString clock = QStringLiteral("HH:mm:ss");
    const QString dated = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    text +=
        QStringLiteral(" (%1 to %2 UTC)")
            .arg(first.toString(dated), last.toString(last.date() == first.date() ? clock : dated));
  }
  return text;
}

}  // namespace varnock
