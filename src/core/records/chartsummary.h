// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "decoding/channels.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <span>

namespace varnock {

/// The chart of `channel` in words, for a screen reader, which cannot see the line: the
/// channel, how many records it runs over, its lowest and highest value with the records
/// that hold them, and the records without a value, the gaps in the line. `values[i - 1]`
/// is record i, as the chart takes them; a value that is not finite is a gap there too.
/// Numbers are written with `decimalSeparator`, as the chart's tips write them.
QString ChartSummary(ChannelIndex channel, const QList<std::optional<double>> &values,
                     QChar decimalSeparator);

/// The same for a chart against time: the channel, how many records it runs over and
/// from when to when (UTC), its lowest and highest value with when they were first heard
/// and how often more, and how many records have no value. `valueAt(i)` is the record at
/// `timesMs[i]` (milliseconds since 1970 UTC, in order), exactly as its value box shows it.
QString TimeChartSummary(ChannelIndex channel, std::span<const qint64> timesMs,
                         const std::function<std::optional<double>(std::size_t)> &valueAt,
                         QChar decimalSeparator);

}  // namespace varnock
