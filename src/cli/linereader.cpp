// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/linereader.h"

#include <QIODevice>

#include <algorithm>

namespace varnock::cli {

namespace {
constexpr qint64 ChunkSize = 1 << 16;
}

LineReader::LineReader(QIODevice &device, Sink sink)
    : m_device(device), m_sink(std::move(sink)), m_bytes(ChunkSize, Qt::Uninitialized) {}

qint64 LineReader::readAvailable() {
  const qint64 count = m_device.read(m_bytes.data(), ChunkSize);
  if (count > 0) {
    // A short first read leaves the head partly filled, and later reads top it up: after 10 bytes,
    // at most 6 more are taken.
    if (m_head.size() < HeadBytes) {
      m_head += QByteArrayView(m_bytes.constData(), std::min(count, HeadBytes - m_head.size()));
    }
    // The decoder is a member because it keeps state: a character whose bytes fall in two reads
    // comes out whole in the second.
    const QString text = m_decoder.decode(QByteArrayView(m_bytes.constData(), count));
    split(text);
  }
  return count;
}

void LineReader::split(QStringView text) {
  // Most logs end lines in LF alone; without a CR in sight the search can jump from one
  // LF to the next.
  const bool lineFeedsOnly = !text.contains(u'\r');
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (lineFeedsOnly) {
      i = text.indexOf(u'\n', i);
      if (i < 0) break;
    }
    const QChar c = text[i];
    if (c != u'\n' && c != u'\r') continue;
    // For "a\r\nb" the CR ends the line and moves `start` to the LF, which is then skipped without
    // a second line end. The flag outlives the call, so a pair split between two reads still
    // counts once.
    const bool secondHalfOfCrLf = c == u'\n' && m_afterCarriageReturn && i == start && !m_lineOpen;
    m_afterCarriageReturn = c == u'\r';
    if (i > start) m_sink.text(text.sliced(start, i - start));
    start = i + 1;
    if (secondHalfOfCrLf) continue;
    m_lineOpen = false;
    m_sink.lineEnd();
  }
  // The rest of an unfinished line goes out now and leaves the line open, for a later line end or
  // finish() to close.
  if (start < text.size()) {
    m_afterCarriageReturn = false;
    m_lineOpen = true;
    m_sink.text(text.sliced(start));
  }
}

void LineReader::finish() {
  if (m_lineOpen) {
    m_lineOpen = false;
    m_sink.lineEnd();
  }
}

}  // namespace varnock::cli
