// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QString>

#include <functional>

namespace varnock::cli {

/// Lays out the characters a plain reader hears as lines a person can follow, each
/// starting with the time of its first character: "  12.3 s  BJ1SA XW XW UUB ...". A line
/// ends at a word gap once it is long, at a hard limit, or where a long silence fell.
class HeardLines {
 public:
  explicit HeardLines(std::function<void(const QString &line)> writeLine);

  /// The next character heard; a blank stands for a word gap.
  void add(QChar character, double seconds);
  /// Writes the line still open.
  void finish();

 private:
  void endLine();

  std::function<void(const QString &)> m_writeLine;
  QString m_text;
  double m_startSeconds = 0;
  double m_lastSeconds = 0;
  bool m_wordGapPending = false;
};

}  // namespace varnock::cli
