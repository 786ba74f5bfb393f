// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Times given on the command line: ISO 8601 with a zone, since a time without one could
// be anywhere.

#include <QDateTime>
#include <QString>

#include <optional>

namespace varnock::cli {

/// "2014-10-17T20:14:00Z", "2014-10-17 22:14+02:00" and the like, as UTC; nothing for a
/// time without a zone or one that is no time at all.
std::optional<QDateTime> InstantFrom(const QString &text);

}  // namespace varnock::cli
