// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "decoding/channels.h"

#include <QList>
#include <QString>

#include <optional>

namespace varnock {

/// The chart of `channel` in words, for a screen reader, which cannot see the line: the
/// channel, how many records it runs over, its lowest and highest value with the records
/// that hold them, and the records without a value, the gaps in the line. `values[i - 1]`
/// is record i, as the chart takes them; a value that is not finite is a gap there too.
/// Numbers are written with `decimalSeparator`, as the chart's tips write them.
QString ChartSummary(ChannelIndex channel, const QList<std::optional<double>> &values,
                     QChar decimalSeparator);

}  // namespace varnock
