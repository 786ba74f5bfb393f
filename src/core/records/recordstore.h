// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "decoding/channels.h"
#include "records/fromsound.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace varnock {

/// One stored beacon record.
struct TelemetryRecord {
  /// Channels 2..12 as their value boxes showed them; empty where the code did not
  /// decode, so nothing ever treats a missing reading as a zero.
  std::array<std::optional<double>, ChannelCount - FirstNumericChannel> values{};
  QString line;  ///< the display line
  /// When the record's frame was heard, for a record that came from sound.
  std::optional<FromSound> sound;

  TelemetryRecord() { values.fill(0.0); }
  std::optional<double> value(ChannelIndex channel) const {
    return values.at(std::size_t(channel - FirstNumericChannel));
  }
  void setValue(ChannelIndex channel, std::optional<double> value) {
    values.at(std::size_t(channel - FirstNumericChannel)) = value;
  }
};

/// The record of a normalised telemetry line: its display line, and channels 2..12 as
/// their value boxes show them, numbers written with `decimalSeparator` and rounded to
/// the digits shown.
TelemetryRecord MakeTelemetryRecord(QStringView normalizedLine, QChar decimalSeparator);

/// A hundred record slots, numbered 1..100, and the number of records the last parse
/// found. A parse rewrites slots 1..recordCount(); slots above keep what an earlier parse
/// left in them.
class RecordStore {
 public:
  static constexpr int SlotCount = 100;

  qint16 recordCount() const { return m_recordCount; }

  /// Starts a parse: the count goes back to 0, the slots stay as they are.
  void resetCount() { m_recordCount = 0; }

  /// The next slot of this parse, counted in. Nothing when all 100 are taken.
  TelemetryRecord *addRecord();

  /// Slot n, 1..100.
  const TelemetryRecord &slot(int n) const { return m_slots.at(std::size_t(n - 1)); }

 private:
  std::array<TelemetryRecord, SlotCount> m_slots;
  qint16 m_recordCount = 0;
};

}  // namespace varnock
