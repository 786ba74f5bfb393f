// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/telemetryline.h"

#include <QString>
#include <QStringView>

#include <functional>

namespace varnock {

/// Finds beacon frames in running text, as a CW decoder writes it: wherever "BJ1SA"
/// starts (any case, blanks and line breaks ignored), the next 47 non-blank characters
/// complete a frame. When another "BJ1SA" begins inside a frame, the frame lost a group
/// on the air: it is reported as cut short and the scan restarts at the new call sign.
/// Memory stays constant whatever the input.
class FrameScanner {
 public:
  struct Sink {
    /// A complete normalised 52-character frame, and the line it began on.
    std::function<void(const QString &frame, qint64 line)> frame;
    /// A frame of `length` characters cut short by the next call sign.
    std::function<void(qsizetype length, qint64 line)> cutShort;
  };

  explicit FrameScanner(Sink sink) : m_sink(std::move(sink)) {}

  /// Scans the next piece of text, which stands on line `line`.
  void feed(QStringView text, qint64 line);

 private:
  void take(QChar upper, qint64 line);

  Sink m_sink;
  QString m_frame;         // normalised; the call sign or a beginning of it, then the body
  qsizetype m_inBody = 0;  // how much of a new call sign the body's tail matches
  qint64 m_startLine = 0;
};

}  // namespace varnock
