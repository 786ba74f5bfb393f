// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/textkeys.h"

#include <QtEndian>

namespace varnock::archive {

namespace {

// Pieces of a line feed a running hash that endLine() folds into the chain, and nextKey() derives
// keys from that state without closing the line. A line's keys must be asked for before endLine(),
// which moves the chain on and zeroes the record count.
constexpr qsizetype FirstLineBytes = 8, ChainBytes = 12;
static_assert(FirstLineBytes + 4 + ChainBytes == TextKeys::KeyBytes);

// Both callers pass the 32-byte chain as `a`, so the two parts need no separator.
QByteArray hashOf(const QByteArray &a, const QByteArray &b) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(a);
  hash.addData(b);
  return hash.result();
}

}  // namespace

TextKeys::TextKeys() : m_line(QCryptographicHash::Sha256) { restart(); }

void TextKeys::addPiece(QStringView piece) { m_line.addData(piece.toUtf8()); }

void TextKeys::endLine() {
  const QByteArray line = m_line.result();
  if (m_lines == 0) m_firstLine = line.first(FirstLineBytes);
  m_chain = hashOf(m_chain, line);
  m_line.reset();
  ++m_lines;
  m_recordsOnLine = 0;
}

void TextKeys::restart() {
  m_chain = QByteArray(32, '\0');
  m_firstLine.clear();
  m_line.reset();
  m_lines = 0;
  m_recordsOnLine = 0;
}

QByteArray TextKeys::nextKey(QStringView normalizedLine) {
  // Counting from 0 keeps identical records on one line apart; the space stops the count running
  // into a line that starts with digits.
  const QByteArray place = QByteArray::number(m_recordsOnLine++) + ' ' + normalizedLine.toUtf8();
  // A record on the first line has no first line ended yet: the line itself stands in.
  const QByteArray first =
      m_lines == 0 ? QCryptographicHash::hash(normalizedLine.toUtf8(), QCryptographicHash::Sha256)
                         .first(FirstLineBytes)
                   : m_firstLine;
  QByteArray key = first;
  key.resize(FirstLineBytes + 4);
  // Overwrites the four bytes resize() added: 258 becomes 00 00 01 02, so byte order is line
  // order.
  qToBigEndian(m_lines, key.data() + FirstLineBytes);
  key += hashOf(m_chain, place).first(ChainBytes);
  return key;
}

}  // namespace varnock::archive
