// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/pastetext.h"

#include "records/telemetryline.h"

namespace varnock {

PasteScan FindTelemetryLines(QStringView text, qsizetype limit) {
  PasteScan scan;
  qsizetype start = 0;
  for (;;) {
    const qsizetype end = text.indexOf(u"\r\n", start);
    const QStringView piece = text.mid(start, (end < 0 ? text.size() : end) - start);
    if (scan.telemetryLines.size() < limit) {
      if (auto line = AcceptTelemetryLine(piece)) scan.telemetryLines.append(std::move(*line));
    } else if (IsTelemetryLineReceived(piece)) {
      ++scan.notKept;  // only counted: a long paste costs no copies past the limit
    }
    if (end < 0) return scan;
    start = end + 2;
  }
}

}  // namespace varnock
