// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// When the beacon lines heard in sound were heard. Their records come from the paste
// area's text like any others; this is where they find their time again.

#include "records/fromsound.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace varnock {

/// Lines typed or pasted by hand have no time. The same line heard twice has both
/// times, given out in the order the line occurs in a parse.
class HeardTimes {
 public:
  /// A normalised telemetry line, heard at `sound`.
  void remember(const QString &normalizedLine, const FromSound &sound);
  /// Starts a parse: each line's times are given out from the first again.
  void restart() { m_given.clear(); }
  /// The time of the line's next occurrence in this parse, if it was heard that often.
  std::optional<FromSound> next(const QString &normalizedLine);

 private:
  QHash<QString, QList<FromSound>> m_times;
  QHash<QString, qsizetype> m_given;
};

}  // namespace varnock
