// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/recordstore.h"

#include "decoding/decodefield.h"
#include "records/telemetryline.h"

namespace varnock {

// Builds records from normalised lines by decoding the numeric channels, and hands out the slots a
// parse fills.
TelemetryRecord MakeTelemetryRecord(QStringView normalizedLine, QChar decimalSeparator) {
  TelemetryRecord record;
  record.line = FormatRecordLine(normalizedLine);
  for (ChannelIndex k = FirstNumericChannel; k < ChannelCount; ++k) {
    const QStringView code = TelemetryFieldCode(normalizedLine, k);
    record.setValue(k, DecodeField(k, code, decimalSeparator).number);
  }
  return record;
}

// The old count is the index: the first call returns m_slots[0], which slot(1) reads.
TelemetryRecord *RecordStore::addRecord() {
  if (m_recordCount >= SlotCount) return nullptr;
  return &m_slots[std::size_t(m_recordCount++)];
}

}  // namespace varnock
