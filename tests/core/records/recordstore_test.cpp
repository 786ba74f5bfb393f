// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/recordstore.h"
#include "beaconlines.h"
#include "records/telemetryline.h"

#include <gtest/gtest.h>

using namespace varnock;
using varnock::testing::BeaconLine;

namespace {

// Checks how records are taken from a fixed set of slots and how an accepted line becomes a
// record. Resetting the count frees the slots for reuse without wiping them, so older text stays
// readable above the new count. The conversion cases send a built line through
// AcceptTelemetryLine() first, because MakeTelemetryRecord() is given the normalized form.
TEST(RecordStore, CountsRecordsAndKeepsSlotsAboveTheCount) {
  RecordStore store;
  EXPECT_EQ(store.recordCount(), 0);
  EXPECT_EQ(store.slot(1).value(2), 0.0);
  for (int i = 0; i < 5; ++i) store.addRecord()->line = QString::number(i + 1);
  store.resetCount();
  for (int i = 0; i < 3; ++i) store.addRecord()->line = QStringLiteral("new");
  EXPECT_EQ(store.recordCount(), 3);
  EXPECT_EQ(store.slot(3).line, QStringLiteral("new"));
  EXPECT_EQ(store.slot(4).line, QStringLiteral("4"));
  EXPECT_EQ(store.slot(5).line, QStringLiteral("5"));

  store.resetCount();
  for (int i = 0; i < RecordStore::SlotCount; ++i) ASSERT_NE(store.addRecord(), nullptr);
  // With every slot taken the answer is a null pointer and the count stays at 100, so a caller
  // must test the pointer before writing through it.
  EXPECT_EQ(store.addRecord(), nullptr);
  EXPECT_EQ(store.recordCount(), 100);
}

// A record holds the numbers its value boxes show: rounded to the digits shown, and
// missing where a box shows "?".
TEST(MakeTelemetryRecord, TakesTheDisplayLineAndTheNumbersShown) {
  const QString display = BeaconLine(
      {"TTT", "TTA", "TAV", "AUV", "EEE", "AUE", "TAA", "NNN", "AAA", "-AU", "AUV", "ETT", "T4T"});
  const QString normalized = *AcceptTelemetryLine(display);
  for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
    const TelemetryRecord record = MakeTelemetryRecord(normalized, separator);
    EXPECT_EQ(record.line, FormatRecordLine(normalized));
    EXPECT_EQ(record.value(2), -13.0);
    EXPECT_EQ(record.value(4), 5.55);
    EXPECT_EQ(record.value(6), 0.11);
    EXPECT_EQ(record.value(7), 2997.0);
    EXPECT_EQ(record.value(9), std::nullopt);
    EXPECT_EQ(record.value(12), 0.4);
  }
  // UTT gives no temperature, yet the line is still accepted: acceptance does not depend on
  // readable codes.
  const QString badTemperature = BeaconLine(
      {"TTT", "TTA", "UTT", "AUV", "EEE", "AUE", "TAT", "NNN", "AAA", "TTE", "AUV", "ETT", "T4T"});
  EXPECT_EQ(MakeTelemetryRecord(*AcceptTelemetryLine(badTemperature), u'.').value(2), std::nullopt);
}

}  // namespace
