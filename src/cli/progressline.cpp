// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/progressline.h"

#include "records/soundtally.h"

namespace varnock::cli {

namespace {

constexpr qint64 RedrawMilliseconds = 200;

}  // namespace

ProgressLine::ProgressLine(std::FILE *terminal) : m_terminal(terminal) {}

void ProgressLine::show(const QString &name, double seconds, double totalSeconds, qint64 records) {
  if (m_sinceDrawn.isValid() && m_sinceDrawn.elapsed() < RedrawMilliseconds) return;
  m_sinceDrawn.start();
  QString text = name + QStringLiteral(": ") + ProgressText(seconds, totalSeconds, records);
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
