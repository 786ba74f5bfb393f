// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/heardlines.h"

namespace varnock::cli {

namespace {

/// Past this length a word gap ends the line, so lines break between words...
constexpr qsizetype BreakAtWordAfter = 60;
/// ...and one long run without a gap (noise read as Morse) still breaks here.
constexpr qsizetype LongestLine = 70;
/// Longer than any gap inside a frame, even at the slowest speed: what follows is heard
/// apart from what came before, and its line should tell when.
constexpr double LongSilenceSeconds = 3;

}  // namespace

HeardLines::HeardLines(std::function<void(const QString &)> writeLine)
    : m_writeLine(std::move(writeLine)) {}

void HeardLines::add(QChar character, double seconds) {
  if (character == u' ') {
    if (m_text.size() >= BreakAtWordAfter) {
      endLine();
    } else {
      m_wordGapPending = !m_text.isEmpty();
    }
    return;
  }
  if (!m_text.isEmpty() && seconds - m_lastSeconds >= LongSilenceSeconds) endLine();
  if (m_text.isEmpty()) {
    m_startSeconds = seconds;
  } else if (m_wordGapPending) {
    m_text += u' ';
  }
  m_wordGapPending = false;
  m_text += character;
  m_lastSeconds = seconds;
  if (m_text.size() >= LongestLine) endLine();
}

void HeardLines::finish() { endLine(); }

void HeardLines::endLine() {
  m_wordGapPending = false;
  if (m_text.isEmpty()) return;
  m_writeLine(QStringLiteral("%1 s  ").arg(m_startSeconds, 6, 'f', 1) + m_text);
  m_text.clear();
}

}  // namespace varnock::cli
