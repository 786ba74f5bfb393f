// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

namespace varnock::cli {

/// One line on a terminal that tells how far into a long recording the decoder is:
/// "pass.flac: 12:34 of 20:00 (63 %), 5 records", drawn over itself and wiped at the end.
class ProgressLine {
 public:
  explicit ProgressLine(std::FILE *terminal);

  /// Redraws the line, though not more often than a person can read it. `totalSeconds`
  /// below zero: the recording does not say how long it is.
  void show(const QString &name, double seconds, double totalSeconds, qint64 records);
  /// Wipes the line, so that whatever is written next starts on a clean line.
  void clear();

 private:
  std::FILE *m_terminal;
  QElapsedTimer m_sinceDrawn;
  qsizetype m_shownWidth = 0;
};

}  // namespace varnock::cli
