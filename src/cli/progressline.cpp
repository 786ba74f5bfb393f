// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/progressline.h"

#include <cmath>

namespace varnock::cli {

namespace {

constexpr qint64 RedrawMilliseconds = 200;

/// "2:05", or "1:02:05" for a recording of more than an hour.
QString clockText(double seconds) {
  const auto whole = qint64(std::max(0.0, seconds));
  const QString secondsText = QStringLiteral("%1").arg(whole % 60, 2, 10, QChar(u'0'));
  if (whole < 3600) return QStringLiteral("%1:%2").arg(whole / 60).arg(secondsText);
  return QStringLiteral("%1:%2:%3")
      .arg(whole / 3600)
      .arg((whole / 60) % 60, 2, 10, QChar(u'0'))
      .arg(secondsText);
}

}  // namespace

ProgressLine::ProgressLine(std::FILE *terminal) : m_terminal(terminal) {}

void ProgressLine::show(const QString &name, double seconds, double totalSeconds, qint64 records) {
  if (m_sinceDrawn.isValid() && m_sinceDrawn.elapsed() < RedrawMilliseconds) return;
  m_sinceDrawn.start();
  QString text = name + QStringLiteral(": ") + clockText(seconds);
  if (totalSeconds > 0) {
    const int percent = int(std::min(100.0, 100 * seconds / totalSeconds));
    text += QStringLiteral(" of %1 (%2 %)").arg(clockText(totalSeconds)).arg(percent);
  }
  text += records == 1 ? QStringLiteral(", 1 record") : QStringLiteral(", %1 records").arg(records);
  // Blanks over whatever a longer line before left behind.
  const qsizetype width = text.size();
  if (width < m_shownWidth) text += QString(m_shownWidth - width, u' ');
  m_shownWidth = width;
  std::fputs(qPrintable(u'\r' + text), m_terminal);
  std::fflush(m_terminal);
}

void ProgressLine::clear() {
  if (m_shownWidth == 0) return;
  std::fputs(qPrintable(u'\r' + QString(m_shownWidth, u' ') + u'\r'), m_terminal);
  std::fflush(m_terminal);
  m_shownWidth = 0;
  // The next line is drawn at once, not a fifth of a second later.
  m_sinceDrawn.invalidate();
}

}  // namespace varnock::cli
