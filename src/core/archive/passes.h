// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Passes: records heard within a few minutes of each other.

#include "archive/timeline.h"

#include <QList>

namespace varnock::archive {

/// Records further apart than this belong to two passes. A pass of XW-1 lasts up to
/// about twenty minutes, the next comes an orbit (some 110 minutes) later; within a pass a
/// fade may cost a few frames.
inline constexpr qint64 PassGapMs = 10 * 60 * 1000;

struct Pass {
  std::size_t first = 0;  ///< its first record's index in the timeline
  std::size_t count = 0;
  qint64 firstMs = 0;
  qint64 lastMs = 0;
  QList<quint32> sources;  ///< the ids of the sources that heard it, each once, in order
};

/// The passes of a timeline, in time order.
QList<Pass> FindPasses(const Timeline &timeline);

}  // namespace varnock::archive
