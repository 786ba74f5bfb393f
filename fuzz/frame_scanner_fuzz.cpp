// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's frame scanner on running text cut into pieces anywhere.
#include "fuzzinput.h"
#include "records/framescanner.h"

using namespace varnock;

// The first byte sets the piece length and the rest becomes the text, fed piece by piece so that a
// frame can be split anywhere; the callbacks abort on a malformed frame or an impossible partial
// length.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 1) return 0;
  // Runs from 1 to 64, never 0, so the loop advances: a byte of 63 gives 64, and 64 wraps to 1.
  const qsizetype pieceLength = data[0] % 64 + 1;
  const QString text = fuzz::TextFrom(data + 1, size - 1);
  FrameScanner scanner({
      [](const QString &frame, qint64) { fuzz::Require(IsTelemetryLine(frame)); },
      [](qsizetype length, qint64) {
        fuzz::Require(length >= BeaconCallSign.size() && length < TelemetryLineLength);
      },
  });
  qint64 line = 1;
  for (qsizetype start = 0; start < text.size(); start += pieceLength) {
    scanner.feed(QStringView(text).mid(start, pieceLength), line++);
  }
  return 0;
}
