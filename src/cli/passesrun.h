// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// varnock-decode --passes: the passes over the station in a span of days, as a table, CSV
// or JSON Lines.

#include "cli/orbitsource.h"
#include "cli/recordformats.h"

#include <QDateTime>

#include <cstdio>

namespace varnock::cli {

struct PassesOptions {
  OrbitOptions orbit;
  QDateTime from;   ///< UTC
  double days = 2;  ///< how far to look ahead
  FormatKind format = FormatKind::Text;
  QChar localeSeparator = u'.';
  bool quiet = false;
};

/// Writes the passes to `out`, and to `err` why there are none or what to beware of (an
/// old element set). Returns the exit status: 0 with passes, 1 without, 2 on an error.
int RunPasses(const PassesOptions &options, std::FILE *out, std::FILE *err);

}  // namespace varnock::cli
