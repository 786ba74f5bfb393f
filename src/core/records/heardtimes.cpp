// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/heardtimes.h"

namespace varnock {

// Files each heard time under its line's text and hands them back one per occurrence.
void HeardTimes::remember(const QString &normalizedLine, const FromSound &sound) {
  m_times[normalizedLine].append(sound);
}

std::optional<FromSound> HeardTimes::next(const QString &normalizedLine) {
  const auto times = m_times.constFind(normalizedLine);
  if (times == m_times.constEnd()) return std::nullopt;
  // operator[] starts a line not yet asked for at 0.
  qsizetype &given = m_given[normalizedLine];
  if (given >= times->size()) return std::nullopt;
  return times->at(given++);
}

}  // namespace varnock
