// SPDX-License-Identifier: GPL-3.0-or-later
// The paste text parser, the display line and the report on any paste.
#include "fuzzinput.h"
#include "records/pastetext.h"
#include "records/telemetryline.h"
#include "report/report.h"

using namespace varnock;

// Takes one text along the whole paste path: it finds at most 100 telemetry lines, formats each
// for display, then builds and encodes a report, aborting as soon as a step breaks its invariant.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const QString text = fuzz::TextFrom(data, size);
  const PasteScan scan = FindTelemetryLines(text, 100);
  fuzz::Require(scan.telemetryLines.size() <= 100);
  // Lines may be left out only at the limit: with 40 kept, notKept has to be 0.
  fuzz::Require(scan.notKept == 0 || scan.telemetryLines.size() == 100);
  QStringList display;
  for (const QString &line : scan.telemetryLines) {
    fuzz::Require(IsTelemetryLine(line));
    const QString formatted = FormatRecordLine(line);
    fuzz::Require(formatted.size() == DisplayLineLength);
    for (ChannelIndex k = 0; k < ChannelCount; ++k) {
      fuzz::Require(DisplayFieldCode(formatted, k) == TelemetryFieldCode(line, k));
    }
    display << formatted;
  }
  // With no line found, value(0) is an empty string, so the report must cope with an empty display
  // too.
  const QString report = FormatReport(display, DecodedValueLines(display.value(0), u','));
  fuzz::Require(report.endsWith(QStringLiteral("\r\n")));
  fuzz::Require(!EncodeReport(report).isEmpty());
  return 0;
}
