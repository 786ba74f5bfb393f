// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where a beacon line stands in a text, as a key: the same text read again, under another
// name, grown since, or pasted into the window, gives its lines the same keys, so that
// nothing is stored twice; another text gives other keys, however alike its lines.
//
// What tells a line is a chain of SHA-256 hashes over the text's lines before it (each
// line's bytes, its line end left out), with the record's place on its own line and its
// normalised line: a log that grows keeps the keys of the lines it had. The key puts the
// text's first line and the line's number before it, so that the keys of one text sort
// together and in order, and storing a long log writes its index in order rather than
// all over the file.
//
//   key = first line's hash (8 bytes) · line number (4, big-endian) · chain (12)

#include <QByteArray>
#include <QCryptographicHash>
#include <QStringView>

namespace varnock::archive {

class TextKeys {
 public:
  static constexpr qsizetype KeyBytes = 24;

  TextKeys();

  /// The next piece of the current line (a line may arrive in pieces).
  void addPiece(QStringView piece);
  /// The current line ended.
  void endLine();
  /// Starts again from the first line: the text was truncated or replaced.
  void restart();
  /// The key of the next record found on the current line.
  QByteArray nextKey(QStringView normalizedLine);

 private:
  QCryptographicHash m_line;
  QByteArray m_chain;      // over the lines ended so far
  QByteArray m_firstLine;  // the hash of the text's first line, once it ended
  quint32 m_lines = 0;     // ended so far
  int m_recordsOnLine = 0;
};

}  // namespace varnock::archive
