// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace varnock {

/// What a paste area holds, as far as telemetry goes.
struct PasteScan {
  QList<QString> telemetryLines;  ///< normalised, in order, at most the limit
  qsizetype notKept = 0;          ///< telemetry lines beyond the limit
};

/// Splits a paste text at carriage-return line-feed pairs (a lone CR or LF does not
/// split; the piece after the last pair counts too) and keeps the first `limit`
/// telemetry lines. Linear in the text.
PasteScan FindTelemetryLines(QStringView text, qsizetype limit);

}  // namespace varnock
