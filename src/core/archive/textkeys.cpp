// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive/textkeys.h"

namespace varnock::archive {

namespace {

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
  m_chain = hashOf(m_chain, m_line.result());
  m_line.reset();
  m_recordsOnLine = 0;
}

void TextKeys::restart() {
  m_chain = QByteArray(32, '\0');
  m_line.reset();
  m_recordsOnLine = 0;
}

QByteArray TextKeys::nextKey(QStringView normalizedLine) {
  const QByteArray place = QByteArray::number(m_recordsOnLine++) + ' ' + normalizedLine.toUtf8();
  return hashOf(m_chain, place);
}

}  // namespace varnock::archive
