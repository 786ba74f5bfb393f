// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/recordstore.h"

namespace varnock {

// Hands out a parse's slots in order, then nullptr once all are taken.
TelemetryRecord *RecordStore::addRecord() {
  if (m_recordCount >= SlotCount) return nullptr;
  return &m_slots[std::size_t(m_recordCount++)];
}

}  // namespace varnock
